// Finding a ball from its outline when the chords through a pointed pixel are
// spoilt by what touches the ball: the game's aiming line, its ghost-ball
// ring, the cue stick or a neighbouring ball.
//
// Rays from the pointed pixel in many directions each end where the foreign
// run meets the table; those points lie on the ball's rim, except on the rays
// that run into something lying beside the ball (they end farther out, or not
// within reach). The circle of the ball's size that the most ends agree with,
// holding the pointed pixel, with no ray leaving the foreign region well
// inside it, few ending just beyond its rim (a shape that bulges there) and
// table on much of a ring just outside it, is the ball; a least-squares fit
// over the agreeing ends refines it. It is then told by a cut a third of a
// pixel outside the fitted rim. A caller re-runs its chord rules on the
// foreign pixels within the cut (the whole-table scan), or within the rim the
// ball alone shows, told direction by direction from the rows and columns
// that cross it clean (the locator, vision/locator.cpp), so the centre is the
// pixel those rules give for the ball alone, but where a mark covers the rim
// near a chord's end on every side (then it may be one beside it).
//
// Pure, no yields, no state: a few microseconds (bench/core_bench.cpp).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace velmora {

// Every pixel of a circle of radius `ring` about (cx, cy), drawn by the
// midpoint rule, handed to `visit` until it answers false; false then.
// The steps of the midpoint rule for a ring of radius `ring` about the
// origin: each (x, y) of the first octant, whose eight mirror images are the
// ring's pixels of that step; `step(x, y)` false stops the walk.
template <typename Step>
bool walkRingSteps(int ring, Step step) {
    int x = ring, y = 0, err = 1 - ring;
    while (x >= y) {
        if (!step(x, y)) return false;
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
    return true;
}

template <typename Visit>
bool walkRing(int cx, int cy, int ring, Visit visit) {
    return walkRingSteps(ring, [&](int x, int y) {
        const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto& q : pts)
            if (!visit(cx + q[0], cy + q[1])) return false;
        return true;
    });
}

// How many times walkRing visits a pixel of a ring of radius `ring` (eight a
// step, some pixels twice), without walking it.
inline int ringVisits(int ring) {
    int n = 0;
    walkRing(0, 0, ring, [&n](int, int) { return ++n > 0; });
    return n;
}

struct BallOutline {
    bool found = false;
    double x = 0, y = 0;  // the centre, window-relative
    double radius = 0;    // the fitted rim
    double cut = 0;       // the ball's own pixels lie within it
    int agreeing = 0;     // rays that end on the rim
    // The middle of the rays' ends, found or not (with `ending` of them): from
    // a pointed pixel near the rim, about halfway to the ball's centre.
    double endsX = 0, endsY = 0;
    int ending = 0;

    bool holds(int px, int py) const {
        const double dx = px - x, dy = py - y;
        return dx * dx + dy * dy <= cut * cut;
    }
};

// Two pictures read straight from their rows about one pixel: `b` and `r`
// point at it in each, `bw` and `rw` are their row lengths. A pixel is
// foreign where their colours differ.
struct PixelRows {
    const uint32_t* b;
    const uint32_t* r;
    ptrdiff_t bw, rw;
    static bool differ(const uint32_t* b, const uint32_t* r) { return ((*b ^ *r) & 0x00FFFFFFu) != 0; }
};

// A foreign test may offer rowsAt(x, y), the PixelRows about (x, y), where
// every pixel a walk from there asks about lies within both pictures; the
// walks then step through the rows, with the same answers.
template <class F, class = void>
struct HasPixelRows : std::false_type {};
template <class F>
struct HasPixelRows<F, std::void_t<decltype(std::declval<const F&>().rowsAt(0, 0))>> : std::true_type {};

namespace outline_detail {

constexpr int Rays = 32;
constexpr int MaxSteps = 96;

// Pixel offsets of every ray at steps 1..MaxSteps, rounded once. A ray near
// a diagonal rounds two steps to one pixel; each pixel is kept once (a pixel
// read again gives the same answer), with how many the first t steps reach.
// Each kept pixel lies within one pixel of the one before it (of the start,
// for the first): `move` is that step as (dy + 1) * 3 + (dx + 1).
struct RayTable {
    double dx[Rays], dy[Rays];
    int8_t ox[Rays][MaxSteps + 1], oy[Rays][MaxSteps + 1];
    uint8_t move[Rays][MaxSteps + 1];
    uint8_t upTo[Rays][MaxSteps + 1] = {};
    RayTable() {
        for (int k = 0; k < Rays; ++k) {
            const double a = 2.0 * 3.14159265358979323846 * k / Rays;
            dx[k] = std::cos(a);
            dy[k] = std::sin(a);
            int lx = 0, ly = 0, n = 0;
            for (int t = 1; t <= MaxSteps; ++t) {
                const auto x = static_cast<int8_t>(std::floor(t * dx[k] + 0.5));
                const auto y = static_cast<int8_t>(std::floor(t * dy[k] + 0.5));
                if (x != lx || y != ly) {
                    ox[k][n] = x, oy[k][n] = y;
                    move[k][n] = static_cast<uint8_t>((y - ly + 1) * 3 + (x - lx + 1));
                    ++n;
                }
                lx = x, ly = y;
                upTo[k][t] = static_cast<uint8_t>(n);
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
};

// Each ray from (px, py) ends between its last foreign and its first table
// pixel, within `steps`; a ray still foreign there does not end.
template <class Foreign>
void castRays(const Foreign& foreign, int px, int py, int steps, RayEnd (&ends)[Rays]) {
    const RayTable& rt = rayTable();
    steps = std::clamp(steps, 0, MaxSteps);
    if constexpr (HasPixelRows<Foreign>::value) {
        // The same pixels, read by stepping through both pictures' rows.
        const PixelRows at = foreign.rowsAt(px, py);
        ptrdiff_t mb[9], mr[9];
        for (int m = 0; m < 9; ++m) {
            mb[m] = (m / 3 - 1) * at.bw + (m % 3 - 1);
            mr[m] = (m / 3 - 1) * at.rw + (m % 3 - 1);
        }
        for (int k = 0; k < Rays; ++k) {
            ends[k] = RayEnd{};
            const uint32_t* b = at.b;
            const uint32_t* r = at.r;
            const uint8_t* move = rt.move[k];
            for (int n = 0, pixels = rt.upTo[k][steps]; n < pixels; ++n) {
                b += mb[move[n]];
                r += mr[move[n]];
                if (!PixelRows::differ(b, r)) {
                    RayEnd& e = ends[k];
                    const int x = px + rt.ox[k][n], y = py + rt.oy[k][n];
                    const int lx = n == 0 ? px : px + rt.ox[k][n - 1], ly = n == 0 ? py : py + rt.oy[k][n - 1];
                    e.ends = true;
                    e.ex = (lx + x) / 2.0;
                    e.ey = (ly + y) / 2.0;
                    break;
                }
            }
        }
        return;
    }
    for (int k = 0; k < Rays; ++k) {
        int lx = px, ly = py;
        ends[k] = RayEnd{};
        for (int n = 0, pixels = rt.upTo[k][steps]; n < pixels; ++n) {
            const int x = px + rt.ox[k][n], y = py + rt.oy[k][n];
            if (!foreign(x, y)) {
                RayEnd& e = ends[k];
                e.ends = true;
                e.ex = (lx + x) / 2.0;
                e.ey = (ly + y) / 2.0;
                break;
            }
            lx = x, ly = y;
        }
    }
}

// The ends of the rays that end, in ray order.
struct Ends {
    int n = 0;
    double x[Rays], y[Rays];
    explicit Ends(const RayEnd (&ends)[Rays]) {
        for (const RayEnd& e : ends)
            if (e.ends) x[n] = e.ex, y[n] = e.ey, ++n;
    }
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
inline Judged judge(const Ends& ends, double cx, double cy, double rho, double slack) {
    Judged j;
    const double lo = (rho - slack) * (rho - slack), hi = (rho + slack) * (rho + slack);
    const double in = (rho - 2.0) * (rho - 2.0);
    const double bulge = (rho + 4.0) * (rho + 4.0);
    unsigned seen = 0;
    for (int i = 0; i < ends.n; ++i) {
        const double dx = ends.x[i] - cx, dy = ends.y[i] - cy;
        const double d2 = dx * dx + dy * dy;
        if (d2 < in) {
            ++j.inside;
            return j;  // no ball of this circle
        } else if (d2 > hi) {
            // Past eight bulging ends the circle is no ball's either.
            if (d2 <= bulge && ++j.bulging > 8) return j;
        } else if (d2 >= lo) {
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
inline void refine(const Ends& ends, double& cx, double& cy, double& rho, double slack, bool free) {
    for (int it = 0; it < 5; ++it) {
        const double lo = (rho - slack) * (rho - slack), hi = (rho + slack) * (rho + slack);
        int n = 0;
        // The sums in locals, so they stay in registers through the loop.
        double a00 = 0, a01 = 0, a02 = 0, a11 = 0, a12 = 0, a22 = 0, b0 = 0, b1 = 0, b2 = 0;
        for (int i = 0; i < ends.n; ++i) {
            const double dx = ends.x[i] - cx, dy = ends.y[i] - cy;
            const double d2 = dx * dx + dy * dy;
            if (d2 < lo || d2 > hi || d2 <= 0) continue;
            const double d = std::sqrt(d2);
            // d(residual)/d(cx, cy, rho): (g0, g1, -1). The normal matrix is
            // symmetric and its products with -1 are negations, so only six
            // sums are taken, each with the value the full product would add.
            const double g0 = -dx / d, g1 = -dy / d;
            const double res = d - rho;
            a00 += g0 * g0;
            a01 += g0 * g1;
            a02 -= g0;
            a11 += g1 * g1;
            a12 -= g1;
            a22 += 1.0;
            b0 -= g0 * res;
            b1 -= g1 * res;
            b2 += res;
            ++n;
        }
        if (n < 3) return;
        double a[3][3] = {{a00, a01, a02}, {a01, a11, a12}, {a02, a12, a22}}, b[3] = {b0, b1, b2};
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

// markAt's answer from the rays already cast from (px, py) (markAt below
// writes the same test out).
inline bool markFromRays(const RayEnd (&ends)[Rays], int px, int py, double rimRadius) {
    bool longRay = false;
    double narrowest = 1e300;
    for (int k = 0; k < Rays; ++k) longRay = longRay || !ends[k].ends;
    for (int k = 0; k < Rays / 2; ++k) {
        const RayEnd& a = ends[k];
        const RayEnd& b = ends[k + Rays / 2];
        if (!a.ends || !b.ends) continue;
        const double chord = std::hypot(a.ex - px, a.ey - py) + std::hypot(b.ex - px, b.ey - py);
        narrowest = std::min(narrowest, chord);
    }
    return narrowest < 0.45 * rimRadius || (longRay && narrowest < 1.2 * rimRadius);
}

}  // namespace outline_detail

// The ball holding the pointed pixel (hx, hy), of rim radius about `rimRadius`
// (between `low` and `high`), from `foreign(x, y)`, by the rays from (px, py):
// the pointed pixel itself (findBallOutline below), or a pixel deeper in the
// ball. `reach` bounds every ray. Given the outline of the ball found before
// (`prior`), the fit starts from its centre, with no search for a circle, and
// is judged as a found one is.
template <class Foreign>
BallOutline findBallOutlineFrom(const Foreign& foreign, int px, int py, int hx, int hy, double rimRadius, double low,
                                double high, int reach, const BallOutline* prior = nullptr) {
    using namespace outline_detail;
    BallOutline out;
    if (!(rimRadius >= 2.0) || !foreign(px, py)) return out;
    const int steps = std::min(reach, MaxSteps);

    RayEnd ends[Rays];
    castRays(foreign, px, py, steps, ends);

    // Candidate centres: the two circles of the rim radius through the ends of
    // two rays a quarter and three eighths of a turn apart (a third, in a
    // second pass).
    const double rho = rimRadius;
    const double holdReach = (rho + 0.75) * (rho + 0.75);
    struct Candidate {  // trivial, so the array below is left unset until filled
        double x, y;
        int agreeing;
    };
    std::array<Candidate, 4 * Rays> cands;
    int count = 0;
    int best = -1;
    const Ends ended(ends);
    const int ending = ended.n;
    if (ending > 0) {
        double sx = 0, sy = 0;
        for (int i = 0; i < ending; ++i) sx += ended.x[i], sy += ended.y[i];
        out.endsX = sx / ending, out.endsY = sy / ending, out.ending = ending;
    }
    // Rays taken in an order that spreads them round the turn, so that a
    // well-agreed circle comes early; one that most ray ends agree with ends
    // the search.
    bool settled = false;
    // A second pass, when the first finds no circle, pairs rays a third of a
    // turn apart (a ball in a full rack shows its rim only between its six
    // neighbours, a sixth of a turn apart).
    const int passSteps[2][2] = {{Rays / 4, 3 * Rays / 8}, {Rays / 3, Rays / 3 + 1}};
    if (prior != nullptr) {
        cands[0] = Candidate{prior->x, prior->y, 0};
        best = 0;
        count = 1;
    }
    for (int pass = 0; pass < 2 && best < 0; ++pass)
    for (int o = 0; o < Rays && !settled; ++o) {
        const int i = (o * 13) % Rays;
        if (!ends[i].ends) continue;
        for (int step : passSteps[pass]) {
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
                const Judged j = judge(ended, cx, cy, rho, 1.25);
                if (!j.ball()) continue;
                cands[static_cast<size_t>(count)] = Candidate{cx, cy, j.agreeing};
                if (best < 0 || j.agreeing > cands[static_cast<size_t>(best)].agreeing) best = count;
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
        if (k.agreeing * 5 < top.agreeing * 3) continue;
        const double dx = k.x - px, dy = k.y - py;
        const double d2 = dx * dx + dy * dy;
        if (d2 < pickDist) pickDist = d2, pick = c;
    }
    double cx = cands[static_cast<size_t>(pick)].x, cy = cands[static_cast<size_t>(pick)].y, r = rho;
    auto refineHeld = [&] {
        cx = cands[static_cast<size_t>(pick)].x, cy = cands[static_cast<size_t>(pick)].y, r = rho;
        refine(ended, cx, cy, r, 1.5, false);
        refine(ended, cx, cy, r, 0.8, false);
    };
    refine(ended, cx, cy, r, 1.5, true);
    refine(ended, cx, cy, r, 0.8, true);
    const bool heldAlready = !(r >= low - 1.5 && r <= high + 1.0);
    if (heldAlready) refineHeld();
    Judged j = judge(ended, cx, cy, r, 1.25);
    // Ray ends on a mark lying just beyond the rim (a ghost ring over it, its
    // cloth hole a pixel out) can draw a free fit off the ball, so that it is
    // judged none; the fit with the rim held at the ball's size is then tried,
    // but not from a pixel of a mark (markAt below): held to a ball's size, a
    // circle fits the cue stick where it is about as wide as a ball.
    if (!j.ball() && !heldAlready && !markFromRays(ends, px, py, rho)) {
        refineHeld();
        j = judge(ended, cx, cy, r, 1.25);
    }
    if (!j.ball()) return out;
    // The ball holds the pointed pixel within its cut (below), or it is none;
    // so the rings below lie within 2 r + 3 of the pointed pixel.
    if (!((hx - cx) * (hx - cx) + (hy - cy) * (hy - cy) <= (r + 0.35) * (r + 0.35))) return out;

    // Table on much of a ring two pixels outside the rim, or on some of a ring
    // a pixel outside it in six eighths of the turn or more (a ball inside a
    // full rack, six others round it, shows cloth only in the specks between
    // them): a ball with others touching it, not a piece of something larger
    // (a bigger disc, the cue's butt), whose cloth lies on one side.
    {
        const int rx = static_cast<int>(std::lround(cx)), ry = static_cast<int>(std::lround(cy));
        auto spread = [](unsigned bits) {
            int n = 0;
            for (; bits != 0; bits &= bits - 1) ++n;
            return n;
        };
        // The walk stops once the ring's table pixels suffice: `all`, the
        // pixels it visits, is known from the ring's size.
        auto enoughTable = [&](double beyond, bool spreadOut) {
            const int ring = static_cast<int>(std::lround(r + beyond));
            const int all = ringVisits(ring);
            int table = 0;
            unsigned eighths = 0;
            return !walkRing(rx, ry, ring, [&](int qx, int qy) {
                if (foreign(qx, qy)) return true;
                ++table;
                if (!spreadOut) return table * 5 < all * 2;
                const int dx = qx - rx, dy = qy - ry;
                eighths |= 1u << ((dy < 0 ? 4u : 0u) | (dx < 0 ? 2u : 0u) | (std::abs(dx) < std::abs(dy) ? 1u : 0u));
                return !(table * 8 >= all && spread(eighths) >= 6);
            });
        };
        if (!enoughTable(2.0, false) && !enoughTable(1.0, true)) return out;
    }
    // The ball's own pixels lie within a third of a pixel of the fitted rim
    // (ray ends fall half a pixel either side of it), what touches it farther out.
    out.cut = r + 0.35;
    out.x = cx, out.y = cy, out.radius = r, out.agreeing = j.agreeing;
    out.found = out.holds(hx, hy);
    return out;
}

// The ball holding the pointed pixel (px, py), by the rays from it.
template <class Foreign>
BallOutline findBallOutline(const Foreign& foreign, int px, int py, double rimRadius, double low, double high,
                            int reach) {
    return findBallOutlineFrom(foreign, px, py, px, py, rimRadius, low, high, reach);
}

// Whether the foreign shape at the pointed pixel (px, py) is one of the game's
// marks rather than a ball of rim radius `rimRadius`: thin (the aiming line,
// the ghost-ball ring: some chord across it through the pixel, from the rays'
// ends, under 0.45 of the radius), or narrow and long (the cue stick, a line:
// a chord under 1.2 radii and a ray that leaves no foreign run within `reach`).
// A ball holds no such pixel but within a pixel or two of its rim; a blob at
// least a ball's half-width across that ends within reach is none either.
// Towards its butt the stick is about as wide as a ball, and a chord across
// it may pass 1.2 radii: there a chord under 1.6 radii and a ray that runs on
// for twice the reach (no ball, nor a ball with another touching it, is so
// long) tell the stick.
template <class Foreign>
bool markAt(const Foreign& foreign, int px, int py, double rimRadius, int reach) {
    using namespace outline_detail;
    if (!(rimRadius >= 2.0) || !foreign(px, py)) return false;
    RayEnd ends[Rays];
    castRays(foreign, px, py, std::min(reach, MaxSteps), ends);
    // The test of markFromRays, written out here: through it, the compiler
    // lays out the locator's common path differently, a little dearer.
    bool longRay = false;
    double narrowest = 1e300;
    for (int k = 0; k < Rays; ++k) longRay = longRay || !ends[k].ends;
    for (int k = 0; k < Rays / 2; ++k) {
        const RayEnd& a = ends[k];
        const RayEnd& b = ends[k + Rays / 2];
        if (!a.ends || !b.ends) continue;
        const double chord = std::hypot(a.ex - px, a.ey - py) + std::hypot(b.ex - px, b.ey - py);
        narrowest = std::min(narrowest, chord);
    }
    if (narrowest < 0.45 * rimRadius || (longRay && narrowest < 1.2 * rimRadius)) return true;
    if (!longRay || !(narrowest < 1.6 * rimRadius)) return false;
    castRays(foreign, px, py, 2 * reach, ends);
    for (const RayEnd& e : ends)
        if (!e.ends) return true;
    return false;
}

}  // namespace velmora
