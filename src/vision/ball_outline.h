// Finding a ball from its outline when the chords through a pointed pixel are
// spoilt by what touches the ball: the game's aiming line, its ghost-ball
// ring, the cue stick or a neighbouring ball.
//
// Rays from the pointed pixel in many directions each end where the foreign
// run meets the table; those points lie on the ball's rim, except on the rays
// that run into something lying beside the ball (they end farther out, or not
// within reach). The circle of the ball's size that the most ends agree with,
// holding the pointed pixel and with no ray leaving the foreign region well
// inside it, is the ball. It is then told by a cut: the radius about its
// centre that parts the ball's own pixels (the last foreign pixel of each
// agreeing ray) from the table around it (their first table pixel). A caller
// re-runs its chord rules on the foreign pixels within the cut, so the centre
// is the very pixel those rules give for the ball alone.
//
// Pure, no yields, no state: a few microseconds (bench/core_bench.cpp).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace velmora {

struct BallOutline {
    bool found = false;
    double x = 0, y = 0;  // the centre, window-relative
    double radius = 0;    // the fitted rim
    double cut = 0;       // the ball's own pixels lie within it
    int agreeing = 0;     // rays that end on the rim

    bool holds(int px, int py) const {
        const double dx = px - x, dy = py - y;
        return dx * dx + dy * dy <= cut * cut;
    }
};

namespace outline_detail {

constexpr int Rays = 32;
constexpr int MaxSteps = 96;

// Pixel offsets of every ray at steps 1..MaxSteps, rounded once.
struct RayTable {
    double dx[Rays], dy[Rays];
    int8_t ox[Rays][MaxSteps + 1], oy[Rays][MaxSteps + 1];
    RayTable() {
        for (int k = 0; k < Rays; ++k) {
            const double a = 2.0 * 3.14159265358979323846 * k / Rays;
            dx[k] = std::cos(a);
            dy[k] = std::sin(a);
            for (int t = 0; t <= MaxSteps; ++t) {
                ox[k][t] = static_cast<int8_t>(std::floor(t * dx[k] + 0.5));
                oy[k][t] = static_cast<int8_t>(std::floor(t * dy[k] + 0.5));
            }
        }
    }
};

inline const RayTable& rayTable() {
    static const RayTable table;
    return table;
}

struct RayEnd {
    bool ends = false;
    double ex = 0, ey = 0;  // between the last foreign and the first table pixel
    int fx = 0, fy = 0;     // the last foreign pixel
    int tx = 0, ty = 0;     // the first table pixel
};

struct Judged {
    int agreeing = 0, inside = 0, bulging = 0, octants = 0;
    // A ball: no ray leaves the foreign region well inside the circle, and few
    // end just beyond its rim (a shape that bulges there, as a square's
    // corners do; a thin ring or line beside the ball takes a ray or two).
    bool ball() const { return inside == 0 && agreeing >= 6 && octants >= 3 && bulging <= 8 && bulging * 2 <= agreeing; }
};

// How the ray ends agree with a circle: on its rim (within `slack`), or well
// inside it (the ball would have table pixels within).
inline Judged judge(const RayEnd (&ends)[Rays], double cx, double cy, double rho, double slack) {
    Judged j;
    const double lo = (rho - slack) * (rho - slack), hi = (rho + slack) * (rho + slack);
    const double in = (rho - 2.0) * (rho - 2.0);
    const double bulge = (rho + 4.0) * (rho + 4.0);
    unsigned seen = 0;
    for (const RayEnd& e : ends) {
        if (!e.ends) continue;
        const double dx = e.ex - cx, dy = e.ey - cy;
        const double d2 = dx * dx + dy * dy;
        if (d2 < in) {
            ++j.inside;
            return j;  // no ball of this circle
        } else if (d2 > hi) {
            if (d2 <= bulge) ++j.bulging;
        } else if (d2 >= lo && d2 <= hi) {
            ++j.agreeing;
            const unsigned oct = (dy < 0 ? 4u : 0u) | (dx < 0 ? 2u : 0u) | (std::fabs(dx) < std::fabs(dy) ? 1u : 0u);
            seen |= 1u << oct;
        }
    }
    for (unsigned s = seen; s != 0; s &= s - 1) ++j.octants;
    return j;
}

// Least squares of the rim over the agreeing ends: centre and radius, a few
// Gauss-Newton steps from the starting circle; the radius held when `free` is false.
inline void refine(const RayEnd (&ends)[Rays], double& cx, double& cy, double& rho, double slack, bool free) {
    for (int it = 0; it < 5; ++it) {
        double a[3][3] = {}, b[3] = {};
        const double lo = (rho - slack) * (rho - slack), hi = (rho + slack) * (rho + slack);
        int n = 0;
        for (const RayEnd& e : ends) {
            if (!e.ends) continue;
            const double dx = e.ex - cx, dy = e.ey - cy;
            const double d2 = dx * dx + dy * dy;
            if (d2 < lo || d2 > hi || d2 <= 0) continue;
            const double d = std::sqrt(d2);
            const double g[3] = {-dx / d, -dy / d, -1.0};  // d(residual)/d(cx, cy, rho)
            const double res = d - rho;
            for (int i = 0; i < 3; ++i) {
                for (int k = 0; k < 3; ++k) a[i][k] += g[i] * g[k];
                b[i] -= g[i] * res;
            }
            ++n;
        }
        if (n < 3) return;
        const int m = free ? 3 : 2;
        // Gaussian elimination on the m x m system.
        for (int i = 0; i < m; ++i) {
            int piv = i;
            for (int r = i + 1; r < m; ++r)
                if (std::fabs(a[r][i]) > std::fabs(a[piv][i])) piv = r;
            if (std::fabs(a[piv][i]) < 1e-9) return;
            if (piv != i) {
                for (int k = 0; k < 3; ++k) std::swap(a[i][k], a[piv][k]);
                std::swap(b[i], b[piv]);
            }
            for (int r = i + 1; r < m; ++r) {
                const double f = a[r][i] / a[i][i];
                for (int k = i; k < m; ++k) a[r][k] -= f * a[i][k];
                b[r] -= f * b[i];
            }
        }
        double s[3] = {0, 0, 0};
        for (int i = m - 1; i >= 0; --i) {
            double v = b[i];
            for (int k = i + 1; k < m; ++k) v -= a[i][k] * s[k];
            s[i] = v / a[i][i];
        }
        cx += s[0];
        cy += s[1];
        if (free) rho += s[2];
        if (std::fabs(s[0]) + std::fabs(s[1]) + std::fabs(s[2]) < 1e-3) return;
    }
}

}  // namespace outline_detail

// The ball holding the pointed pixel (px, py), of rim radius about `rimRadius`
// (between `low` and `high`), from `foreign(x, y)`. `reach` bounds every ray.
template <class Foreign>
BallOutline findBallOutline(const Foreign& foreign, int px, int py, double rimRadius, double low, double high,
                            int reach) {
    using namespace outline_detail;
    BallOutline out;
    if (!(rimRadius >= 2.0) || !foreign(px, py)) return out;
    const RayTable& rt = rayTable();
    const int steps = std::min(reach, MaxSteps);

    RayEnd ends[Rays];
    for (int k = 0; k < Rays; ++k) {
        int lx = px, ly = py;
        for (int t = 1; t <= steps; ++t) {
            const int x = px + rt.ox[k][t], y = py + rt.oy[k][t];
            if (!foreign(x, y)) {
                RayEnd& e = ends[k];
                e.ends = true;
                e.fx = lx, e.fy = ly, e.tx = x, e.ty = y;
                e.ex = (lx + x) / 2.0;
                e.ey = (ly + y) / 2.0;
                break;
            }
            lx = x, ly = y;
        }
    }

    // Candidate centres: the two circles of the rim radius through the ends of
    // two rays a quarter and three eighths of a turn apart.
    const double rho = rimRadius;
    const double holdReach = (rho + 0.75) * (rho + 0.75);
    struct Candidate {
        double x, y;
        Judged j;
    };
    std::array<Candidate, 4 * Rays> cands;
    int count = 0;
    int best = -1;
    int ending = 0;
    for (const RayEnd& e : ends) ending += e.ends ? 1 : 0;
    // Rays taken in an order that spreads them round the turn, so that a
    // well-agreed circle comes early; one that most ray ends agree with ends
    // the search.
    bool settled = false;
    for (int o = 0; o < Rays && !settled; ++o) {
        const int i = (o * 13) % Rays;
        if (!ends[i].ends) continue;
        for (int step : {Rays / 4, 3 * Rays / 8}) {
            const RayEnd& a = ends[i];
            const RayEnd& b = ends[(i + step) % Rays];
            if (!b.ends) continue;
            const double mx = (a.ex + b.ex) / 2, my = (a.ey + b.ey) / 2;
            const double vx = b.ex - a.ex, vy = b.ey - a.ey;
            const double d2 = vx * vx + vy * vy;
            if (d2 < 4.0 || d2 > 4 * rho * rho + 4.0) continue;
            const double h2 = rho * rho - d2 / 4;
            const double h = h2 > 0 ? std::sqrt(h2 / d2) : 0.0;
            for (int sgn : {1, -1}) {
                const double cx = mx - sgn * vy * h, cy = my + sgn * vx * h;
                const double qx = px - cx, qy = py - cy;
                if (qx * qx + qy * qy > holdReach) continue;
                const Judged j = judge(ends, cx, cy, rho, 1.25);
                if (!j.ball()) continue;
                cands[static_cast<size_t>(count)] = Candidate{cx, cy, j};
                if (best < 0 || j.agreeing > cands[static_cast<size_t>(best)].j.agreeing) best = count;
                ++count;
                if (j.agreeing * 4 >= ending * 3) settled = true;
            }
        }
    }
    if (best < 0) return out;

    // Two touching balls may both hold a pixel of their contact: the nearer
    // centre wins among circles nearly as well agreed with as the best.
    const Candidate& top = cands[static_cast<size_t>(best)];
    int pick = best;
    double pickDist = 1e300;
    for (int c = 0; c < count; ++c) {
        const Candidate& k = cands[static_cast<size_t>(c)];
        if (k.j.agreeing * 5 < top.j.agreeing * 3) continue;
        const double dx = k.x - px, dy = k.y - py;
        const double d2 = dx * dx + dy * dy;
        if (d2 < pickDist) pickDist = d2, pick = c;
    }
    double cx = cands[static_cast<size_t>(pick)].x, cy = cands[static_cast<size_t>(pick)].y, r = rho;
    refine(ends, cx, cy, r, 1.5, true);
    refine(ends, cx, cy, r, 0.8, true);
    if (!(r >= low - 1.5 && r <= high + 1.0)) {
        cx = cands[static_cast<size_t>(pick)].x, cy = cands[static_cast<size_t>(pick)].y, r = rho;
        refine(ends, cx, cy, r, 1.5, false);
        refine(ends, cx, cy, r, 0.8, false);
    }
    const Judged j = judge(ends, cx, cy, r, 1.25);
    if (!j.ball()) return out;

    // The rim as pixels: the last foreign and the first table pixel of every
    // agreeing ray, and the pixels beside them across the ray. The centre is
    // moved to where the ball's own pixels lie farthest inside the nearest
    // table pixel, and the cut runs midway between the two.
    struct Sample {
        int x, y;
        bool foreign;
    };
    Sample samples[4 * Rays];
    int n = 0;
    const double lo = (r - 0.8) * (r - 0.8), hi = (r + 0.8) * (r + 0.8);
    for (int k = 0; k < Rays; ++k) {
        const RayEnd& e = ends[k];
        if (!e.ends) continue;
        const double dx = e.ex - cx, dy = e.ey - cy;
        const double d2 = dx * dx + dy * dy;
        if (d2 < lo || d2 > hi) continue;
        samples[n++] = Sample{e.fx, e.fy, true};
        samples[n++] = Sample{e.tx, e.ty, false};
        // Across the ray, beside its end.
        const int sx = static_cast<int>(std::floor(-rt.dy[k] + 0.5)), sy = static_cast<int>(std::floor(rt.dx[k] + 0.5));
        for (int sgn : {1, -1}) {
            const int qx = e.tx + sgn * sx, qy = e.ty + sgn * sy;
            samples[n++] = Sample{qx, qy, foreign(qx, qy)};
        }
    }
    auto margin = [&](double x, double y, double& inner, double& outer) {
        inner = 0, outer = 1e300;
        for (int i = 0; i < n; ++i) {
            const double dx = samples[i].x - x, dy = samples[i].y - y;
            const double d2 = dx * dx + dy * dy;
            if (samples[i].foreign) inner = std::max(inner, d2);
            else outer = std::min(outer, d2);
        }
        inner = std::sqrt(inner), outer = std::sqrt(outer);
        return outer - inner;
    };
    double inner = 0, outer = 0;
    double m = margin(cx, cy, inner, outer);
    for (double step = 0.0; step > 0.015;) {
        bool moved = false;
        const double tries[4][2] = {{step, 0}, {-step, 0}, {0, step}, {0, -step}};
        for (const auto& t : tries) {
            double i2 = 0, o2 = 0;
            const double m2 = margin(cx + t[0], cy + t[1], i2, o2);
            if (m2 > m + 1e-9) {
                m = m2, cx += t[0], cy += t[1], inner = i2, outer = o2;
                moved = true;
                break;
            }
        }
        if (!moved) step /= 2;
    }
    out.cut = r + 0.35;
    out.x = cx, out.y = cy, out.radius = r, out.agreeing = j.agreeing;
    out.found = out.holds(px, py);
    return out;
}

}  // namespace velmora
