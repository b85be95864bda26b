// Finding resting balls: differing discs of the learned picture, checked along
// rays, each fitted with the circle through its edge; then their rims.
#include "vision/learner/resting_balls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "vision/learner/ball_rim.h"
#include "vision/learner/least_squares.h"

namespace velmora::learner {

ClothView::ClothView(const CaptureCounts& counts, const Box& area, const ClothFit& cloth)
    : counts_(counts), area_(area), cloth_(cloth), class_(static_cast<size_t>(area.width()) * area.height(), Unsettled) {
    const Box& a = area_;
    const int tolerance = cloth_.tolerance;
    for (int y = a.top; y < a.bottom; ++y) {
        const Surface::Row sr = cloth_.surface.row(y);
        const size_t rowBase = static_cast<size_t>(y) * counts_.width();
        const uint8_t* seen = counts_.seenData() + rowBase;
        const uint32_t* cand = counts_.candidates(rowBase);
        uint8_t* out = class_.data() + static_cast<size_t>(y - a.top) * a.width();
        for (int x = a.left; x < a.right; ++x) {
            const uint32_t lead = cand[static_cast<size_t>(x) * Candidates];
            if (!CaptureCounts::settles(lead, seen[x])) continue;
            out[x - a.left] = channelDistance(colourOf(lead), sr.at(x)) > tolerance ? Foreign : Cloth;
        }
    }
}

namespace {

constexpr int Rays = 32;
constexpr int RaysInCloth = 10;

// The search for ball-sized differing discs.
class DiscFinder {
public:
    DiscFinder(const ClothView& view, double radius, const int16_t pocketX[7], const int16_t pocketY[7]);
    std::vector<Circle> find() const;

private:
    bool filled(int cx, int cy) const;
    bool nearPocket(double cx, double cy) const;
    bool rayEnds(double cx, double cy, std::array<double, Rays>& ends, int& inCloth) const;
    bool fitCircle(double sx, double sy, Circle& c) const;

    const ClothView& view_;
    const Box& a_;
    double r_;
    const int16_t* pocketX_;
    const int16_t* pocketY_;
    // A summed area of the differing pixels, and the square a centre needs filled.
    size_t stride_;
    std::vector<uint32_t> sum_;
    int core_;
    uint32_t coreNeeded_;
    std::array<double, Rays> rayX_{}, rayY_{};
};

DiscFinder::DiscFinder(const ClothView& view, double radius, const int16_t pocketX[7], const int16_t pocketY[7])
    : view_(view),
      a_(view.area()),
      r_(radius),
      pocketX_(pocketX),
      pocketY_(pocketY),
      stride_(static_cast<size_t>(view.area().width()) + 1),
      sum_(stride_ * (static_cast<size_t>(view.area().height()) + 1), 0) {
    for (int j = 0; j < a_.height(); ++j) {
        uint32_t rowSum = 0;
        for (int i = 0; i < a_.width(); ++i) {
            rowSum += view_.foreignAt(a_.left + i, a_.top + j) ? 1u : 0u;
            sum_[(j + 1) * stride_ + i + 1] = sum_[j * stride_ + i + 1] + rowSum;
        }
    }
    core_ = std::max(2, static_cast<int>(0.6 * r_));
    const auto coreSide = static_cast<uint32_t>(2 * core_ + 1);
    coreNeeded_ = (coreSide * coreSide * 7 + 9) / 10;
    for (int k = 0; k < Rays; ++k) {
        rayX_[k] = std::cos(2.0 * Pi * k / Rays);
        rayY_[k] = std::sin(2.0 * Pi * k / Rays);
    }
}

bool DiscFinder::filled(int cx, int cy) const {
    const int i0 = cx - core_ - a_.left, i1 = cx + core_ + 1 - a_.left;
    const int j0 = cy - core_ - a_.top, j1 = cy + core_ + 1 - a_.top;
    if (i0 < 0 || j0 < 0 || i1 > a_.width() || j1 > a_.height()) return false;
    const uint32_t n = sum_[j1 * stride_ + i1] - sum_[j0 * stride_ + i1] - sum_[j1 * stride_ + i0] + sum_[j0 * stride_ + i0];
    return n >= coreNeeded_;
}

// A pocket's mouth is dark, round and ball-sized itself, and may darken the
// cloth at its edge: a disc that close to a pocket is taken for a ball only
// when cloth lies between it and the pocket, just outside its rim on the side
// facing the pocket, as it does around a ball at rest there.
bool DiscFinder::nearPocket(double cx, double cy) const {
    for (int slot = 1; slot <= 6; ++slot) {
        const double dx = pocketX_[slot] - cx;
        const double dy = pocketY_[slot] - cy;
        const double dist = std::hypot(dx, dy);
        if (dist >= 3.0 * r_) continue;
        if (dist < 1.5 * r_) return true;
        for (int k = -1; k <= 1; ++k) {
            const double angle = std::atan2(dy, dx) + k * 0.5;
            const int u = static_cast<int>(std::lround(cx + (r_ + 2.0) * std::cos(angle)));
            const int v = static_cast<int>(std::lround(cy + (r_ + 2.0) * std::sin(angle)));
            if (!view_.clothAt(u, v)) return true;
        }
    }
    return false;
}

// Where each ray meets the edge, looked for from outside in (so that parts of
// a ball close to the cloth's colour, a green stripe, do not cut it short):
// from `far`, which must be cloth, inwards to the first differing sample; the
// edge lies half a step outside it. 0 when the ray starts in something else (a
// touching ball, a cushion) or finds no edge before `inner`. False when too
// many rays find no edge: not a solid disc.
bool DiscFinder::rayEnds(double cx, double cy, std::array<double, Rays>& ends, int& inCloth) const {
    const double step = 0.25;
    const double inner = 0.6 * r_, far = r_ + 2.0;
    inCloth = 0;
    int hollow = 0;
    for (int k = 0; k < Rays; ++k) {
        ends[k] = 0;
        const int fu = static_cast<int>(std::lround(cx + far * rayX_[k]));
        const int fv = static_cast<int>(std::lround(cy + far * rayY_[k]));
        if (!view_.clothAt(fu, fv)) continue;
        bool edge = false;
        const int samples = static_cast<int>((far - inner) / step);
        for (int n = 1; n <= samples; ++n) {
            const double d = far - n * step;
            const int u = static_cast<int>(std::lround(cx + d * rayX_[k]));
            const int v = static_cast<int>(std::lround(cy + d * rayY_[k]));
            if (!view_.foreignAt(u, v)) continue;
            ends[k] = d + step / 2;
            ++inCloth;
            edge = true;
            break;
        }
        if (!edge) ++hollow;
    }
    return hollow <= Rays / 8;
}

// The circle through the ray ends (centre and radius, Gauss-Newton from the
// start point); false when it does not settle or the ends stray from it.
bool DiscFinder::fitCircle(double sx, double sy, Circle& c) const {
    std::array<double, Rays> ends{};
    int inCloth = 0;
    if (!rayEnds(sx, sy, ends, inCloth) || inCloth < RaysInCloth) return false;
    std::vector<std::pair<double, double>> pts;
    for (int k = 0; k < Rays; ++k)
        if (ends[k] > 0) pts.emplace_back(sx + ends[k] * rayX_[k], sy + ends[k] * rayY_[k]);
    c = Circle{sx, sy, r_};
    for (int round = 0; round < 6; ++round) {
        CircleStep step;
        for (const auto& pt : pts) {
            CirclePoint q;
            if (!circlePoint(c.x, c.y, pt.first, pt.second, q)) return false;
            step.add(q, q.dist - c.radius, 1.0);
        }
        double delta[3];
        if (!step.solve(3, delta)) return false;
        c.x += delta[0];
        c.y += delta[1];
        c.radius += delta[2];
        if (std::hypot(c.x - sx, c.y - sy) > r_) return false;
    }
    double sq = 0;
    for (const auto& pt : pts) {
        const double res = std::hypot(c.x - pt.first, c.y - pt.second) - c.radius;
        sq += res * res;
    }
    return std::fabs(c.radius - r_) <= 1.25 && sq <= 0.6 * 0.6 * static_cast<double>(pts.size());
}

std::vector<Circle> DiscFinder::find() const {
    std::vector<Circle> found;
    for (int y = a_.top + core_; y < a_.bottom - core_; ++y) {
        for (int x = a_.left + core_; x < a_.right - core_; ++x) {
            if (!view_.foreignAt(x, y) || !filled(x, y) || nearPocket(x, y)) continue;
            bool known = false;
            for (const Circle& f : found) known = known || std::hypot(f.x - x, f.y - y) < 0.7 * r_;
            if (known) continue;
            Circle c{};
            if (!fitCircle(x, y, c)) continue;
            // Once more from the fitted centre, whose rays are the ball's own.
            Circle again{};
            if (!fitCircle(c.x, c.y, again) || nearPocket(again.x, again.y)) continue;
            found.push_back(again);
        }
    }
    return found;
}

}  // namespace

RestingBallsFound findRestingBalls(const CaptureCounts& counts, const Box& a, const ClothFit& cloth,
                                   double ballRadius, const int16_t pocketX[7], const int16_t pocketY[7]) {
    RestingBallsFound out;
    if (a.width() <= 0 || a.height() <= 0 || !cloth.surface.valid) return out;
    const ClothView view(counts, a, cloth);
    const std::vector<Circle> found = DiscFinder(view, ballRadius, pocketX, pocketY).find();
    const RimFit fit(view, found, ballRadius);
    const std::vector<Rim> rims = fit.fitAll();

    const int reach = static_cast<int>(std::ceil(ballRadius + 2.5));
    for (size_t i = 0; i < found.size(); ++i) {
        const Circle& f = found[i];
        const Rim& rim = rims[i];
        out.places.push_back(rim.valid ? Circle{rim.x, rim.y, rim.edge} : f);
        const int icx = static_cast<int>(std::lround(f.x)), icy = static_cast<int>(std::lround(f.y));
        for (int v = icy - reach; v <= icy + reach; ++v) {
            for (int u = icx - reach; u <= icx + reach; ++u)
                if (a.contains(u, v) && fit.ballPixel(i, rim, u, v))
                    out.pixels.push_back(static_cast<size_t>(v) * counts.width() + u);
        }
    }
    // Touching balls may share a pixel: it counts once.
    std::sort(out.pixels.begin(), out.pixels.end());
    out.pixels.erase(std::unique(out.pixels.begin(), out.pixels.end()), out.pixels.end());
    return out;
}

}  // namespace velmora::learner
