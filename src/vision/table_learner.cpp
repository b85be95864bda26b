// The empty table learned from live captures: the counts of the captures, the
// analysis worked out from them (the cloth, the resting balls, what is
// settled), the learned picture composed of both, and the saved form. The
// algorithms are in vision/learner/.
#include "vision/table_learner.h"

#include <algorithm>
#include <iterator>

#include "model/kinds.h"
#include "vision/learner/resting_balls.h"

namespace velmora {

namespace {

// The learner's area is the playing area (model/kinds.h) with its first and
// last rows and columns this far from the pocket-centre lines on every side,
// so that none of them sits on a line: from the near lines + 2 to the far
// lines - 2, both included.
constexpr int PlayingAreaClearance = 2;

}  // namespace

TableLearner::TableLearner(TableKind kind, int percent) {
    if (!isTableKind(kind)) return;
    kind_ = kind;
    const KindFacts facts = kindFactsAt(kind, percent).facts;
    percent_ = usableScale(percent);
    width_ = facts.width;
    height_ = facts.height;
    ballRadius_ = facts.ballRadius;
    std::copy(std::begin(facts.pocketX), std::end(facts.pocketX), std::begin(pocketX_));
    std::copy(std::begin(facts.pocketY), std::end(facts.pocketY), std::begin(pocketY_));

    const Box lines = playingArea(facts);
    playing_ = Box{lines.left + PlayingAreaClearance, lines.top + PlayingAreaClearance,
                   lines.right - PlayingAreaClearance + 1, lines.bottom - PlayingAreaClearance + 1}
                   .clippedTo(Box{0, 0, width_, height_});
    if (playing_.right < playing_.left) playing_.right = playing_.left;
    if (playing_.bottom < playing_.top) playing_.bottom = playing_.top;

    counts_ = learner::CaptureCounts(width_, height_);
}

bool TableLearner::addCapture(const Image& capture, const std::vector<Box>& hidden) {
    if (!counts_.add(capture, hidden, playing_)) return false;
    ++generation_;
    cached_ = false;
    return true;
}

bool TableLearner::addCaptureLater(const Image& capture, const std::vector<Box>& hidden) {
    if (!counts_.add(capture, hidden, playing_)) return false;
    ++generation_;
    return true;
}

TableLearner::Rebuild::Rebuild(const TableLearner& model, Image fallback, uint64_t generation)
    : source_(&model), model_(std::make_unique<TableLearner>(model)), fallback_(std::move(fallback)), generation_(generation) {
    // The copy works out its own analysis of the counts, never the one it was copied with.
    model_->cached_ = false;
    model_->cache_ = Analysis{};
}

void TableLearner::Rebuild::run() {
    picture_ = model_->learnedPicture(fallback_);
    ran_ = true;
}

void TableLearner::holdAnalysis() {
    cache_ = Analysis{};
    cached_ = true;
}

std::shared_ptr<TableLearner::Rebuild> TableLearner::rebuild(Image fallback) const {
    return std::shared_ptr<Rebuild>(new Rebuild(*this, std::move(fallback), generation_));
}

bool TableLearner::useRebuild(Rebuild& done) {
    if (!done.ran_ || done.source_ != this || done.generation_ != generation_) return false;
    cache_ = std::move(done.model_->cache_);
    cached_ = true;
    return true;
}

// Nothing is settled before MinCaptures moments; after, the cloth is fitted to
// the settled pixels and the resting balls are found against it.
TableLearner::Analysis TableLearner::analyse() const {
    Analysis out;
    if (counts_.window() < MinCaptures) return out;
    const Box& a = playing_;
    for (int y = a.top; y < a.bottom; ++y) {
        for (int x = a.left; x < a.right; ++x) {
            const size_t p = static_cast<size_t>(y) * width_ + x;
            if (counts_.settled(p)) ++out.settledInArea;
            if (counts_.unseen(p)) ++out.unseenInArea;
        }
    }
    out.cloth = learner::fitCloth(a, learner::ClothSamples::of(counts_, a));
    learner::RestingBallsFound balls = learner::findRestingBalls(counts_, a, out.cloth, ballRadius_, pocketX_, pocketY_);
    for (const learner::Circle& c : balls.places) out.resting.push_back(RestingBall{c.x, c.y, c.radius});
    out.heldBack = std::move(balls.pixels);
    // Under a resting ball the cloth is modelled: neither settled nor unseen.
    for (size_t p : out.heldBack) {
        if (counts_.settled(p)) --out.settledInArea;
        if (counts_.unseen(p)) --out.unseenInArea;
    }
    return out;
}

const TableLearner::Analysis& TableLearner::analysis() const {
    if (!cached_) {
        cache_ = analyse();
        cached_ = true;
    }
    return cache_;
}

// The colour under a resting ball: once a later capture shows something there
// that looks like cloth, that; else the smooth cloth, never the ball's colour.
// Of the cloth-like colours seen there (the latest capture's, and the others
// kept, as when a ball that rested long has left and something else has
// rolled over its place since), the one nearest the smooth cloth: a rim that
// brushed the place lies further from it than the cloth does.
uint32_t TableLearner::reconstructed(const Analysis& analysis, size_t p, int x, int y) const {
    const int tolerance = analysis.cloth.tolerance;
    const uint32_t* cand = counts_.candidates(p);
    const uint32_t lead = learner::colourOf(cand[0]);
    const uint32_t model = analysis.cloth.surface.valid ? analysis.cloth.surface.at(x, y) : 0u;
    uint32_t best = 0;
    int bestDistance = tolerance + 1;
    auto consider = [&](uint32_t colour) {
        const int d = learner::channelDistance(colour, model);
        if (colour != lead && d < bestDistance) {
            best = colour;
            bestDistance = d;
        }
    };
    const int last = counts_.lastSlot(p);
    if (last >= 0) consider(learner::colourOf(cand[last]));
    for (int i = 1; i < Candidates; ++i)
        if (learner::countOf(cand[i]) > 0) consider(learner::colourOf(cand[i]));
    if (bestDistance <= tolerance) return best;
    if (model != lead) return model;
    // The ball's own colour happens to be the cloth's here: one level off.
    return (model & 0xFF00u) == 0xFF00u ? model - 0x100u : model + 0x100u;
}

double TableLearner::settledFraction() const {
    if (playing_.pixels() == 0) return 0.0;
    return static_cast<double>(analysis().settledInArea) / static_cast<double>(playing_.pixels());
}

int TableLearner::restingBalls() const { return static_cast<int>(analysis().resting.size()); }

std::vector<TableLearner::RestingBall> TableLearner::restingBallPlaces() const { return analysis().resting; }

// Pixels under resting balls count as known here: the cloth there is modelled.
// Pixels that windows above the game kept from view count as excused, up to
// half of the area: the fallback holds them until they are seen. 99.5% leaves
// room for a few stray pixels (a ball edge that changed mid-window) without
// waiting for every last one.
bool TableLearner::settled() const {
    if (playing_.pixels() == 0 || counts_.window() < MinCaptures) return false;
    const Analysis& an = analysis();
    if (an.unseenInArea * 2 > playing_.pixels()) return false;
    const auto heldBack = static_cast<long long>(an.heldBack.size());
    return (an.settledInArea + heldBack + an.unseenInArea) * 1000 >= playing_.pixels() * SettledPerMille;
}

int TableLearner::unseenPixels() const { return static_cast<int>(analysis().unseenInArea); }

bool TableLearner::wouldSeeUnseen(const std::vector<Box>& hidden) const {
    if (unseenPixels() == 0) return false;
    return counts_.wouldSeeUnseen(hidden, playing_);
}

Image TableLearner::learnedPicture(const Image& fallback) const {
    const Analysis& an = analysis();
    Image out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        uint32_t* dst = out.row(y);
        const size_t rowBase = static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            const size_t p = rowBase + x;
            if (counts_.settled(p)) {
                dst[x] = counts_.lead(p);
            } else {
                const int32_t c = fallback.pixelAt(x, y);
                dst[x] = c == PixelOutside ? 0u : static_cast<uint32_t>(c);
            }
        }
    }
    for (size_t p : an.heldBack) {
        const int x = static_cast<int>(p % static_cast<size_t>(width_)), y = static_cast<int>(p / static_cast<size_t>(width_));
        out.row(y)[x] = reconstructed(an, p, x, y);
    }
    return out;
}

size_t TableLearner::memoryBytes() const { return sizeof(*this) + counts_.heapBytes(); }

std::vector<uint8_t> TableLearner::serialize() const { return learner::saveCounts(kind_, counts_); }

bool TableLearner::deserialize(const uint8_t* data, size_t size, TableLearner& out, std::string& error) {
    if (!learner::loadCounts(data, size, out.kind_, out.counts_, error)) return false;
    ++out.generation_;
    out.cached_ = false;
    return true;
}

}  // namespace velmora
