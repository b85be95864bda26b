// The whole-table ball scan.
#include "vision/ball_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vision/ball_outline.h"
#include "vision/chords.h"

namespace velmora {

namespace {

struct Compare {
    const Image& capture;
    const Image& reference;
    // Positions outside both pictures read alike and count as table.
    bool foreign(int x, int y) const { return capture.pixelAt(x, y) != reference.pixelAt(x, y); }
};

// Only the foreign pixels within a ball's outline: what touches it reads as table.
struct WithinOutline {
    const Compare& cmp;
    const BallOutline& ball;
    bool foreign(int x, int y) const { return ball.holds(x, y) && cmp.foreign(x, y); }
};

using chords::Centre;

// The locator's two chords from a start pixel, without its yields.
template <class Cmp>
Centre chordCentre(const Cmp& cmp, int x, int y, int d0, int ceiling) {
    return chords::twoChords([&cmp](int px, int py) { return cmp.foreign(px, py); }, x, y, d0, ceiling, 1, [] {});
}

template <class Cmp>
int scanEdge(const Cmp& cmp, int x, int y, int dx, int dy, int d0, int ceiling) {
    return chords::scanEdge([&](int d) { return cmp.foreign(x + d * dx, y + d * dy); }, d0, ceiling, 1, [] {});
}

// Whether the chords measured from a centre are those of one ball: each edge
// about a radius away and the two sides of each chord alike. A crisp disc
// gives floor(R) + 1; a soft rim a little less or more.
template <class Cmp>
bool oneBall(const Cmp& cmp, const Centre& c, int d0) {
    if (!cmp.foreign(c.x, c.y)) return false;
    const int low = std::max(1, d0 - 1), high = d0 + 3;
    int e[4];
    const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        e[i] = scanEdge(cmp, c.x, c.y, dirs[i][0], dirs[i][1], d0, high);
        if (e[i] < low || e[i] > high) return false;
    }
    return std::abs(e[0] - e[1]) <= 2 && std::abs(e[2] - e[3]) <= 2;
}

// Whether the foreign runs through (x, y), along its row and its column, each
// reach `chord` pixels or more (the probe counted once).
template <class Cmp>
bool roomy(const Cmp& cmp, int x, int y, int chord) {
    auto run = [&](int dx, int dy) {
        int d = 1;
        while (d < chord && cmp.foreign(x + d * dx, y + d * dy)) ++d;
        return d - 1;
    };
    const int left = run(-1, 0);
    if (left + 1 < chord && left + 1 + run(1, 0) < chord) return false;
    const int up = run(0, -1);
    return up + 1 >= chord || up + 1 + run(0, 1) >= chord;
}

bool nearColour(int32_t pixel, uint32_t colour, int tolerance) {
    if (pixel < 0) return false;
    const auto p = static_cast<uint32_t>(pixel);
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((p >> shift) & 0xFFu), b = static_cast<int>((colour >> shift) & 0xFFu);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

// Percent of the capture's pixels within half a radius of a centre that are
// near the cue ball's colour.
uint8_t cueShareAt(const Image& capture, int cx, int cy, float radius, const BallScanInput& in) {
    const double half = radius / 2.0;
    const int reach = static_cast<int>(std::floor(half));
    int all = 0, near = 0;
    for (int j = -reach; j <= reach; ++j)
        for (int i = -reach; i <= reach; ++i) {
            if (i * i + j * j > half * half) continue;
            ++all;
            near += nearColour(capture.pixelAt(cx + i, cy + j), in.cueColour, in.cueTolerance) ? 1 : 0;
        }
    return static_cast<uint8_t>(all == 0 ? 0 : near * 100 / all);
}

}  // namespace

int ballScanStep(float radius) { return std::max(2, static_cast<int>(std::floor(radius / std::sqrt(2.0)))); }

void scanBalls(const Image& capture, const Image& reference, const BallScanInput& in, TableBalls& out) {
    out.count = 0;
    out.cue = -1;
    out.scanned = false;
    const Box& c = in.cloth;
    if (!(in.radius >= 1.0f) || c.empty()) return;
    const Compare cmp{capture, reference};
    auto foreignAt = [&cmp](int x, int y) { return cmp.foreign(x, y); };
    const int reach = static_cast<int>(std::ceil(2.0 * (in.radius + 1.0))) + 3;
    const int d0 = static_cast<int>(std::floor(in.radius));
    // A chord from a probe near a ball's rim may run almost a diameter.
    const int ceiling = static_cast<int>(std::ceil(2.0f * in.radius)) + 3;
    const int step = ballScanStep(in.radius);
    // The shortest chord across a disc through a point within half a radius
    // of its centre, less a pixel for a soft rim and a pixel for rounding.
    const int roomChord = static_cast<int>(std::floor(std::sqrt(3.0) * in.radius)) - 2;
    // A probe this near a centre already found lies in that ball.
    const double taken = in.radius + 2.0;

    auto near = [&](int x, int y, double reach) {
        for (int k = 0; k < out.count; ++k) {
            const double dx = x - out.x[k], dy = y - out.y[k];
            if (dx * dx + dy * dy < reach * reach) return true;
        }
        return false;
    };

    // The grid is centred on the cloth, so both margins are alike.
    const int x0 = c.left + ((c.width() - 1) % step) / 2;
    const int y0 = c.top + ((c.height() - 1) % step) / 2;
    for (int y = y0; y < c.bottom; y += step)
        for (int x = x0; x < c.right; x += step) {
            if (!cmp.foreign(x, y) || near(x, y, taken)) continue;
            Centre c = chordCentre(cmp, x, y, d0, ceiling);
            if (!c.found || !oneBall(cmp, c, d0)) {
                // Something touches the ball (another ball, the cue stick, a
                // line): the chords again within the ball's outline, from a
                // probe with a ball's room about it only. Every ball holds a
                // probe within half a radius of its centre, and that probe's
                // chords across are at least 2 sqrt(3/4) R long, whatever
                // touches the ball; a probe on a line or on the stick alone,
                // or near a ball's rim, is passed over at once.
                c = Centre{};
                if (!roomy(cmp, x, y, roomChord)) continue;
                const BallOutline ball = findBallOutline(foreignAt, x, y, in.radius, in.radius - 1.0, in.radius + 1.0, reach);
                if (ball.found) {
                    const WithinOutline within{cmp, ball};
                    const Centre m = chordCentre(within, x, y, d0, ceiling);
                    const double dx = m.x - ball.x, dy = m.y - ball.y;
                    if (m.found && dx * dx + dy * dy <= 2.25 && oneBall(within, m, d0)) c = m;
                }
            }
            if (!c.found || near(c.x, c.y, in.radius)) continue;
            if (out.count >= TableBalls::Max) return;
            out.x[out.count] = static_cast<int16_t>(c.x);
            out.y[out.count] = static_cast<int16_t>(c.y);
            out.cueShare[out.count] = cueShareAt(capture, c.x, c.y, in.radius, in);
            ++out.count;
        }
}

int cueBallOf(const TableBalls& balls, int ax, int ay, float radius) {
    const double r = radius;
    int best = -1;
    for (int i = 0; i < balls.count; ++i) {
        const double dx = balls.x[i] - ax, dy = balls.y[i] - ay;
        if (dx * dx + dy * dy < r * r) continue;
        if (balls.cueShare[i] < CueShareNeeded) continue;
        if (best < 0 || balls.cueShare[i] > balls.cueShare[best]) best = i;
    }
    return best;
}

}  // namespace velmora
