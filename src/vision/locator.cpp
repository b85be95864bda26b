// The ball locator's core: edge scans, chord midpoints, the radius measurement
// and the size check, on a captured box and the empty-table picture.
#include "vision/locator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "vision/ball_outline.h"
#include "vision/chords.h"

namespace velmora {

namespace {

constexpr double RadiusStep = 0.1;

// The capture box and the reference, compared in the window's frame.
struct Comparison {
    const Image& box;
    int ox, oy;
    const Image& reference;

    // A position outside the box reads as off-picture, as outside the window.
    bool matches(int wx, int wy) const { return box.pixelAt(wx - ox, wy - oy) == reference.pixelAt(wx, wy); }

    bool matchesFractional(float wx, int wy) const {
        // Pixel i covers [i - 0.5, i + 0.5): its centre is at coordinate i,
        // which is where a drawn disc is sampled.
        const double nearest = std::floor(static_cast<double>(wx) + 0.5);
        if (!(nearest > -1e9 && nearest < 1e9)) return true;  // far outside both (or NaN): off-picture twice
        const int x = static_cast<int>(nearest);
        return matches(x, wy);
    }
};

// The ball's own pixels, told from what touches it by the rim the ball alone
// shows. Where the rows and the columns through the ball cross its rim clean
// (two foreign pixels inward, two of table outward, near the fitted rim), the
// last foreign pixel of each crossing lies inside the rim and the first table
// pixel outside it, so the crossings of a direction bound the rim's distance
// from the fitted centre there. Where the crossings of all the directions
// agree on one rim, a foreign pixel counts as the ball's when it lies no
// farther than midway between their bounds. Else, in each of 32 parts of the
// turn, the bounds come from the crossings of the seven parts about it: an
// error of the fitted centre shifts the distances of nearby directions alike,
// so the bounds stay true where the centre is a little off, and a mark
// touching the rim takes a pixel beside it only where the ball alone would
// have one at the same distance in that direction.
// Each part's crossings are sought only when a chord scan first asks about a
// pixel there (mostly near the chords' ends), and kept; the lines that cross
// the rim in that part are found from the rim's span of rows and columns
// there, so no other part's lines are looked at.
template <class Foreign>
struct BallPixels {
    const Foreign& foreign;
    const BallOutline& ball;
    static constexpr int Parts = 32;
    static constexpr int Window = 3;  // a part's bounds: the crossings of the seven parts about it
    double inner2 = 0, outer2 = 0;  // always the ball's, never
    double nearest2 = 0, farthest2 = 0;  // a crossing's last foreign pixel lies between them
    double r = 0;
    int y0 = 0, y1 = 0, x0 = 0, x1 = 0;  // the rows and the columns through the ball
    // A line through the ball and where it meets the fitted rim.
    struct Line {
        int x, y, sx, sy;
    };
    mutable double lo[Parts], hi[Parts];  // squared bounds of each part's own crossings
    mutable bool sought[Parts] = {};
    mutable signed char windowAgrees[Parts] = {};  // 0 unknown, 1 agrees (midway in windowMidOf), -1 not
    mutable double windowMidOf[Parts];
    mutable signed char allAgree = 0;  // as windowAgrees, for all the parts together (allMid)
    mutable double allMidOf = 0;
    mutable double limit2[Parts];  // squared distance limits, once known
    mutable bool known[Parts] = {};
    // Whether every foreign pixel within the outline's cut counts, alike in
    // every direction, in place of the bounds (see chordsWithin).
    bool withinCut = false;

    static int partOf(double dx, double dy) {
        const double ax = std::fabs(dx), ay = std::fabs(dy);
        const bool steep = ax < ay;
        const double major = steep ? ay : ax, minor = steep ? ax : ay;
        // The quarter of the eighth, counted from the axis: tan 11.25°, 22.5°, 33.75°.
        const int q = minor > 0.41421356237 * major ? (minor > 0.66817863792 * major ? 3 : 2)
                                                    : (minor > 0.19891236738 * major ? 1 : 0);
        // The part by (dy<0, dx<0, steep) and that quarter: the eighths in turn
        // order, each quarter counted from its eighth's start.
        static constexpr int8_t Part[8][4] = {{0, 1, 2, 3},     {7, 6, 5, 4},     {15, 14, 13, 12}, {8, 9, 10, 11},
                                              {31, 30, 29, 28}, {24, 25, 26, 27}, {16, 17, 18, 19}, {23, 22, 21, 20}};
        return Part[(dy < 0 ? 4 : 0) | (dx < 0 ? 2 : 0) | (steep ? 1 : 0)][q];
    }

    // floor(v + 0.5), ceil and floor, without the library's general rounding,
    // for values within a pixel or two of the ball's rows and columns (whose
    // bounds the constructor takes as ints, so these are ints too).
    static int nearestUp(double v) { return floorOf(v + 0.5); }
    static int ceilOf(double v) {
        const int i = static_cast<int>(v);  // toward zero
        return i + (static_cast<double>(i) < v ? 1 : 0);
    }
    static int floorOf(double v) {
        const int i = static_cast<int>(v);
        return i - (static_cast<double>(i) > v ? 1 : 0);
    }

    BallPixels(const Foreign& f, const BallOutline& b) : foreign(f), ball(b), r(b.radius) {
        y0 = static_cast<int>(std::ceil(ball.y - r + 0.5)), y1 = static_cast<int>(std::floor(ball.y + r - 0.5));
        x0 = static_cast<int>(std::ceil(ball.x - r + 0.5)), x1 = static_cast<int>(std::floor(ball.x + r - 0.5));
        inner2 = (r - 2.0) * (r - 2.0);
        outer2 = (r + 2.0) * (r + 2.0);
        nearest2 = (r - 1.0) * (r - 1.0);
        farthest2 = (r + 0.75) * (r + 0.75);
    }

    double dist2(int x, int y) const {
        const double dx = x - ball.x, dy = y - ball.y;
        return dx * dx + dy * dy;
    }

    // The sine of each part's first direction, j / 32 of the turn, for j in
    // 0 .. 40 (a part's cosines are the sines a quarter on).
    static double partSine(int j) {
        static const auto table = [] {
            std::array<double, Parts + Parts / 4 + 1> t{};
            for (size_t i = 0; i < t.size(); ++i)
                t[i] = std::sin(2.0 * 3.14159265358979323846 * static_cast<double>(i % Parts) / Parts);
            return t;
        }();
        return table[static_cast<size_t>(j)];
    }

    // Calls take(line) for every line whose crossing of the fitted rim lies in
    // part k: the row crossings right of the centre (k in 24..31, 0..7) or left
    // of it (8..23), the column crossings below it (0..15) or above it
    // (16..31). A crossing at offset v along its side's axis lies in part k
    // where v lies between r times the sine (rows) or the cosine (columns) of
    // the part's two directions; within a hair of a bound the part is told by
    // partOf at the crossing itself.
    template <class Take>
    void linesOf(int k, const Take& take) const {
        constexpr double Hair = 1e-6;
        // Offset span [a, b] of the part along an axis through the centre,
        // given the bounds' values at its two directions.
        auto each = [&](double u, double v, int first, int last, double centre, auto&& at) {
            const double a = std::min(u, v) * r, b = std::max(u, v) * r;
            const int from = std::max(first, ceilOf(centre + a - Hair));
            const int to = std::min(last, floorOf(centre + b + Hair));
            for (int i = from; i <= to; ++i) {
                const double off = i - centre;
                at(i, off > a + Hair && off < b - Hair);
            }
        };
        const double s0 = partSine(k), s1 = partSine(k + 1);
        const double c0 = partSine(k + Parts / 4), c1 = partSine(k + 1 + Parts / 4);
        const bool right = k >= 24 || k < 8, below = k < 16;
        each(s0, s1, y0, y1, ball.y, [&](int y, bool sure) {
            const double w = std::sqrt(std::max(0.0, r * r - (y - ball.y) * (y - ball.y)));
            const double px = right ? ball.x + w : ball.x - w;
            if (sure || partOf(px - ball.x, y - ball.y) == k) take(Line{nearestUp(px), y, right ? 1 : -1, 0});
        });
        each(c0, c1, x0, x1, ball.x, [&](int x, bool sure) {
            const double h = std::sqrt(std::max(0.0, r * r - (x - ball.x) * (x - ball.x)));
            const double py = below ? ball.y + h : ball.y - h;
            if (sure || partOf(x - ball.x, py - ball.y) == k) take(Line{x, nearestUp(py), 0, below ? 1 : -1});
        });
    }

    // The bounds of part k's own crossings. Out of line: inlined in each of
    // its callers, it grows the file's code past what the compiler inlines
    // elsewhere, and the common locate is laid out dearer.
    [[gnu::noinline]] void seek(int k) const {
        sought[k] = true;
        lo[k] = -1.0, hi[k] = 1e300;
        linesOf(k, [&](const Line& l) {
            if constexpr (HasPixelRows<Foreign>::value) {
                // Along the line through both pictures' rows.
                const PixelRows at = foreign.rowsAt(l.x, l.y);
                const ptrdiff_t sb = l.sy * at.bw + l.sx, sr = l.sy * at.rw + l.sx;
                cross(k, l, [&](int t) { return PixelRows::differ(at.b + t * sb, at.r + t * sr); });
            } else {
                cross(k, l, [&](int t) { return foreign(l.x + t * l.sx, l.y + t * l.sy); });
            }
        });
    }

    // One line's crossing, `along(t)` telling whether its pixel t steps from
    // the line's own is foreign, narrowing part k's bounds when it is clean.
    template <class Along>
    void cross(int k, const Line& l, const Along& along) const {
        const int x = l.x, y = l.y, sx = l.sx, sy = l.sy;
        // The crossing's pixels along the line are read once: the walk
        // knows some of those the clean test asks about.
        int t = 0;
        bool beyond = false, inward1 = true, inward2 = true;  // at ix + 2, ix - 1, ix - 2 (s)
        bool beyondKnown = false, inward1Known = false, inward2Known = false;
        if (along(0)) {
            while (t < 3 && along(t + 1)) ++t;
            if (t == 3) return;  // no table near the rim: touched there
            inward1Known = t >= 1;  // the run from the line's pixel to ix is foreign
            inward2Known = t >= 2;
        } else {
            while (t > -3 && !along(t - 1)) --t;
            if (t == -3) return;
            beyondKnown = t <= -1;  // ix + 2 lies in the table run walked
            --t;
        }
        const int ix = x + t * sx, iy = y + t * sy;  // the last foreign pixel
        const double din = dist2(ix, iy);
        if (din < nearest2 || din > farthest2) return;
        if (!beyondKnown) beyond = along(t + 2);
        if (beyond) return;
        if (!inward1Known) inward1 = along(t - 1);
        if (!inward1) return;
        if (!inward2Known) inward2 = along(t - 2);
        if (!inward2) return;  // not clean
        const double dout = dist2(ix + sx, iy + sy);
        lo[k] = std::max(lo[k], din);
        hi[k] = std::min(hi[k], dout);
    }

    // Midway between the bounds of the window about part k, when they agree.
    bool windowMid(int k, double& mid) const {
        if (windowAgrees[k] != 0) {
            mid = windowMidOf[k];
            return windowAgrees[k] > 0;
        }
        const bool agrees = windowMidFound(k, windowMidOf[k]);
        windowAgrees[k] = agrees ? 1 : -1;
        mid = windowMidOf[k];
        return agrees;
    }
    bool windowMidFound(int k, double& mid) const {
        mid = 0;
        double l = -1.0, h = 1e300;
        for (int w = -Window; w <= Window; ++w) {
            const int a = (k + w + Parts) % Parts;
            if (!sought[a]) seek(a);
            l = std::max(l, lo[a]);
            h = std::min(h, hi[a]);
            if (l >= h) return false;  // more parts only narrow the bounds: they disagree
        }
        if (!(l >= 0 && l < h && h < 1e300)) return false;
        mid = (std::sqrt(l) + std::sqrt(h)) / 2;
        return true;
    }

    // Midway between the bounds of all the parts together, when they agree.
    // Then one rim about the fitted centre lies between every clean
    // crossing's last foreign pixel and its first table pixel all round, and
    // those bounds are never wider than a window's, whose midway can take in
    // a pixel of a mark at a distance the ball alone reaches in no direction.
    bool allMid(double& mid) const {
        if (allAgree != 0) {
            mid = allMidOf;
            return allAgree > 0;
        }
        double l = -1.0, h = 1e300;
        for (int a = 0; a < Parts && l < h; ++a) {
            if (!sought[a]) seek(a);
            l = std::max(l, lo[a]);
            h = std::min(h, hi[a]);
        }
        const bool agrees = l >= 0 && l < h && h < 1e300;
        allAgree = agrees ? 1 : -1;
        allMidOf = agrees ? (std::sqrt(l) + std::sqrt(h)) / 2 : 0;
        mid = allMidOf;
        return agrees;
    }

    // Where all the parts' bounds do not agree (the fitted centre is a
    // little off, or a mark's crossing is taken for the rim's), the window's
    // of part k do; where those disagree too or are missing, the nearest
    // part whose window agrees speaks for it; with none, the cut.
    double limitOf(int k) const {
        double best = ball.cut;
        if (allMid(best)) return best * best;
        for (int n = 0; n <= Parts / 2; ++n) {
            double m = 0;
            if (windowMid((k + n) % Parts, m) || windowMid((k - n + Parts) % Parts, m)) {
                best = m;
                break;
            }
        }
        return best * best;
    }

    bool holds(int x, int y) const {
        if (withinCut) return ball.holds(x, y);
        const double dx = x - ball.x, dy = y - ball.y, d2 = dx * dx + dy * dy;
        if (d2 <= inner2) return true;
        if (d2 > outer2) return false;
        const int k = partOf(dx, dy);
        if (!known[k]) {
            // The bounds are found once; the answers stay those of one ball.
            limit2[k] = limitOf(k);
            known[k] = true;
        }
        return d2 <= limit2[k];
    }
    // A table pixel matches whatever the bounds say: they are sought only for foreign ones.
    bool matches(int wx, int wy) const { return !foreign(wx, wy) || !holds(wx, wy); }
    bool matchesFractional(float wx, int wy) const {
        const double nearest = std::floor(static_cast<double>(wx) + 0.5);
        if (!(nearest > -1e9 && nearest < 1e9)) return true;
        return matches(static_cast<int>(nearest), wy);
    }
};

bool sameBits(float a, float b) {
    uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Whether the size check applies, asked once per locate, when first needed.
struct BandQuestion {
    const LocateInput& in;
    int answer = -1;
    bool applies() {
        if (answer < 0) answer = in.bandApplies && in.bandApplies() ? 1 : 0;
        return answer == 1;
    }
};

// The chord rules: the two chords, the centre, the radius measured in `r`
// along the centre's row and the size check. `measured` gets the radius the
// measurement ended on.
template <class Cmp>
LocateResult chordLocate(const LocateInput& in, const Cmp& cmp, bool yields, float& r, BandQuestion& band,
                         float& measured) {
    LocateResult result;
    result.radius = r;
    const int x = in.start.x;
    const int y = in.start.y;
    if (cmp.matches(x, y)) return result;  // OnTable

    const int d0 = static_cast<int16_t>(std::floor(in.kindRadius));
    result.outcome = LocateOutcome::NoEdge;
    const chords::Centre c = chords::twoChords([&cmp](int px, int py) { return !cmp.matches(px, py); }, x, y, d0,
                                               in.outwardCeiling, LocateInwardFloor, [&] {
                                                   if (yields && in.yield) in.yield();
                                               });
    if (!c.found) return result;
    const int cx = c.x, cy = c.y;
    result.centre = Point{cx, cy};

    // Radius along row cy, right of cx, in the caller's working variable.
    auto matchesAt = [&](float radius) {
        const auto wx = static_cast<float>(static_cast<double>(radius) + cx);
        return cmp.matchesFractional(wx, cy);
    };
    auto limit = [&]() {
        result.outcome = LocateOutcome::RadiusLimit;
        result.radius = r;
        return result;
    };
    r = static_cast<float>(d0);
    if (!matchesAt(r)) {
        // Outward: the first matching value beyond the right edge.
        r = stepRadius(r, RadiusStep);
        for (;;) {
            if (matchesAt(r)) break;
            r = stepRadius(r, RadiusStep);
            if (r > in.radiusCeiling) return limit();
            if (yields && in.yield) in.yield();
        }
    } else {
        // Inward: one step outside the first foreign value.
        for (;;) {
            if (!matchesAt(r)) {
                r = stepRadius(r, RadiusStep);
                break;
            }
            r = stepRadius(r, -RadiusStep);
            if (r <= 0.0f) return limit();
            if (yields && in.yield) in.yield();
        }
    }
    measured = r;

    if (band.applies() && !(r >= in.band.low && r <= in.band.high)) {
        result.outcome = LocateOutcome::OutOfBand;
        result.radius = r;
        return result;
    }
    r = in.kindRadius;
    result.outcome = LocateOutcome::Found;
    result.found = true;
    result.radius = r;
    return result;
}

// Whether both pictures hold every pixel within `half` of (cx, cy) (a
// square), so that their rows can be read straight.
bool holdsSquare(const Comparison& cmp, int cx, int cy, int half) {
    const int bx = cx - cmp.ox, by = cy - cmp.oy;
    return half >= 0 && bx - half >= 0 && by - half >= 0 && bx + half < cmp.box.width && by + half < cmp.box.height &&
           cx - half >= 0 && cy - half >= 0 && cx + half < cmp.reference.width && cy + half < cmp.reference.height;
}

// Whether every pixel of a ring about (cx, cy) (vision/ball_outline.h's
// walkRing) matches the reference. Where the ring lies inside both pictures
// their pixels are compared straight from the rows, the eight pixels of each
// step of the midpoint rule at offsets from the rows' products taken once,
// else through the bounds-checked reads: the same answer either way.
bool ringIsTable(const Comparison& cmp, int cx, int cy, int ring) {
    if (!holdsSquare(cmp, cx, cy, ring))
        return walkRing(cx, cy, ring, [&](int px, int py) { return cmp.matches(px, py); });
    const uint32_t* b = cmp.box.row(cy - cmp.oy) + (cx - cmp.ox);
    const uint32_t* r = cmp.reference.row(cy) + cx;
    const ptrdiff_t bw = cmp.box.width, rw = cmp.reference.width;
    auto diff = [&](ptrdiff_t ob, ptrdiff_t orr) { return b[ob] ^ r[orr]; };
    return walkRingSteps(ring, [&](int x, int y) {
        const ptrdiff_t xb = x * bw, yb = y * bw, xr = x * rw, yr = y * rw;
        // (x, y), (y, x), (-y, x), (-x, y), (-x, -y), (-y, -x), (y, -x), (x, -y), told at once
        const uint32_t any = diff(yb + x, yr + x) | diff(xb + y, xr + y) | diff(xb - y, xr - y) | diff(yb - x, yr - x) |
                             diff(-yb - x, -yr - x) | diff(-xb - y, -xr - y) | diff(-xb + y, -xr + y) |
                             diff(-yb + x, -yr + x);
        return (any & 0x00FFFFFFu) == 0;
    });
}

// How sure a found centre is to be that of one lone ball.
enum class Sureness {
    Lone,     // the chords from the centre are a ball's and nothing lies just outside its rim
    Crowded,  // a ball's chords, with something foreign just outside the rim
    NotBall,  // the chords from the centre are not a ball's: a line, a ring, the cue stick
};

// The four scans from the centre each end about a radius away, the two sides
// of each chord alike and the two chords of one length; and a ring two pixels
// outside the measured rim is table all round. A lone ball is never NotBall,
// and when it is Crowded (its rim a pixel beyond the ring's reach of an
// offset centre) its second look gives the chords' own result back.
Sureness howSure(const LocateInput& in, const Comparison& cmp, Point c, float measured) {
    const int d0 = static_cast<int16_t>(std::floor(in.kindRadius));
    const double low = std::min<double>(in.band.low, in.kindRadius);
    const double high = std::max<double>(in.band.high, in.kindRadius);
    // Thinner than a ball somewhere: no ball's chords. Longer: something may
    // touch the ball there.
    if (!(measured >= low - 1.0)) return Sureness::NotBall;
    if (!(measured <= high + 1.0)) return Sureness::Crowded;
    const int shortest = static_cast<int>(std::floor(low)) - 1;
    const int longest = static_cast<int>(std::ceil(high)) + 3;
    // The whole ring, every pixel of it (a circle drawn by the midpoint rule),
    // two pixels outside the measured rim; a radius measured short of the band
    // is taken at its upper bound, as the centre may lie a pixel off the ball's.
    const int ring = static_cast<int>(std::ceil((measured < low ? high : measured) + 2.0));
    // The scans read the rows straight where both pictures hold them.
    const bool rows = holdsSquare(cmp, c.x, c.y, std::max(longest, ring));
    int e[4];
    const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    bool crowded = false;
    for (int i = 0; i < 4; ++i) {
        const int dx = dirs[i][0], dy = dirs[i][1];
        if (rows) {
            const uint32_t* b = cmp.box.row(c.y - cmp.oy) + (c.x - cmp.ox);
            const uint32_t* r = cmp.reference.row(c.y) + c.x;
            const ptrdiff_t sb = dy * static_cast<ptrdiff_t>(cmp.box.width) + dx;
            const ptrdiff_t sr = dy * static_cast<ptrdiff_t>(cmp.reference.width) + dx;
            e[i] = chords::scanEdge([&](int d) { return PixelRows::differ(b + d * sb, r + d * sr); }, d0, longest,
                                    LocateInwardFloor, [] {});
        } else {
            e[i] = chords::scanEdge([&](int d) { return !cmp.matches(c.x + d * dx, c.y + d * dy); }, d0, longest,
                                    LocateInwardFloor, [] {});
        }
        if (e[i] != 0 && e[i] < shortest) return Sureness::NotBall;
        crowded = crowded || e[i] == 0 || e[i] > longest;
    }
    if (crowded || std::abs(e[0] - e[1]) > 2 || std::abs(e[2] - e[3]) > 2 ||
        std::abs((e[0] + e[1]) - (e[2] + e[3])) > 2)
        return Sureness::Crowded;
    return ringIsTable(cmp, c.x, c.y, ring) ? Sureness::Lone : Sureness::Crowded;
}

// The same foreign test under a type of its own, so that the outline from
// deeper in the ball is sought by a copy of the search of its own, and the
// common search from the start keeps the one caller it is compiled for.
template <class Foreign>
struct Deeper {
    const Foreign& f;
    bool operator()(int x, int y) const { return f(x, y); }
    template <class F = Foreign, class = std::enable_if_t<HasPixelRows<F>::value>>
    PixelRows rowsAt(int x, int y) const {
        return f.rowsAt(x, y);
    }
};

// The outline sought by the rays from (qx, qy), a pixel deeper in the ball
// than the start, for the start: searched for, or fitted anew from the
// outline `prior` found before. Those rays are shortened by the shift, so
// they reach no farther from the start, along either axis, than the start's
// own, and the search takes the ball for none unless it holds the start
// before it looks at the rings round it; so it reads only what the search
// from the start may read. None where (qx, qy) is the start itself or
// matches the table.
template <class Foreign>
BallOutline outlineFromWithin(const LocateInput& in, const Foreign& foreign, int qx, int qy, double low,
                              double high, int reach, const BallOutline* prior = nullptr) {
    const double shift = std::hypot(qx - in.start.x, qy - in.start.y);
    const int innerReach = reach - static_cast<int>(std::ceil(shift));
    if (!(shift >= 1.0 && innerReach > 0 && foreign(qx, qy))) return BallOutline{};
    return findBallOutlineFrom(Deeper<Foreign>{foreign}, qx, qy, in.start.x, in.start.y, in.kindRadius, low, high,
                               innerReach, prior);
}

// From a pixel within a pixel or two of the rim, half the rays leave the
// ball right beside it and run on into whatever touches the rim there (a ghost
// ring over it, a neighbour), and their ends can spoil every circle. The
// middle of the ray ends (`first`, the outline from the start that was not
// found) lies about halfway to the ball's centre; the rays from there cross
// the rim all round, as from a pointer in the ball's middle. The ball they
// find stands for the pointed pixel's only where it holds that pixel within
// two pixels of its rim, and not from a pixel of a mark alone (thin, or
// narrow and long within the reach: outline_detail::markFromRays); else
// `first` is given back.
template <class Foreign>
[[gnu::noinline]] BallOutline outlineFromDeeper(const LocateInput& in, const Foreign& foreign,
                              const BallOutline& first, double low, double high, int reach) {
    constexpr double NearRim = 2.0;
    const int qx = static_cast<int>(std::lround(first.endsX));
    const int qy = static_cast<int>(std::lround(first.endsY));
    if (!(std::hypot(qx - in.start.x, qy - in.start.y) >= 1.0 && foreign(qx, qy))) return first;
    outline_detail::RayEnd ends[outline_detail::Rays];
    outline_detail::castRays(foreign, in.start.x, in.start.y, std::min(reach, outline_detail::MaxSteps), ends);
    if (outline_detail::markFromRays(ends, in.start.x, in.start.y, in.kindRadius)) return first;
    const BallOutline inner = outlineFromWithin(in, foreign, qx, qy, low, high, reach);
    const double dx = in.start.x - inner.x, dy = in.start.y - inner.y;
    if (inner.found && inner.holds(in.start.x, in.start.y) &&
        dx * dx + dy * dy >= (inner.radius - NearRim) * (inner.radius - NearRim))
        return inner;
    return first;
}

// Whether the centre the chords within an outline give lies within a pixel
// and a half of the outline's centre.
bool nearCentreOf(const LocateResult& chords, const BallOutline& ball) {
    const double dx = chords.centre.x - ball.x, dy = chords.centre.y - ball.y;
    return dx * dx + dy * dy <= 2.25;
}

// Whether the chords within an outline give a ball's centre on it: found, or
// refused by the size check only, near the outline's centre.
bool centredOn(const LocateResult& chords, const BallOutline& ball) {
    return (chords.outcome == LocateOutcome::Found || chords.outcome == LocateOutcome::OutOfBand) &&
           nearCentreOf(chords, ball);
}

// The chord rules again on the ball's own pixels within `ball` (in `rr`, no
// yields). From a pixel a pixel or two inside the rim, a chord toward the
// rim crosses only the ball's last pixel or two there; where a mark or a
// neighbour touches the rim near them, the rim told from the other
// directions can drop them, and that chord finds no edge. The chords are
// then taken on every foreign pixel within the outline's cut.
template <class Foreign>
LocateResult chordsWithin(const LocateInput& in, const Foreign& foreign, const BallOutline& ball, float& rr,
                          BandQuestion& band) {
    BallPixels<Foreign> within{foreign, ball};
    float unused = 0.0f;
    LocateResult chords = chordLocate(in, within, false, rr, band, unused);
    if (chords.outcome == LocateOutcome::NoEdge) {
        within.withinCut = true;
        chords = chordLocate(in, within, false, rr, band, unused);
    }
    return chords;
}

// The second look: the ball's outline at the start pixel, and the chord rules
// again on the ball's own pixels within it. Where no outline is found from
// the start, one from deeper in the ball is sought too.
struct SecondLook {
    BallOutline ball;
    LocateResult chords;
};

// Out of line, as in each of its two uses, so that locateInBox's common path
// (the chords alone) is laid out as it is without a second look.
template <class Foreign>
[[gnu::noinline]] SecondLook lookWith(const LocateInput& in, const Foreign& foreign, float& rr, BandQuestion& band,
                                      int reach) {
    // A start within this many pixels of the found outline's rim lies in the
    // ball's outer part (below).
    constexpr double OuterPart = 4.0;
    const double low = std::min<double>(in.band.low, in.kindRadius);
    const double high = std::max<double>(in.band.high, in.kindRadius);
    SecondLook out;
    out.ball = findBallOutline(foreign, in.start.x, in.start.y, in.kindRadius, low, high, reach);
    if (!out.ball.found && out.ball.ending > 0) out.ball = outlineFromDeeper(in, foreign, out.ball, low, high, reach);
    if (!out.ball.found) return out;
    // From the ball's outer part, the rays on the start's side leave the ball
    // within a few pixels, crossing the rim aslant, and those running along
    // what touches the ball there end beside the rim, so the circle they
    // agree on can lie most of a pixel off. The rays from the found centre
    // cross the rim all round at right angles; the outline they give stands
    // where it holds the start and the chords within it centre on it, else
    // the first does.
    const double sx = in.start.x - out.ball.x, sy = in.start.y - out.ball.y;
    if (sx * sx + sy * sy >= (out.ball.radius - OuterPart) * (out.ball.radius - OuterPart)) {
        const BallOutline middle =
            outlineFromWithin(in, foreign, static_cast<int>(std::lround(out.ball.x)),
                              static_cast<int>(std::lround(out.ball.y)), low, high, reach, &out.ball);
        if (middle.found && middle.holds(in.start.x, in.start.y)) {
            const float r0 = rr;
            const LocateResult chords = chordsWithin(in, foreign, middle, rr, band);
            if (centredOn(chords, middle)) {
                out.ball = middle;
                out.chords = chords;
                return out;
            }
            rr = r0;
        }
    }
    out.chords = chordsWithin(in, foreign, out.ball, rr, band);
    return out;
}

// Whether a window pixel differs from the reference, read straight from the
// rows of both pictures about a window point (b, r) whose rows hold every
// pixel asked about: the index of (px, py) is py * width + px + offset.
struct RowPixels {
    const uint32_t* b;
    const uint32_t* r;
    ptrdiff_t bw, rw, bOffset, rOffset;
    bool operator()(int px, int py) const {
        return ((b[py * bw + px + bOffset] ^ r[py * rw + px + rOffset]) & 0x00FFFFFFu) != 0;
    }
    PixelRows rowsAt(int px, int py) const {
        return PixelRows{b + py * bw + px + bOffset, r + py * rw + px + rOffset, bw, rw};
    }
};

SecondLook secondLook(const LocateInput& in, const Comparison& cmp, float& rr, BandQuestion& band) {
    const int reach = locateLookReach(in.kindRadius, in.band);
    // The rays reach `reach` from the start, the rings round a circle that
    // holds the start at most 2 (high + 1) + 3 (vision/ball_outline.h), and
    // the rim crossings of the ball's pixels and every pixel they are asked
    // about at most 2 (high + 1) + 6: where both pictures hold all of that,
    // their pixels are compared straight from the rows, with the same answers
    // as the bounds-checked reads.
    const int half = reach + 6;
    const Image& box = cmp.box;
    const Image& ref = cmp.reference;
    const int x = in.start.x, y = in.start.y, bx = x - cmp.ox, by = y - cmp.oy;
    if (bx - half >= 0 && by - half >= 0 && bx + half < box.width && by + half < box.height && x - half >= 0 &&
        y - half >= 0 && x + half < ref.width && y + half < ref.height) {
        const RowPixels raw{box.row(by) + bx, ref.row(y) + x, box.width, ref.width,
                            -(static_cast<ptrdiff_t>(y) * box.width + x), -(static_cast<ptrdiff_t>(y) * ref.width + x)};
        return lookWith(in, raw, rr, band, reach);
    }
    auto foreign = [&cmp](int px, int py) { return !cmp.matches(px, py); };
    return lookWith(in, foreign, rr, band, reach);
}

// Whether the pointed pixel lies on one of the game's marks alone (the aiming
// line, the ghost-ball ring, the cue stick) rather than on a ball. Along a
// shape narrow and long the test looks twice the rays' reach, past
// locateReach() in some directions: there it reads what a capture of that box
// holds (nothing, so foreign wherever the reference has a pixel), so that the
// box of a locate gives what the whole window gives. Out of line, as it is
// seldom asked, so that locateInBox's common path stays as it is laid out.
[[gnu::noinline]] bool markAlone(const LocateInput& in, const Comparison& cmp) {
    const Box held = locateReach(in.start, in.outwardCeiling, in.radiusCeiling);
    auto foreign = [&cmp, &held](int x, int y) {
        return held.contains(x, y) ? !cmp.matches(x, y) : cmp.reference.pixelAt(x, y) != PixelOutside;
    };
    return markAt(foreign, in.start.x, in.start.y, in.kindRadius, locateLookReach(in.kindRadius, in.band));
}

}  // namespace

float stepRadius(float r, double step) {
    // The step is taken in double and stored back as float, so tenths drift.
    return static_cast<float>(static_cast<double>(r) + step);
}

int32_t pixelAtFractional(const Image& image, float x, int y) {
    const double nearest = std::floor(static_cast<double>(x) + 0.5);
    if (!(nearest >= 0.0 && nearest < static_cast<double>(image.width))) return PixelOutside;  // also NaN
    return image.pixelAt(static_cast<int>(nearest), y);
}

int locateLookReach(float kindRadius, RadiusBand band) {
    const double high = std::max<double>(band.high, kindRadius);
    return static_cast<int>(std::ceil(2.0 * high)) + 3;
}

LocateResult locateInBox(const LocateInput& in) {
    static const Image none;
    const Comparison cmp{in.box != nullptr ? *in.box : none, in.boxOrigin.x, in.boxOrigin.y,
                         in.reference != nullptr ? *in.reference : none};
    float scratch = 0.0f;
    float& r = in.workingRadius != nullptr ? *in.workingRadius : scratch;

    BandQuestion band{in};
    float measured = 0.0f;
    const LocateResult first = chordLocate(in, cmp, true, r, band, measured);
    if (!in.secondLook) return first;
    Sureness sure = Sureness::NotBall;
    switch (first.outcome) {
        case LocateOutcome::OnTable: return first;
        case LocateOutcome::Found:
        case LocateOutcome::OutOfBand:
            // A lone ball keeps the chords' result, found or refused.
            sure = howSure(in, cmp, first.centre, measured);
            if (sure == Sureness::Lone) return first;
            break;
        default: break;
    }

    // A second look, from the ball's outline.
    float rr = r;
    const SecondLook look = secondLook(in, cmp, rr, band);
    const BallOutline& ball = look.ball;
    // A ball's middle is its own: an outline whose centre pixel matches the
    // table (a circle through the pointed pixel and a thin line's far points)
    // is no ball's.
    const bool outlined = ball.found && !cmp.matches(static_cast<int>(std::lround(ball.x)), static_cast<int>(std::lround(ball.y)));
    // Whether the chords within the outline centre on it, so that it stands
    // for a ball: a circle of about a ball's size also fits inside the cue
    // stick where it is about as wide as a ball, and that one does not.
    bool roundCentre = false;
    if (outlined) {
        LocateResult second = look.chords;
        // The same result within the outline as without: nothing beside the
        // ball spoilt the chords, and their result stands as it is.
        const bool same = second.outcome == first.outcome && second.centre == first.centre &&
                          sameBits(second.radius, first.radius);
        // Otherwise the chords within the outline give the centre; the outline
        // vouches for the ball's size, so a measurement a pixel off the band
        // does not refuse it.
        const bool centred = nearCentreOf(second, ball);
        roundCentre = centred;
        // A size refused by a pixel that something beside the ball added to a
        // chord (the outline holds it, the chords cannot tell it apart) is
        // likewise the ball's.
        const bool spoilt = !same || (first.outcome == LocateOutcome::OutOfBand && sure == Sureness::Crowded);
        if (spoilt && centred &&
            (second.outcome == LocateOutcome::Found || second.outcome == LocateOutcome::OutOfBand)) {
            r = in.kindRadius;
            second.outcome = LocateOutcome::Found;
            second.found = true;
            second.radius = r;
            return second;
        }
    }
    if (first.outcome == LocateOutcome::Found && ((sure == Sureness::NotBall && band.applies()) || (!roundCentre && markAlone(in, cmp)))) {
        // No ball's outline that the chords centre on, and the pointed pixel lies on the
        // aiming line, the ghost ring or the cue stick alone: no ball, in
        // every mode. In the automatic mode a locate starts wherever the
        // cursor rests, so there any centre whose chords are no ball's is
        // refused too. Both with the measured radius.
        LocateResult refused = first;
        refused.outcome = LocateOutcome::NotRound;
        refused.found = false;
        refused.radius = measured;
        r = measured;
        return refused;
    }
    return first;
}

}  // namespace velmora
