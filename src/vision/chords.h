// The chord rules that find a ball's centre from a pointed pixel, shared by the
// ball locator (vision/locator.h) and the whole-table scan (vision/ball_scan.h):
// an edge scan along a row or a column, and the two chords, a horizontal one
// through the pointed pixel and a vertical one through its midpoint.
#pragma once
#include <cmath>
#include <cstdint>

namespace velmora::chords {

// One edge scan: probes foreignAt(d) for distances d from d0 outward (the first
// table position beyond d0, at most `ceiling`) or inward (the innermost table
// position of the run that begins at d0, no nearer than `floor`). Returns the
// edge distance, or 0 when the scan fails. `between()` is called between two
// probes that continue a search, never before the first nor after the last.
template <class ForeignAt, class Between>
int scanEdge(const ForeignAt& foreignAt, int d0, int ceiling, int floor, const Between& between) {
    if (foreignAt(d0)) {
        for (int d = d0 + 1; d <= ceiling; ++d) {
            if (d > d0 + 1) between();
            if (!foreignAt(d)) return d;
        }
        return 0;
    }
    for (int d = d0 - 1; d >= floor; --d) {
        if (d < d0 - 1) between();
        if (foreignAt(d)) return d + 1;
    }
    return 0;
}

// Half of a chord offset, to the nearest integer and an exact half to the even
// neighbour (the default rounding mode).
inline int halfRounded(int offset) { return static_cast<int>(std::nearbyint(offset / 2.0)); }

struct Centre {
    bool found = false;
    int x = 0, y = 0;
};

// The two chords from (x, y) over `foreign(x, y)`: the midpoint of the
// horizontal chord through it gives the column, the vertical chord of that
// column through row y the row. Not found when a scan fails.
template <class Foreign, class Between>
Centre twoChords(const Foreign& foreign, int x, int y, int d0, int ceiling, int floor, const Between& between) {
    auto scan = [&](int sx, int sy, int dx, int dy) {
        return scanEdge([&](int d) { return foreign(sx + d * dx, sy + d * dy); }, d0, ceiling, floor, between);
    };
    const int eL = scan(x, y, -1, 0);
    if (eL == 0) return {};
    const int eR = scan(x, y, +1, 0);
    if (eR == 0) return {};
    const int cx = x - halfRounded(eL - eR);
    const int eU = scan(cx, y, 0, -1);
    if (eU == 0) return {};
    const int eD = scan(cx, y, 0, +1);
    if (eD == 0) return {};
    return {true, cx, y - halfRounded(eU - eD)};
}

}  // namespace velmora::chords
