// learning_sessions: how well the empty table is learned from game-like play,
// over many generated sessions per table kind, with the true empty table known.
//
// A session: the kind's table under an unevenly lit cloth the program never
// saw (lightCloth with the session's seed), a full set of game-like balls
// (paintBall: anti-aliased, shaded, highlight, numbers, stripes) in a random
// layout, of which `still` never move. Play as it goes: before each shot the
// player aims (the cue stick and the game's aiming line are drawn in some
// captures), then the cue ball and one object ball roll (a capture catches them
// half-way) and stop elsewhere, or the object ball is potted now and then.
// Every capture goes to the learner as the tracking tick gives it; once the
// model is settled its picture replaces the one in use, as in the program.
//
// Printed per kind:
//  - counted captures until the first exact aim (the learned picture in use and
//    a ball aimed at exactly), and until every ball on the table is;
//  - after the session, over the playing area outside the balls' current places:
//    the share of pixels whose learned colour equals the true empty table, and
//    the share within 4 levels in every channel;
//  - per trigger mode, the share of still balls and of moved balls aimed at
//    exactly: the cursor lands where the same aim with the true empty table puts
//    it (the ghost-ball point of the nearest pocket), from three pointed pixels
//    on each ball. A ball the true table does not let the locator find (none,
//    unless two balls touch) is left out and counted.
//
// With --elsewhere, each counted capture's rebuild (the analysis and the
// learned picture) is worked out on a thread of its own from the copy the
// model hands over (TableLearner::rebuild), as the program's writer works it
// out, and taken back (useRebuild): the table printed is the same to the last
// digit, the timing column aside.
//
// With --misses, every aim that missed is listed after its kind's row (the
// ball, where it lies, how the locate with the learned picture differs from
// the one with the true table, and what the picture gets wrong around the
// ball), with a short breakdown by cause.
//
// --kind=N plays kind N only.
//
//   learning_sessions [--misses] [--kind=N] [SESSIONS_PER_KIND] [CAPTURES] [STILL]   (8, 48, 6)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ball_art.h"
#include "assets/table_art.h"
#include "bench_scene.h"
#include "fake/splitmix.h"
#include "model/kinds.h"
#include "rules/aim/shot_solver.h"
#include "vision/locator.h"
#include "vision/table_learner.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

struct Rng : SplitMix {
    using SplitMix::SplitMix;
    double uniform() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

struct SessionBall {
    BallDrawing drawn;
    bool still = false;
    bool moved = false;
    bool onTable = true;
};

// A full set for the kind: snooker's 15 reds, six colours and the white; pool's
// cue ball and 1 to 15.
std::vector<SessionBall> ballSet(TableKind kind) {
    std::vector<SessionBall> set;
    const double r = kindFacts(kind).ballRadius;
    auto add = [&](uint32_t colour, BallLook look, int number) {
        SessionBall b;
        b.drawn = BallDrawing{0, 0, r, colour, look, number};
        set.push_back(b);
    };
    if (kind == SnookerOriginal || kind == SnookerEnlarged) {
        add(SnookerBallColour(SnookerBall::White), BallLook::Cue, 0);
        for (int i = 0; i < 15; ++i) add(SnookerBallColour(SnookerBall::Red), BallLook::Solid, 0);
        for (SnookerBall c : {SnookerBall::Yellow, SnookerBall::Green, SnookerBall::Brown, SnookerBall::Blue,
                              SnookerBall::Pink, SnookerBall::Black})
            add(SnookerBallColour(c), BallLook::Solid, 0);
    } else {
        for (int n = 0; n <= 15; ++n) add(PoolBallColour(n), PoolBallLook(n), n);
    }
    return set;
}

class Layout {
public:
    Layout(TableKind kind) : kind_(kind), mask_(openClothMask(kind)), r_(kindFacts(kind).ballRadius) {}

    // A place for a ball: its centre and the points R - 1 around it on open
    // cloth, at least 2R + 1 from every other ball on the table.
    bool place(Rng& rng, const std::vector<SessionBall>& balls, size_t self, double& x, double& y) const {
        const int w = kindFacts(kind_).width, h = kindFacts(kind_).height;
        for (int attempt = 0; attempt < 2000; ++attempt) {
            x = rng.uniform() * w;
            y = rng.uniform() * h;
            if (!open(x, y)) continue;
            bool ok = true;
            for (int k = 0; k < 8 && ok; ++k) {
                const double a = k * 3.14159265358979 / 4;
                ok = open(x + (r_ - 1) * std::cos(a), y + (r_ - 1) * std::sin(a));
            }
            for (size_t i = 0; i < balls.size() && ok; ++i)
                if (i != self && balls[i].onTable && std::hypot(balls[i].drawn.x - x, balls[i].drawn.y - y) < 2 * r_ + 1)
                    ok = false;
            if (ok) return true;
        }
        return false;
    }

private:
    bool open(double x, double y) const {
        const int i = static_cast<int>(std::lround(x)), j = static_cast<int>(std::lround(y));
        const int w = kindFacts(kind_).width, h = kindFacts(kind_).height;
        return i >= 0 && j >= 0 && i < w && j < h && mask_[static_cast<size_t>(j) * w + i] != 0;
    }
    TableKind kind_;
    std::vector<uint8_t> mask_;
    double r_;
};

Image paintFrame(const Image& empty, const std::vector<SessionBall>& balls) {
    Image img = empty;
    for (const SessionBall& b : balls)
        if (b.onTable) paintBall(img, b.drawn);
    return img;
}

// Where an aim from `pointed` in `mode` puts the cursor; false when no ball is found.
bool aimWith(TableKind kind, const Image& reference, const Image& capture, int mode, Point pointed, Point& cursor) {
    Scene s(kind, reference, capture);
    s.desk.addWindow(s.state.gameWindow.processId, s.desk.gameTitle,
                     Box{0, 0, reference.width, reference.height});
    s.ui.trigger = mode;
    s.desk.cursor = pointed;
    s.desk.lastCursor = Point{-1, -1};
    aimAtCursor(s.ctx);
    cursor = s.desk.lastCursor;
    return s.state.ballFound;
}

struct Tally {
    long long exact = 0, total = 0;
    void add(bool ok) {
        exact += ok ? 1 : 0;
        ++total;
    }
    double share() const { return total ? 100.0 * static_cast<double>(exact) / static_cast<double>(total) : 0.0; }
};

// One aim that missed, and what the learned picture got wrong around the ball.
struct Miss {
    uint64_t seed = 0;
    std::string ball;
    double x = 0, y = 0;
    bool still = false;
    int mode = 0;
    Point pointed;
    double pocketRadii = 0;  // from the nearest pocket centre, in ball radii
    double railPixels = 0;   // from the nearest edge of the playing area
    LocateResult truth, learned;
    double fitError = -1;  // still balls: the nearest resting ball the learner found, from the true centre
    double fitRadius = 0, fitX = 0, fitY = 0;
    int extra = 0, missing = 0;  // pixels within R + 3: foreign only with the learned picture / only with the true one
    double extraNear = 99, extraFar = -99, missingNear = 99, missingFar = -99;  // their distance from the radius
    int worstInside = 0;  // the learned picture's largest channel error within R + 3, outside the ball's changed pixels
};

struct KindFigures {
    int sessions = 0;
    std::vector<int> firstExact, allExact;  // counted captures; -1 never
    long long areaPixels = 0, areaEqual = 0, areaWithin4 = 0;
    Tally still[3], moved[3];
    long long notOnTrueTable = 0;
    int restingFound = 0, stillBalls = 0;
    double seconds = 0;
    std::vector<Miss> misses;
};

bool listMisses = false;
bool rebuildElsewhere = false;

std::string describe(const BallDrawing& b) {
    static const char* looks[] = {"plain", "solid", "striped", "cue", "eight"};
    char text[64];
    std::snprintf(text, sizeof text, "%s #%06X", looks[static_cast<int>(b.look)], b.colour & 0xFFFFFFu);
    return text;
}

int worstChannel(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int c = 0; c < 24; c += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF)));
    return worst;
}

LocateResult locateOn(TableKind kind, const Image& reference, const Image& frame, int mode, Point pointed) {
    LocateInput in;
    in.box = &frame;
    in.reference = &reference;
    in.start = pointed;
    in.kindRadius = kindFacts(kind).ballRadius;
    in.band = kindFacts(kind).band;
    in.bandApplies = [mode] { return mode == 0; };
    return locateInBox(in);
}

Miss describeMiss(TableKind kind, const Image& learned, const Image& empty, const Image& frame, const SessionBall& b,
                  const std::vector<TableLearner::RestingBall>& resting, int mode, Point pointed) {
    Miss m;
    m.ball = describe(b.drawn);
    m.x = b.drawn.x;
    m.y = b.drawn.y;
    m.still = !b.moved;
    m.mode = mode;
    m.pointed = pointed;
    const KindFacts& f = kindFacts(kind);
    const double r = f.ballRadius;
    m.pocketRadii = 1e9;
    for (int s = 1; s <= 6; ++s) m.pocketRadii = std::min(m.pocketRadii, std::hypot(b.drawn.x - f.pocketX[s], b.drawn.y - f.pocketY[s]) / r);
    m.railPixels = std::min({b.drawn.x - f.pocketX[1], f.pocketX[3] - b.drawn.x, b.drawn.y - std::max(f.pocketY[1], f.pocketY[3]),
                             std::min(f.pocketY[4], f.pocketY[6]) - b.drawn.y});
    m.truth = locateOn(kind, empty, frame, mode, pointed);
    m.learned = locateOn(kind, learned, frame, mode, pointed);
    for (const TableLearner::RestingBall& rb : resting) {
        const double e = std::hypot(rb.x - b.drawn.x, rb.y - b.drawn.y);
        if (m.fitError < 0 || e < m.fitError) {
            m.fitError = e;
            m.fitRadius = rb.radius;
            m.fitX = rb.x;
            m.fitY = rb.y;
        }
    }
    const int reach = static_cast<int>(r) + 4;
    const int cx = static_cast<int>(std::lround(b.drawn.x)), cy = static_cast<int>(std::lround(b.drawn.y));
    for (int y = cy - reach; y <= cy + reach; ++y) {
        for (int x = cx - reach; x <= cx + reach; ++x) {
            const double d = std::hypot(x - b.drawn.x, y - b.drawn.y);
            if (d > r + 3) continue;
            const int32_t shown = frame.pixelAt(x, y), truth = empty.pixelAt(x, y), got = learned.pixelAt(x, y);
            const bool foreignTrue = shown != truth, foreignLearned = shown != got;
            if (!foreignTrue) m.worstInside = std::max(m.worstInside, worstChannel(static_cast<uint32_t>(got), static_cast<uint32_t>(truth)));
            if (foreignTrue == foreignLearned) continue;
            if (foreignLearned) {
                ++m.extra;
                m.extraNear = std::min(m.extraNear, d - r);
                m.extraFar = std::max(m.extraFar, d - r);
            } else {
                ++m.missing;
                m.missingNear = std::min(m.missingNear, d - r);
                m.missingFar = std::max(m.missingFar, d - r);
            }
        }
    }
    return m;
}

// Aims at every ball on the table from three pointed pixels in each mode:
// exact when the cursor lands where the true table puts it.
void aimAll(TableKind kind, const Image& learned, const Image& empty, const Image& frame,
            const std::vector<SessionBall>& balls, KindFigures* fig, bool& any, bool& all,
            const TableLearner* learner = nullptr, uint64_t seed = 0) {
    std::vector<TableLearner::RestingBall> resting;
    if (learner != nullptr && listMisses) resting = learner->restingBallPlaces();
    any = false;
    all = true;
    const Point offsets[] = {{0, 0}, {3, -2}, {-4, 3}};
    for (const SessionBall& b : balls) {
        if (!b.onTable) continue;
        for (int mode = 0; mode < 3; ++mode) {
            for (const Point& o : offsets) {
                const Point pointed{static_cast<int32_t>(std::lround(b.drawn.x)) + o.x,
                                    static_cast<int32_t>(std::lround(b.drawn.y)) + o.y};
                Point want{}, got{};
                if (!aimWith(kind, empty, frame, mode, pointed, want)) {
                    if (fig) ++fig->notOnTrueTable;
                    continue;
                }
                const bool ok = aimWith(kind, learned, frame, mode, pointed, got) && got == want;
                any = any || ok;
                all = all && ok;
                if (fig) (b.moved ? fig->moved[mode] : fig->still[mode]).add(ok);
                if (fig && !ok && listMisses) {
                    fig->misses.push_back(describeMiss(kind, learned, empty, frame, b, resting, mode, pointed));
                    fig->misses.back().seed = seed;
                }
            }
        }
    }
}

void runSession(TableKind kind, uint64_t seed, int captures, int stillCount, KindFigures& fig) {
    Rng rng(seed);
    Image empty = renderEmptyTable(kind);
    lightCloth(empty, kind, static_cast<uint32_t>(seed * 2654435761u));
    Image inUse = renderEmptyTable(kind);  // the built-in picture until the learned one settles
    const Layout layout(kind);
    const double r = kindFacts(kind).ballRadius;

    std::vector<SessionBall> balls = ballSet(kind);
    for (size_t i = 0; i < balls.size(); ++i)
        if (!layout.place(rng, balls, i, balls[i].drawn.x, balls[i].drawn.y)) balls[i].onTable = false;
    // Still: any but the cue ball (index 0).
    for (int n = 0; n < stillCount && n + 1 < static_cast<int>(balls.size()); ++n) {
        size_t i;
        do i = 1 + static_cast<size_t>(rng.below(static_cast<int>(balls.size()) - 1));
        while (balls[i].still || !balls[i].onTable);
        balls[i].still = true;
    }
    fig.stillBalls += stillCount;

    TableLearner learner(kind);
    int counted = 0, firstExact = -1, allExact = -1;
    auto feed = [&](const Image& frame, const Image& atRest) {
        if (rebuildElsewhere) {
            if (!learner.addCaptureLater(frame)) return;
            const std::shared_ptr<TableLearner::Rebuild> rebuild = learner.rebuild(inUse);
            std::thread worker([rebuild] { rebuild->run(); });
            worker.join();
            if (!learner.useRebuild(*rebuild)) std::abort();
            ++counted;
            if (!learner.settled()) return;
            inUse = rebuild->picture();
        } else {
            if (!learner.addCapture(frame)) return;
            ++counted;
            if (!learner.settled()) return;
            inUse = learner.learnedPicture(inUse);
        }
        if (allExact >= 0) return;
        bool any = false, all = false;
        aimAll(kind, inUse, empty, atRest, balls, nullptr, any, all);
        if (any && firstExact < 0) firstExact = counted;
        if (all) allExact = counted;
    };

    while (counted < captures) {
        // The player aims: sometimes the cue and the aiming line are on screen.
        const Image atRest = paintFrame(empty, balls);
        Image aiming = atRest;
        const SessionBall& cue = balls[0];
        if (rng.below(3) == 0 && cue.onTable) {
            const double a = rng.uniform() * 6.283185307;
            paintLine(aiming, cue.drawn.x, cue.drawn.y, cue.drawn.x + 200 * std::cos(a), cue.drawn.y + 200 * std::sin(a),
                      rgb(255, 255, 255), 1.0);
            paintCue(aiming, cue.drawn.x - (r + 6) * std::cos(a), cue.drawn.y - (r + 6) * std::sin(a),
                     cue.drawn.x - 300 * std::cos(a), cue.drawn.y - 300 * std::sin(a));
        }
        feed(aiming, atRest);

        // The shot: the cue ball and one object ball that may move.
        std::vector<size_t> movable;
        for (size_t i = 1; i < balls.size(); ++i)
            if (balls[i].onTable && !balls[i].still) movable.push_back(i);
        std::vector<SessionBall> before = balls;
        std::vector<size_t> rolling{0};
        if (!movable.empty()) rolling.push_back(movable[static_cast<size_t>(rng.below(static_cast<int>(movable.size())))]);
        for (size_t i : rolling) {
            SessionBall& b = balls[i];
            if (i != 0 && rng.below(6) == 0) {
                b.onTable = false;  // potted
                continue;
            }
            double x, y;
            b.onTable = false;
            if (layout.place(rng, balls, i, x, y)) {
                b.drawn.x = x;
                b.drawn.y = y;
                b.moved = true;
            }
            b.onTable = true;
        }
        // Half-way, as a tick may catch it.
        std::vector<SessionBall> half = balls;
        for (size_t i : rolling) {
            if (!before[i].onTable) continue;
            half[i].onTable = true;
            half[i].drawn.x = (before[i].drawn.x + balls[i].drawn.x) / 2;
            half[i].drawn.y = (before[i].drawn.y + balls[i].drawn.y) / 2;
        }
        feed(paintFrame(empty, half), paintFrame(empty, balls));
    }
    fig.firstExact.push_back(firstExact);
    fig.allExact.push_back(allExact);

    // The session's end: the table at rest, the picture in use.
    const Image frame = paintFrame(empty, balls);
    fig.restingFound += learner.restingBalls();
    // The learner's area: two pixels clear of the pocket-centre lines.
    const Box lines = playingArea(kindFacts(kind));
    for (int y = lines.top + 2; y <= lines.bottom - 2; ++y) {
        for (int x = lines.left + 2; x <= lines.right - 2; ++x) {
            bool underBall = false;
            for (const SessionBall& b : balls)
                underBall = underBall || (b.onTable && std::hypot(x - b.drawn.x, y - b.drawn.y) <= r + 1);
            if (underBall) continue;
            const uint32_t a = static_cast<uint32_t>(inUse.pixelAt(x, y)), t = static_cast<uint32_t>(empty.pixelAt(x, y));
            ++fig.areaPixels;
            fig.areaEqual += a == t ? 1 : 0;
            int worst = 0;
            for (int c = 0; c < 24; c += 8)
                worst = std::max(worst, std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((t >> c) & 0xFF)));
            fig.areaWithin4 += worst <= 4 ? 1 : 0;
        }
    }
    bool any = false, all = false;
    aimAll(kind, inUse, empty, frame, balls, &fig, any, all, &learner, seed);
    ++fig.sessions;
}

const char* outcomeName(const LocateResult& r) {
    switch (r.outcome) {
        case LocateOutcome::OnTable: return "on-table";
        case LocateOutcome::NoEdge: return "no-edge";
        case LocateOutcome::RadiusLimit: return "radius-limit";
        case LocateOutcome::OutOfBand: return "out-of-band";
        case LocateOutcome::Found: return "found";
        case LocateOutcome::NotRound: return "not-round";
    }
    return "?";
}

// Each miss on a line, then how many fall to each cause.
void printMisses(const std::vector<Miss>& misses) {
    static const char* modes[] = {"auto", "right", "F2"};
    std::map<std::string, int> causes;
    for (const Miss& m : misses) {
        std::string cause = m.still ? "still" : "moved";
        if (m.still && (m.fitError < 0 || m.fitError > 2)) cause += ", not found as resting";
        else if (m.still) cause += ", found as resting";
        if (m.pocketRadii < 4) cause += ", near a pocket";
        else if (m.railPixels < 2 * kindFacts(FirstKind).ballRadius) cause += ", near a rail";
        if (m.extra > 0 && m.missing == 0) cause += ", extra foreign";
        else if (m.missing > 0 && m.extra == 0) cause += ", missing foreign";
        else if (m.missing > 0) cause += ", extra and missing foreign";
        else cause += ", no pixel wrong within R+3";
        ++causes[cause];
        std::printf("      miss seed %llu %-16s %s %-5s at (%d,%d) pocket %.1fR rail %.0fpx  true %s (%d,%d) r%.1f  "
                    "learned %s (%d,%d) r%.1f",
                    static_cast<unsigned long long>(m.seed), m.ball.c_str(), m.still ? "still" : "moved", modes[m.mode],
                    m.pointed.x, m.pointed.y, m.pocketRadii, m.railPixels, outcomeName(m.truth), m.truth.centre.x,
                    m.truth.centre.y, static_cast<double>(m.truth.radius), outcomeName(m.learned), m.learned.centre.x,
                    m.learned.centre.y, static_cast<double>(m.learned.radius));
        if (m.fitError >= 0 && m.fitError < 3 * kindFacts(FirstKind).ballRadius)
            std::printf("  resting at %.2f,%.2f r%.2f, %.2f off the ball at %.2f,%.2f", m.fitX, m.fitY, m.fitRadius,
                        m.fitError, m.x, m.y);
        if (m.extra) std::printf("  extra %d [%+.2f,%+.2f]", m.extra, m.extraNear, m.extraFar);
        if (m.missing) std::printf("  missing %d [%+.2f,%+.2f]", m.missing, m.missingNear, m.missingFar);
        std::printf("  worst %d\n", m.worstInside);
    }
    for (const auto& [cause, n] : causes) std::printf("      %4d  %s\n", n, cause.c_str());
}

void printCaptures(const std::vector<int>& v) {
    std::vector<int> got;
    int never = 0;
    for (int c : v) {
        if (c < 0) ++never;
        else got.push_back(c);
    }
    std::sort(got.begin(), got.end());
    if (got.empty()) {
        std::printf("%14s", "never");
        return;
    }
    std::printf("  %3d/%3d/%3d%s", got.front(), got[got.size() / 2], got.back(), never ? "*" : " ");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> args;
    int onlyKind = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--misses") == 0) listMisses = true;
        else if (std::strcmp(argv[i], "--elsewhere") == 0) rebuildElsewhere = true;
        else if (std::strncmp(argv[i], "--kind=", 7) == 0) onlyKind = std::atoi(argv[i] + 7);
        else args.push_back(argv[i]);
    }
    const size_t n = args.size();
    const int sessions = n > 0 ? std::max(1, std::atoi(args[0])) : 8;
    const int captures = n > 1 ? std::max(8, std::atoi(args[1])) : 48;
    const int still = n > 2 ? std::max(0, std::atoi(args[2])) : 6;
    std::printf("learning the empty table from game-like play: %d sessions per kind, %d counted captures each,\n"
                "%d balls that never move, an unevenly lit cloth never seen before, 3 pointed pixels a ball\n\n",
                sessions, captures, still);
    std::printf("kind  first exact aim  all balls exact  area =true  area +-4   still aimed exactly (auto/right/F2)"
                "   moved aimed exactly (auto/right/F2)  resting found  s/session\n");
    std::printf("      (captures min/median/max)\n");
    bool goalsMet = true;
    for (int k = FirstKind; k <= LastKind; ++k) {
        if (onlyKind != 0 && k != onlyKind) continue;
        const auto kind = static_cast<TableKind>(k);
        KindFigures fig;
        const auto started = std::chrono::steady_clock::now();
        for (int s = 0; s < sessions; ++s) runSession(kind, 1000u * k + s, captures, still, fig);
        fig.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / sessions;
        std::printf("%4d", k);
        printCaptures(fig.firstExact);
        printCaptures(fig.allExact);
        const double eq = 100.0 * static_cast<double>(fig.areaEqual) / static_cast<double>(std::max(1LL, fig.areaPixels));
        const double w4 = 100.0 * static_cast<double>(fig.areaWithin4) / static_cast<double>(std::max(1LL, fig.areaPixels));
        std::printf("   %8.3f%%  %8.3f%%   ", eq, w4);
        std::printf("%7.2f%% %7.2f%% %7.2f%%   ", fig.still[0].share(), fig.still[1].share(), fig.still[2].share());
        std::printf("%7.2f%% %7.2f%% %7.2f%%   ", fig.moved[0].share(), fig.moved[1].share(), fig.moved[2].share());
        std::printf("%5d/%-5d  %6.2f\n", fig.restingFound, fig.stillBalls, fig.seconds);
        std::printf("      aims: still %lld/%lld/%lld of %lld/%lld/%lld, moved %lld/%lld/%lld of %lld/%lld/%lld; "
                    "not found on the true table either: %lld\n",
                    fig.still[0].exact, fig.still[1].exact, fig.still[2].exact, fig.still[0].total, fig.still[1].total,
                    fig.still[2].total, fig.moved[0].exact, fig.moved[1].exact, fig.moved[2].exact, fig.moved[0].total,
                    fig.moved[1].total, fig.moved[2].total, fig.notOnTrueTable);
        if (listMisses) printMisses(fig.misses);
        for (int m = 0; m < 3; ++m)
            goalsMet = goalsMet && fig.still[m].exact == fig.still[m].total && fig.moved[m].exact == fig.moved[m].total;
        goalsMet = goalsMet && w4 >= 99.9;
        for (int c : fig.firstExact) goalsMet = goalsMet && c >= 0 && c <= 8;
    }
    std::printf("\n(* some sessions never reached it)  goals (100%% aimed, >= 99.9%% within 4 levels, first exact aim "
                "within 8 captures): %s\n",
                goalsMet ? "met" : "NOT met");
    return 0;
}
