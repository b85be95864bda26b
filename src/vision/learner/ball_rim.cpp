// Fitting each resting ball's rim from the cover of its anti-aliased edge
// pixels, and telling which pixels its drawing changed.
#include "vision/learner/ball_rim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "vision/learner/least_squares.h"

namespace velmora::learner {

namespace {

// Where the fitted edge leaves a pixel's cover small (within 0.15 of a pixel
// either side of E), the fit alone cannot tell; see RimFit::rimPixel.
constexpr double EdgeUncertainty = 0.04;
constexpr double LeastCover = 1.0 / 16;

double channel(uint32_t colour, int c) { return static_cast<double>((colour >> (8 * c)) & 0xFF); }

// The circle through samples' edge distances, Gauss-Newton from (cx, cy,
// edge): ten rounds, leaving out halfway what lies far from the circle so far.
// With 2 unknowns the edge stays. Gives the summed weight of the samples used
// and their scatter about the circle; false when fewer than 16 remain or the
// samples do not determine it.
template <typename Sample>
bool fitEdge(const std::vector<Sample>& samples, int unknowns, double& cx, double& cy, double& edge, double& weight,
             double& scatter) {
    std::vector<char> use(samples.size(), 1);
    for (int round = 0; round < 10; ++round) {
        CircleStep step;
        int n = 0;
        double sq = 0;
        weight = 0;
        std::vector<double> res(samples.size(), 0.0);
        for (size_t i = 0; i < samples.size(); ++i) {
            CirclePoint q;
            if (!circlePoint(cx, cy, samples[i].x, samples[i].y, q)) return false;
            res[i] = q.dist + samples[i].cover - edge;
            if (!use[i]) continue;
            step.add(q, res[i], samples[i].weight);
            sq += res[i] * res[i];
            weight += samples[i].weight;
            ++n;
        }
        if (n < 16) return false;
        scatter = std::sqrt(sq / n);
        if (round == 5) {
            const double limit = std::max(0.12, 3.0 * std::sqrt(sq / n));
            for (size_t i = 0; i < samples.size(); ++i) use[i] = std::fabs(res[i]) <= limit ? 1 : 0;
        }
        double delta[3];
        if (!step.solve(unknowns, delta)) return false;
        cx += delta[0];
        cy += delta[1];
        edge += delta[2];
    }
    return true;
}

// A faint rim pixel's own colour weighed: drawn (its cover at least what the
// fit says and at least the sixteenth a game's drawing gives its faintest rim
// pixels, within the fit's few hundredths) against not drawn, each as likely
// as the fitted edge makes it. Covers drawn in sixteenths end half a sixteenth
// inside the fitted E, where the straight fade through their averages ends.
// `along` is how far the pixel lies from the cloth towards the ball, in
// levels; `contrast` how far the ball's colour lies from the cloth; `sigma`
// the cloth's own spread in that direction.
bool faintPixelDrawn(double cover, double along, double contrast, double sigma) {
    // Drawn, it lies at least a least cover's worth towards the ball; how
    // much further, only as sure as the fitted edge and the sixteenths.
    const double drawnMean = std::max(cover, LeastCover) * contrast;
    const double below = std::clamp(cover - LeastCover, 0.0, LeastCover / 2 + EdgeUncertainty);
    const double drawnSigma = std::hypot(sigma, (along < drawnMean ? below : LeastCover / 2 + EdgeUncertainty) * contrast);
    const double prior = 0.5 * std::erfc(-(cover - LeastCover / 2) / (EdgeUncertainty * std::sqrt(2.0)));
    auto density = [](double x, double mean, double sd) {
        const double z = (x - mean) / sd;
        return std::exp(-0.5 * z * z) / sd;
    };
    return prior * density(along, drawnMean, drawnSigma) > (1 - prior) * density(along, 0.0, sigma);
}

}  // namespace

RimFit::RimFit(const ClothView& view, const std::vector<Circle>& found, double ballRadius)
    : view_(view), found_(found), r_(ballRadius), grain_(std::max(2, view.tolerance() - 4)) {}

bool RimFit::insideSomeBall(int u, int v) const {
    for (const Circle& c : found_)
        if (std::hypot(u - c.x, v - c.y) <= std::max(r_, c.radius) + 0.35) return true;
    return false;
}

bool RimFit::insideOther(size_t self, int u, int v, double margin) const {
    for (size_t i = 0; i < found_.size(); ++i) {
        if (i == self) continue;
        const Circle& c = found_[i];
        if (std::hypot(u - c.x, v - c.y) <= std::max(r_, c.radius) + margin) return true;
    }
    return false;
}

// Without a fitted rim: a ball is drawn within its radius (the kind's, or the
// one the circle found when that is larger), its soft rim fading out towards
// it: a pixel well inside is the ball's, one well outside is the cloth's. In
// between, a pixel is the ball's when it stands out by more than the grain
// from the nearest cloth outside the ball; with no cloth near (a cushion
// nose, touching balls), by where it is.
bool RimFit::roughBallPixel(double cx, double cy, double edge, int u, int v) const {
    const double d = std::hypot(u - cx, v - cy);
    if (d <= edge - 0.35) return true;
    if (d >= edge + 0.35) return false;
    // The nearest cloth pixel outside the ball within two pixels.
    int best = 1000, bu = 0, bv = 0;
    for (int j = -2; j <= 2; ++j) {
        for (int i = -2; i <= 2; ++i) {
            const int cu = u + i, cv = v + j;
            if (i * i + j * j >= best || !view_.clothAt(cu, cv) || insideSomeBall(cu, cv)) continue;
            if (std::hypot(cu - cx, cv - cy) < edge + 0.35) continue;
            best = i * i + j * j;
            bu = cu;
            bv = cv;
        }
    }
    if (best == 1000) return d < edge;
    return channelDistance(view_.leadAt(u, v), view_.leadAt(bu, bv)) > grain_;
}

// The cloth at a pixel near the ball: the smooth cloth and the rim's
// quadratic about it.
void RimFit::clothNear(const Rim& m, int u, int v, double out[3]) const {
    const uint32_t base = view_.surface().at(u, v);
    const double dx = (u - m.ox) / r_, dy = (v - m.oy) / r_;
    const double t[6] = {1, dx, dy, dx * dx, dx * dy, dy * dy};
    for (int c = 0; c < 3; ++c) {
        double sum = channel(base, c);
        for (int k = 0; k < 6; ++k) sum += m.cloth[c][k] * t[k];
        out[c] = sum;
    }
}

// The ball's colour beside a rim pixel: of the pixels around its ray a little
// further in, the outermost one wholly inside (a ball's shading changes fast
// towards its rim).
bool RimFit::ballColourNear(const Rim& m, int u, int v, double d, double out[3], double inset) const {
    const double back = std::max(0.0, m.edge - inset);
    const double ux = (u - m.x) / std::max(d, 1e-6), uy = (v - m.y) / std::max(d, 1e-6);
    const int pu = static_cast<int>(std::lround(m.x + ux * back));
    const int pv = static_cast<int>(std::lround(m.y + uy * back));
    double best = -1;
    int bu = 0, bv = 0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const int qu = pu + i, qv = pv + j;
            const double dq = std::hypot(qu - m.x, qv - m.y);
            if (dq > m.edge - inset + 0.3 || !view_.area().contains(qu, qv)) continue;
            // Off the ray by no more than a pixel.
            if (std::fabs((qu - m.x) * uy - (qv - m.y) * ux) > 1.0) continue;
            if (dq > best) {
                best = dq;
                bu = qu;
                bv = qv;
            }
        }
    }
    if (best < 0) return false;
    const uint32_t c = view_.leadAt(bu, bv);
    for (int k = 0; k < 3; ++k) out[k] = channel(c, k);
    return true;
}

// Whether the ball lies over cloth beside a pixel: the pixel on its ray just
// outside the rim is cloth (not a cushion, not another ball).
bool RimFit::overCloth(size_t self, double cx, double cy, double edge, int u, int v, double d) const {
    const double out = edge + 1.5;
    const int ou = static_cast<int>(std::lround(cx + (u - cx) * out / std::max(d, 1e-6)));
    const int ov = static_cast<int>(std::lround(cy + (v - cy) * out / std::max(d, 1e-6)));
    return view_.clothAt(ou, ov) && !insideOther(self, ou, ov, 1.0);
}

// The cloth around the ball: what it adds to the smooth cloth, fitted. A
// quadratic only where cloth surrounds the ball; beside a cushion, where it
// would have to reach across the ball, a constant. False when it cannot be
// fitted.
bool RimFit::fitClothAround(size_t self, double rr, Rim& m) const {
    const Circle& f = found_[self];
    const int box = static_cast<int>(std::ceil(rr + 5));
    const int icx = static_cast<int>(std::lround(f.x)), icy = static_cast<int>(std::lround(f.y));
    std::vector<std::array<double, 5>> ring;  // dx, dy, residual per channel
    for (int v = icy - box; v <= icy + box; ++v) {
        for (int u = icx - box; u <= icx + box; ++u) {
            const double d = std::hypot(u - f.x, v - f.y);
            if (d < rr + 1.0 || d > rr + 5.0 || !view_.clothAt(u, v) || insideOther(self, u, v, 1.0)) continue;
            const uint32_t here = view_.leadAt(u, v), base = view_.surface().at(u, v);
            std::array<double, 5> e{(u - f.x) / r_, (v - f.y) / r_, 0, 0, 0};
            for (int c = 0; c < 3; ++c) e[2 + c] = channel(here, c) - channel(base, c);
            ring.push_back(e);
        }
    }
    int octants = 0;
    for (const auto& e : ring) {
        const double angle = std::atan2(e[1], e[0]);
        octants |= 1 << std::clamp(static_cast<int>(std::floor((angle + Pi) / (Pi / 4))), 0, 7);
    }
    const bool around = octants == 0xFF;
    const int terms = ring.empty() ? 0 : !around || ring.size() < 12 ? 1 : ring.size() >= 40 ? 6 : 3;
    if (terms == 0) return true;
    ChannelNormals eq(terms);
    for (const auto& e : ring) {
        const double t[6] = {1, e[0], e[1], e[0] * e[0], e[0] * e[1], e[1] * e[1]};
        eq.add(t, &e[2]);
    }
    for (int c = 0; c < 3; ++c)
        if (!eq.solve(c, m.cloth[c])) return false;
    for (const auto& e : ring) {
        const double t[6] = {1, e[0], e[1], e[0] * e[0], e[0] * e[1], e[1] * e[1]};
        for (int c = 0; c < 3; ++c) {
            double fit = 0;
            for (int k = 0; k < terms; ++k) fit += m.cloth[c][k] * t[k];
            m.spread[c] += (e[2 + c] - fit) * (e[2 + c] - fit);
        }
    }
    for (double& sp : m.spread) sp = std::sqrt(sp / static_cast<double>(ring.size()));
    return true;
}

// Each rim pixel's cover about the rim so far, and from it its distance from
// the edge. Low-contrast pixels tell their cover less surely: they weigh less.
std::vector<RimFit::Sample> RimFit::rimSamples(size_t self, double rr, const Rim& m) const {
    const Circle& f = found_[self];
    const int icx = static_cast<int>(std::lround(f.x)), icy = static_cast<int>(std::lround(f.y));
    std::vector<Sample> samples;
    const int reach = static_cast<int>(std::ceil(rr + 1));
    for (int v = icy - reach; v <= icy + reach; ++v) {
        for (int u = icx - reach; u <= icx + reach; ++u) {
            const double d = std::hypot(u - m.x, v - m.y);
            if (d < m.edge - 1.8 || d > m.edge + 0.8 || !view_.area().contains(u, v) || !view_.settledAt(u, v)) continue;
            if (insideOther(self, u, v, 1.0) || !overCloth(self, m.x, m.y, m.edge, u, v, d)) continue;
            double cloth[3], ball[3];
            clothNear(m, u, v, cloth);
            if (!ballColourNear(m, u, v, d, ball)) continue;
            const uint32_t here = view_.leadAt(u, v);
            double ek = 0, kk = 0;
            double e[3], k[3];
            for (int c = 0; c < 3; ++c) {
                e[c] = channel(here, c) - cloth[c];
                k[c] = ball[c] - cloth[c];
                ek += e[c] * k[c];
                kk += k[c] * k[c];
            }
            if (kk < 24.0 * 24.0) continue;
            const double cover = ek / kk;
            if (cover < 0.04 || cover > 0.96) continue;
            // Not a mix of the two (a stripe's border, a number, a touching ball): left out.
            double off = 0;
            for (int c = 0; c < 3; ++c) off = std::max(off, std::fabs(e[c] - cover * k[c]));
            if (off > 0.12 * std::sqrt(kk) + 3.0) continue;
            // Where the ball's colour still changes a pixel further in (its
            // lit side, whose shading brightens inwards, or a highlight), the
            // colour beside the rim pixel is less sure.
            double further[3];
            if (!ballColourNear(m, u, v, d, further, 2.35)) continue;
            double change = 0;
            for (int c = 0; c < 3; ++c) change = std::max(change, std::fabs(further[c] - ball[c]));
            const double steady = change / (0.03 * std::sqrt(kk));
            samples.push_back(Sample{static_cast<double>(u), static_cast<double>(v), cover,
                                     std::min(1.0, kk / (30.0 * 30.0)) / (1.0 + steady * steady)});
        }
    }
    return samples;
}

// Ball i's rim: the cloth around it, then twice the circle through its rim
// pixels' edge distances (the second time the rim pixels and the ball's colour
// beside them are read about the first fit, not the rough circle). With a
// fixed edge (> 0) only the centre is fitted. False when it does not fit or
// strays more than a pixel from the rough circle.
bool RimFit::refine(size_t self, Rim& m, double fixedEdge) const {
    const Circle& f = found_[self];
    m.x = m.ox = f.x;
    m.y = m.oy = f.y;
    const double rr = std::max(r_, f.radius);
    m.edge = rr;
    if (!fitClothAround(self, rr, m)) return false;
    double weight = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<Sample> samples = rimSamples(self, rr, m);
        if (samples.size() < 16) return false;
        const bool free = fixedEdge <= 0;
        double cx = m.x, cy = m.y, edge = free ? m.edge : fixedEdge;
        if (!fitEdge(samples, free ? 3 : 2, cx, cy, edge, weight, m.scatter)) return false;
        if (std::hypot(cx - f.x, cy - f.y) > 1.0 || std::fabs(edge - rr) > 1.0) return false;
        m.x = cx;
        m.y = cy;
        m.edge = edge;
    }
    m.weight = weight;
    m.valid = true;
    return true;
}

// A pixel is the ball's when its cover, times how far the ball's colour lies
// from the cloth's, changes some channel by at least half a level: just what
// drawing it over the cloth changes. Where the cover is faint the pixel's own
// colour helps (faintPixelDrawn).
bool RimFit::rimPixel(size_t self, const Rim& m, int u, int v) const {
    const double d = std::hypot(u - m.x, v - m.y);
    const double cover = m.edge - d;
    if (cover >= 1.0) return true;
    if (cover <= -0.15) return false;
    // Beside a cushion or another ball the cloth model is no guide: where the
    // rim fades as the fit has it (its pixels lie within a tenth of a pixel of
    // the fitted rim), the fit decides; else the rim rule without a fit, about
    // the fitted circle where drawn covers end.
    if (!overCloth(self, m.x, m.y, m.edge, u, v, d))
        return m.scatter <= 0.1 ? cover > LeastCover / 2 : roughBallPixel(m.x, m.y, m.edge - LeastCover / 2, u, v);
    double cloth[3], ball[3];
    clothNear(m, u, v, cloth);
    if (!ballColourNear(m, u, v, d, ball)) return cover > 0;
    const uint32_t here = view_.leadAt(u, v);
    double ek = 0, kk = 0, noise = 0, largest = 0;
    for (int c = 0; c < 3; ++c) {
        const double k = ball[c] - cloth[c];
        ek += (channel(here, c) - cloth[c]) * k;
        kk += k * k;
        noise += k * k * (m.spread[c] * m.spread[c] + 0.25);
        largest = std::max(largest, std::fabs(k));
    }
    if (kk <= 0) return cover > 0;
    if (cover >= 0.15) return cover * largest >= 0.5;
    const double contrast = std::sqrt(kk);
    return faintPixelDrawn(cover, ek / contrast, contrast, std::sqrt(noise / kk));
}

bool RimFit::ballPixel(size_t i, const Rim& rim, int u, int v) const {
    if (rim.valid) return rimPixel(i, rim, u, v);
    const Circle& f = found_[i];
    return roughBallPixel(f.x, f.y, std::max(r_, f.radius), u, v);
}

// The common edge is the median of the balls' own, weighted by what each
// fit rests on; a ball whose rim does not fit with it keeps its own.
std::vector<Rim> RimFit::fitAll() const {
    std::vector<Rim> rims(found_.size());
    std::vector<std::pair<double, double>> edges;
    for (size_t i = 0; i < found_.size(); ++i)
        if (refine(i, rims[i], 0.0)) edges.emplace_back(rims[i].edge, rims[i].weight);
    if (edges.size() < 2) return rims;
    std::sort(edges.begin(), edges.end());
    double total = 0;
    for (const auto& e : edges) total += e.second;
    double seen = 0, common = edges.back().first;
    for (const auto& e : edges) {
        seen += e.second;
        if (seen * 2 >= total) {
            common = e.first;
            break;
        }
    }
    for (size_t i = 0; i < found_.size(); ++i) {
        Rim again;
        if (refine(i, again, common)) rims[i] = again;
    }
    return rims;
}

}  // namespace velmora::learner
