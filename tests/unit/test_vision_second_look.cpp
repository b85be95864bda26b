// The locator on a ball that something touches: the game's aiming line ending
// inside it, its ghost-ball ring touching it, the cue stick's tip beside it,
// other balls in contact. Each table compares the locate with the same ball
// alone, from the same pointed pixel, in the automatic mode (the size check
// applies) and outside it: the same centre, found the same way.
// Balls are painted three ways: the simulator's flat disc, the program's
// shaded game-like balls, and an independent painter here (supersampled
// coverage, a radial shade), so the locate is not tested on its own art only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ball_art.h"
#include "test_aim_fixture.h"
#include "vision/locator.h"

namespace velmora {
namespace {

using testing::clothImage;
using testing::KindRadius;

constexpr double Pi = 3.14159265358979323846;
constexpr uint32_t LineWhite = 0xF8F8F8;

enum class Painter { Flat, Shaded, Independent };

const char* painterName(Painter p) {
    switch (p) {
        case Painter::Flat: return "flat";
        case Painter::Shaded: return "shaded";
        case Painter::Independent: return "independent";
    }
    return "?";
}

// A ball painted apart from the program's art: 4 x 4 samples per pixel give the
// coverage of the disc, the colour darkens from the middle to the rim, and the
// pixel is the colour mixed over what lies beneath by the coverage.
void paintIndependent(Image& img, double X, double Y, double R, uint32_t colour) {
    for (int j = static_cast<int>(std::floor(Y - R - 1)); j <= static_cast<int>(std::ceil(Y + R + 1)); ++j)
        for (int i = static_cast<int>(std::floor(X - R - 1)); i <= static_cast<int>(std::ceil(X + R + 1)); ++i) {
            if (!img.contains(i, j)) continue;
            int in = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double x = i - 0.375 + sx * 0.25 - X, y = j - 0.375 + sy * 0.25 - Y;
                    in += x * x + y * y <= R * R ? 1 : 0;
                }
            if (in == 0) continue;
            const double d = std::min(1.0, std::hypot(i - X, j - Y) / R);
            const double shade = 1.0 - 0.45 * d * d;
            const auto under = static_cast<uint32_t>(img.pixelAt(i, j));
            uint32_t out = 0;
            for (int s = 0; s <= 16; s += 8) {
                const double c = ((colour >> s) & 0xFF) * shade;
                const double u = (under >> s) & 0xFF;
                const auto v = static_cast<uint32_t>(std::lround((c * in + u * (16 - in)) / 16.0));
                out |= std::min<uint32_t>(v, 255) << s;
            }
            img.set(i, j, out);
        }
}

void paintTestBall(Image& img, Painter p, double X, double Y, double R, uint32_t colour, int n = 3) {
    switch (p) {
        case Painter::Flat: paintBall(img, BallDrawing{X, Y, R, colour, BallLook::Plain, 0}); break;
        case Painter::Shaded:
            paintBall(img, BallDrawing{X, Y, R, colour, n % 2 == 0 ? BallLook::Striped : BallLook::Solid, n});
            break;
        case Painter::Independent: paintIndependent(img, X, Y, R, colour); break;
    }
}

// The drawn size of a kind's ball: the game's balls fill the size the locate
// measures (the flat disc and the supersampled one at the kind's radius, the
// program's shaded ball, whose rim fades to nothing at its radius, half a pixel more).
double drawnRadius(int kind, Painter p) { return KindRadius[kind] + (p == Painter::Shaded ? 0.5 : 0.0); }

struct Table {
    int kind;
    Image reference;
    explicit Table(int k) : kind(k), reference(clothImage(testing::KindWidth[k], testing::KindHeight[k])) {}

    LocateResult locate(const Image& capture, Point p, bool automatic, bool secondLook = true) const {
        LocateInput in;
        in.box = &capture;
        in.reference = &reference;
        in.start = p;
        in.kindRadius = KindRadius[kind];
        in.band = kindFacts(kind).band;
        in.bandApplies = [automatic] { return automatic; };
        in.secondLook = secondLook;
        return locateInBox(in);
    }
};

// The locate as the program runs it: on the capture of its own box
// (locateReach, clipped to the window) of the scene `img`.
LocateResult locateInItsBox(const Image& img, const Image& reference, int kind, Point p, bool automatic) {
    const Box b = locateReach(p).clippedTo(Box::at(0, 0, img.width, img.height));
    Image capture(b.width(), b.height());
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x) capture.set(x, y, static_cast<uint32_t>(img.pixelAt(b.left + x, b.top + y)));
    LocateInput in;
    in.box = &capture;
    in.boxOrigin = Point{b.left, b.top};
    in.reference = &reference;
    in.start = p;
    in.kindRadius = KindRadius[kind];
    in.band = kindFacts(kind).band;
    in.bandApplies = [automatic] { return automatic; };
    return locateInBox(in);
}

// Pointed pixels spread over a ball: its middle, and rings at a third and two
// thirds of the radius.
std::vector<Point> pointersIn(double X, double Y, double R) {
    std::vector<Point> out{{static_cast<int>(std::lround(X)), static_cast<int>(std::lround(Y))}};
    for (double f : {0.33, 0.66})
        for (int k = 0; k < 8; ++k) {
            const double a = k * Pi / 4 + f;
            out.push_back(Point{static_cast<int>(std::lround(X + f * R * std::cos(a))),
                                static_cast<int>(std::lround(Y + f * R * std::sin(a)))});
        }
    return out;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Counts the pointers whose locate with the clutter differs from the ball alone.
struct Tally {
    int cases = 0, differ = 0;
    std::vector<std::string> firstFew;
    int none = 0, onePixel = 0;
    void add(bool same, const std::string& what, bool found = true, int off = 0) {
        ++cases;
        if (same) return;
        none += found ? 0 : 1;
        onePixel += found && off <= 1 ? 1 : 0;
        ++differ;
        if ((!found || off > 1) && firstFew.size() < 12) firstFew.push_back(what);
    }
    int far() const { return differ - none - onePixel; }
    std::string report() const {
        std::string s = std::to_string(differ) + " of " + std::to_string(cases) + " differ (" + std::to_string(none) +
                        " none, " + std::to_string(onePixel) + " a pixel off):";
        for (const std::string& w : firstFew) s += "\n  " + w;
        return s;
    }
};

// Every cluttered ball is found, at the alone centre or a pixel beside it:
// where a mark covers or touches the rim in every direction near a chord's
// end (a ball above and below, a line along the rim), the rim the ball alone
// would show there is told from other directions, and a pixel of it may be
// taken for the mark's or one of the mark's for it; where the mark hides what
// tells the ball from one a fraction of a pixel away, no locate can tell
// (AMarkCanHideWhatTellsTwoBallsApart below). How many land exactly on the
// alone centre, BM_LocateClutterAccuracy in bench/core_bench.cpp prints.
void expectFoundWithinAPixel(const Tally& tally) {
    EXPECT_GT(tally.cases, 0);
    EXPECT_EQ(tally.none, 0) << tally.report();
    EXPECT_EQ(tally.far(), 0) << tally.report();
}

// One target ball at a fractional centre; `clutter` paints what touches it.
// For every pointer inside the target: the alone result (which must be found)
// and the cluttered result must agree.
template <class Clutter>
void compareWithAlone(const Table& t, Painter p, double X, double Y, bool automatic, Tally& tally, const char* what,
                      Clutter clutter) {
    const double R = drawnRadius(t.kind, p);
    Image alone = t.reference;
    paintTestBall(alone, p, X, Y, R, rgb(200, 30, 30));
    Image cluttered = alone;
    clutter(cluttered, R);
    // The target once more, over whatever the clutter put across it (the game
    // draws balls over its ring; its line over the balls is drawn by the caller).
    for (Point q : pointersIn(X, Y, R)) {
        const LocateResult a = t.locate(alone, q, automatic);
        if (!a.found) continue;  // the size check refuses the ball alone from there
        const LocateResult c = t.locate(cluttered, q, automatic);
        char buf[200];
        std::snprintf(buf, sizeof buf, "%s %s kind %d ball %.2f,%.2f pointer %d,%d: alone %d,%d; got %s %d,%d", what,
                      painterName(p), t.kind, X, Y, q.x, q.y, a.centre.x, a.centre.y, c.found ? "found" : "none",
                      c.centre.x, c.centre.y);
        tally.add(c.found && c.centre == a.centre && sameBits(c.radius, a.radius), buf, c.found,
                  std::max(std::abs(c.centre.x - a.centre.x), std::abs(c.centre.y - a.centre.y)));
    }
}

constexpr Painter AllPainters[] = {Painter::Flat, Painter::Shaded, Painter::Independent};

// A lone ball keeps the chord rules' result exactly, whoever paints it and
// wherever its centre lies in the pixel: the second look never changes it.
TEST(VisionSecondLook, LoneBallKeepsTheChordResult) {
    int found = 0, all = 0;
    for (int kind = SnookerOriginal; kind <= PoolEnlarged; ++kind) {
        const Table t(kind);
        for (Painter p : AllPainters)
            for (int fy = 0; fy < 10; fy += 3)
                for (int fx = 0; fx < 10; fx += 2) {
                    const double X = 300 + fx / 10.0, Y = 200 + fy / 10.0, R = drawnRadius(kind, p);
                    Image img = t.reference;
                    paintTestBall(img, p, X, Y, R, rgb(30, 60, 200), fx + fy);
                    for (Point q : pointersIn(X, Y, R))
                        for (bool automatic : {true, false}) {
                            SCOPED_TRACE(::testing::Message() << painterName(p) << " kind " << kind << " " << X << ","
                                                              << Y << " pointer " << q.x << "," << q.y);
                            const LocateResult chords = t.locate(img, q, automatic, false);
                            const LocateResult both = t.locate(img, q, automatic, true);
                            found += chords.found;
                            ++all;
                            EXPECT_EQ(both.outcome, chords.outcome);
                            EXPECT_EQ(both.centre, chords.centre);
                            EXPECT_TRUE(sameBits(both.radius, chords.radius));
                        }
                }
    }
    // Off its middle the size check refuses some pointers; most are found.
    EXPECT_GT(found, all * 3 / 4);
}

// The game's aiming line from the cue ball to the pointer, so it ends inside
// the ball, at angles from 0° to 90° to the scans, one and two pixels wide.
TEST(VisionSecondLook, AimingLineEndingInsideTheBall) {
    Tally tally;
    for (int kind : {SnookerOriginal, PoolOriginal, PoolEnlarged}) {
        const Table t(kind);
        for (bool automatic : {true, false})
        for (Painter p : AllPainters)
            for (double deg : {0.0, 3.0, 7.0, 15.0, 22.5, 30.0, 45.0, 60.0, 75.0, 83.0, 90.0})
                for (int side = 0; side < 4; ++side) {
                    const double a = (deg + 90.0 * side) * Pi / 180;
                    const double X = 300.3, Y = 200.6;
                    for (Point q : pointersIn(X, Y, drawnRadius(kind, p))) {
                        // One pointer at a time: the line ends at it.
                        const double R = drawnRadius(kind, p);
                        Image alone = t.reference;
                        paintTestBall(alone, p, X, Y, R, rgb(200, 30, 30));
                        for (double width : {1.0, 2.0}) {
                            Image img = alone;
                            paintLine(img, q.x + 160 * std::cos(a), q.y + 160 * std::sin(a), q.x, q.y, LineWhite, width);
                            const LocateResult lone = t.locate(alone, q, automatic);
                            if (!lone.found) continue;
                            const LocateResult got = t.locate(img, q, automatic);
                            char buf[200];
                            std::snprintf(buf, sizeof buf, "line %.1f° w%.0f %s kind %d %s pointer %d,%d: alone %d,%d got %s %d,%d",
                                          deg + 90.0 * side, width, painterName(p), kind, automatic ? "automatic" : "hotkey", q.x, q.y, lone.centre.x,
                                          lone.centre.y, got.found ? "found" : "none", got.centre.x, got.centre.y);
                            tally.add(got.found && got.centre == lone.centre, buf, got.found,
                                      std::max(std::abs(got.centre.x - lone.centre.x), std::abs(got.centre.y - lone.centre.y)));
                        }
                    }
                }
    }
    expectFoundWithinAPixel(tally);
}

// The ghost-ball ring touching the ball on every side.
TEST(VisionSecondLook, GhostRingTouchingTheBall) {
    Tally tally;
    for (int kind : {SnookerOriginal, PoolOriginal, PoolEnlarged}) {
        const Table t(kind);
        for (bool automatic : {true, false})
        for (Painter p : AllPainters)
            for (int deg = 0; deg < 360; deg += 15) {
                const double a = deg * Pi / 180, X = 300.4, Y = 200.2;
                compareWithAlone(t, p, X, Y, automatic, tally, "ring", [&](Image& img, double R) {
                    paintRing(img, X + 2 * R * std::cos(a), Y + 2 * R * std::sin(a), R - 0.5, LineWhite, 1.5);
                });
            }
    }
    expectFoundWithinAPixel(tally);
}

// Other balls in contact: a row, a column, at any angle, and the 60° of a rack.
TEST(VisionSecondLook, TouchingBalls) {
    struct Layout {
        const char* name;
        std::vector<double> degrees;  // where the neighbours touch
    };
    const Layout layouts[] = {
        {"row", {0, 180}}, {"column", {90, 270}}, {"right", {0}}, {"below", {90}}, {"diagonal", {45}},
        {"30", {30}},      {"200", {200}},        {"rack", {0, 60}}, {"rack2", {120, 180}}, {"rack3", {240, 300}},
        {"three", {0, 120, 240}}, {"full rack", {0, 60, 120, 180, 240, 300}}, {"full rack turned", {30, 90, 150, 210, 270, 330}},
    };
    Tally tally;
    for (int kind : {SnookerOriginal, PoolOriginal, PoolEnlarged}) {
        const Table t(kind);
        for (bool automatic : {true, false})
        for (Painter p : AllPainters)
            for (const Layout& l : layouts)
                for (double fx : {0.0, 0.5}) {
                    const double X = 300 + fx, Y = 200.3;
                    compareWithAlone(t, p, X, Y, automatic, tally, l.name, [&](Image& img, double R) {
                        for (double deg : l.degrees) {
                            const double a = deg * Pi / 180;
                            paintTestBall(img, p, X + 2 * R * std::cos(a), Y + 2 * R * std::sin(a), R, rgb(240, 200, 20), 9);
                        }
                    });
                }
    }
    expectFoundWithinAPixel(tally);
}

// The ghost ring drawn over the rim, the pointer on the ball's last pixels
// facing it: the rays from there that run into the ring end in its cloth hole,
// a pixel or so beyond the rim, and can draw a free fit of the outline off the
// ball; the ball is still found, at its alone centre.
TEST(VisionSecondLook, GhostRingOverTheRimPointerAtTheRim) {
    Tally tally;
    const Table t(SnookerEnlarged);
    // Where the ball lies in its pixel and the side the ring touches: cases
    // that found no ball from some of these pointers.
    const struct {
        double y;
        int deg;
    } placings[] = {{200.3, 180}, {200.6, 0}, {200.6, 180}};
    for (bool automatic : {true, false})
        for (const auto& placing : placings) {
            const double X = 300.0, Y = placing.y, R = drawnRadius(t.kind, Painter::Shaded);
            const int deg = placing.deg;
            const double a = deg * Pi / 180;
            Image alone = t.reference;
            paintTestBall(alone, Painter::Shaded, X, Y, R, rgb(200, 30, 30));
            Image img = alone;
            paintRing(img, X + 2 * R * std::cos(a), Y + 2 * R * std::sin(a), R - 0.5, LineWhite, 1.5);
            for (int py = static_cast<int>(Y - R) - 1; py <= static_cast<int>(Y + R) + 1; ++py)
                for (int px = static_cast<int>(X - R) - 1; px <= static_cast<int>(X + R) + 1; ++px) {
                    const double d = std::hypot(px - X, py - Y);
                    if (d < R - 1.5 || d > R || alone.pixelAt(px, py) == t.reference.pixelAt(px, py)) continue;
                    const LocateResult lone = t.locate(alone, Point{px, py}, automatic);
                    if (!lone.found) continue;
                    const LocateResult got = t.locate(img, Point{px, py}, automatic);
                    char buf[200];
                    std::snprintf(buf, sizeof buf, "ring %d° kind %d ball %.1f,%.1f %s pointer %d,%d: alone %d,%d got %s %d,%d", deg,
                                  t.kind, X, Y, automatic ? "automatic" : "hotkey", px, py, lone.centre.x, lone.centre.y,
                                  got.found ? "found" : "none", got.centre.x, got.centre.y);
                    tally.add(got.found && got.centre == lone.centre, buf, got.found,
                              std::max(std::abs(got.centre.x - lone.centre.x), std::abs(got.centre.y - lone.centre.y)));
                }
        }
    // Each lands on the alone centre.
    EXPECT_GT(tally.cases, 0);
    EXPECT_EQ(tally.differ, 0) << tally.report();
}

// Why a cluttered ball may land a pixel off its alone centre: the chord rules
// round, so a ball's alone centre can change with a shift of the ball by a few
// hundredths of a pixel, and where the pixels that tell the two places apart
// lie under a mark, the two cluttered pictures are the same, pixel for pixel.
// No locate can then give each ball its own alone centre; it gives one of the
// two. Each case: two balls of one painter and size, 0.04 to 0.11 px apart,
// the ghost ring touching from the same place, the same pointer.
TEST(VisionSecondLook, AMarkCanHideWhatTellsTwoBallsApart) {
    const struct {
        int kind;
        Painter painter;
        double x, y, otherX, otherY;  // the two balls' centres
        int ringDeg;                   // where the ring touches the first
        Point pointer;
        bool automaticToo;  // false: the size check refuses a ball alone from there
    } cases[] = {
        {SnookerOriginal, Painter::Flat, 300.4, 200.2, 300.44, 200.16, 270, {304, 201}, true},
        {SnookerOriginal, Painter::Flat, 300.4, 200.2, 300.44, 200.16, 270, {302, 203}, true},
        {PoolOriginal, Painter::Shaded, 300.4, 200.2, 300.29, 200.16, 30, {307, 206}, false},
    };
    for (const auto& c : cases)
        for (bool automatic : {false, true}) {
            if (automatic && !c.automaticToo) continue;
            SCOPED_TRACE(::testing::Message() << painterName(c.painter) << " kind " << c.kind << " ring " << c.ringDeg
                                              << " pointer " << c.pointer.x << "," << c.pointer.y
                                              << (automatic ? " automatic" : " hotkey"));
            const Table t(c.kind);
            const double R = drawnRadius(c.kind, c.painter), a = c.ringDeg * Pi / 180;
            Image alone[2] = {t.reference, t.reference};
            paintTestBall(alone[0], c.painter, c.x, c.y, R, rgb(200, 30, 30));
            paintTestBall(alone[1], c.painter, c.otherX, c.otherY, R, rgb(200, 30, 30));
            Image cluttered[2] = {alone[0], alone[1]};
            for (Image& img : cluttered)
                paintRing(img, c.x + 2 * R * std::cos(a), c.y + 2 * R * std::sin(a), R - 0.5, LineWhite, 1.5);
            // The locate sees only where a picture differs from the empty table:
            // there the two cluttered pictures are the same everywhere.
            int unlike = 0;
            for (int y = 0; y < t.reference.height; ++y)
                for (int x = 0; x < t.reference.width; ++x) {
                    const int32_t table = t.reference.pixelAt(x, y);
                    unlike += (cluttered[0].pixelAt(x, y) == table) != (cluttered[1].pixelAt(x, y) == table) ? 1 : 0;
                }
            EXPECT_EQ(unlike, 0);
            const LocateResult first = t.locate(alone[0], c.pointer, automatic);
            const LocateResult second = t.locate(alone[1], c.pointer, automatic);
            ASSERT_TRUE(first.found && second.found);
            EXPECT_FALSE(first.centre == second.centre);  // the two balls alone: two centres
            const LocateResult got = t.locate(cluttered[0], c.pointer, automatic);
            ASSERT_TRUE(got.found);
            EXPECT_TRUE(got.centre == first.centre || got.centre == second.centre)
                << "got " << got.centre.x << "," << got.centre.y;
        }
}

// The ghost ring (or a neighbour ball) touching the ball, the pointer on one
// of the ball's last pixels (within a pixel and a half of the rim): half the
// rays from there leave the ball beside the pointer and run into the ring, and
// no circle from them is judged a ball; the outline is then sought from the
// middle of the rays' ends, deeper in the ball, whether the chords refused the
// ball (the size check, mostly, as one chord ran into the ring) or found it a
// pixel off; where a circle from them is judged a ball but lies most of a
// pixel off, the outline is fitted again from its centre. Each lands on the
// alone centre.
TEST(VisionSecondLook, RingOrNeighbourTouchingThePointerOnTheBallsLastPixels) {
    const struct {
        int kind;
        Painter painter;
        double x, y;  // the ball's centre
        int deg;      // the side the ring (or the neighbour) touches
        Point pointer;
        bool automatic;
        bool neighbour = false;  // a touching ball in place of the ring
    } cases[] = {
        {SnookerOriginal, Painter::Flat, 300.6, 200.6, 130, {296, 209}, true},
        {SnookerOriginal, Painter::Flat, 300.6, 200.0, 140, {294, 206}, true},
        {SnookerOriginal, Painter::Shaded, 300.3, 200.9, 30, {308, 206}, true},
        {SnookerOriginal, Painter::Shaded, 300.9, 200.3, 130, {294, 207}, true},
        {SnookerEnlarged, Painter::Flat, 300.9, 200.6, 175, {289, 199}, true},
        {SnookerEnlarged, Painter::Flat, 300.9, 200.6, 155, {290, 205}, true},
        {SnookerEnlarged, Painter::Shaded, 300.0, 200.9, 295, {306, 190}, true},
        {SnookerEnlarged, Painter::Shaded, 300.6, 200.9, 15, {313, 202}, true},
        {PoolOriginal, Painter::Flat, 300.6, 200.9, 45, {307, 211}, true},
        {PoolOriginal, Painter::Flat, 300.9, 200.3, 35, {311, 206}, true},
        {PoolOriginal, Painter::Shaded, 300.0, 200.3, 140, {291, 208}, true},
        {PoolOriginal, Painter::Shaded, 300.0, 200.9, 10, {311, 205}, true},
        {PoolEnlarged, Painter::Flat, 300.9, 200.6, 295, {307, 187}, true},
        {PoolEnlarged, Painter::Flat, 300.3, 200.9, 230, {289, 191}, true},
        {PoolEnlarged, Painter::Shaded, 300.3, 200.6, 235, {289, 190}, true},
        {PoolEnlarged, Painter::Shaded, 300.9, 200.6, 180, {286, 198}, true},
        {SnookerEnlarged, Painter::Flat, 300.6, 200.9, 300, {305, 189}, false},
        {PoolEnlarged, Painter::Shaded, 300.6, 200.6, 115, {296, 216}, false},
        // The chords from the centre no ball's (a chord ran into the ring), refused in the automatic mode.
        {SnookerOriginal, Painter::Flat, 300.3, 200.6, 295, {306, 194}, true},
        {PoolEnlarged, Painter::Shaded, 300.9, 200.6, 125, {294, 214}, true},
        {PoolOriginal, Painter::Shaded, 300.6, 200.3, 125, {295, 211}, true},
        // The chords found the ball a pixel off (a chord ran into the ring).
        {SnookerOriginal, Painter::Flat, 300.0, 200.0, 70, {305, 208}, true},
        {SnookerOriginal, Painter::Shaded, 300.9, 200.6, 310, {308, 194}, false},
        {SnookerEnlarged, Painter::Flat, 300.3, 200.9, 130, {291, 208}, false},
        {SnookerEnlarged, Painter::Shaded, 300.9, 200.6, 315, {311, 193}, false},
        {PoolOriginal, Painter::Flat, 300.0, 200.9, 245, {295, 190}, false},
        {PoolOriginal, Painter::Shaded, 300.3, 200.9, 220, {290, 195}, false},
        {PoolEnlarged, Painter::Flat, 300.9, 200.6, 150, {287, 205}, false},
        {PoolEnlarged, Painter::Shaded, 300.3, 200.3, 130, {293, 214}, false},
        // A chord from the pointer toward the rim crosses only the ball's last
        // pixel or two there, and the rim told from the other directions can
        // drop them (then that chord finds no edge): the chords are then taken
        // on the ball's pixels within the outline's cut.
        {SnookerOriginal, Painter::Flat, 300.0, 200.0, 5, {309, 202}, false, true},
        {SnookerOriginal, Painter::Shaded, 300.6, 200.6, 305, {307, 193}, true, true},
        {SnookerEnlarged, Painter::Flat, 300.6, 200.9, 85, {302, 213}, true, true},
        {SnookerEnlarged, Painter::Shaded, 300.6, 200.9, 90, {309, 191}, true, true},
        {PoolOriginal, Painter::Flat, 300.0, 200.6, 285, {302, 189}, true, true},
        {PoolOriginal, Painter::Shaded, 300.0, 200.9, 40, {309, 209}, true, true},
        {PoolEnlarged, Painter::Flat, 300.0, 200.9, 270, {303, 186}, true, true},
        {PoolEnlarged, Painter::Shaded, 300.6, 200.6, 280, {298, 216}, false, true},
        {SnookerOriginal, Painter::Flat, 300.0, 200.0, 170, {291, 198}, true},
        {SnookerOriginal, Painter::Shaded, 300.6, 200.0, 0, {310, 198}, true},
        {SnookerEnlarged, Painter::Shaded, 300.6, 200.0, 45, {306, 212}, true},
        {PoolOriginal, Painter::Shaded, 300.0, 200.0, 50, {309, 208}, true},
        {PoolEnlarged, Painter::Flat, 300.6, 200.0, 230, {290, 189}, true},
        {PoolEnlarged, Painter::Shaded, 300.6, 200.6, 175, {296, 216}, false},
        // The outline found from the pointer most of a pixel off (the rays on
        // its side cross the rim aslant, and those along the ring or the
        // neighbour end beside it), so that the chords within it found no
        // ball (the first eight, and the neighbour's first) or one a pixel
        // off: the outline from the found centre.
        {SnookerOriginal, Painter::Flat, 300.9, 200.3, 115, {297, 209}, true},
        {SnookerOriginal, Painter::Shaded, 300.3, 200.0, 115, {296, 209}, true},
        {SnookerEnlarged, Painter::Flat, 300.9, 200.3, 300, {308, 191}, true},
        {SnookerEnlarged, Painter::Shaded, 300.3, 200.9, 75, {304, 213}, true},
        {PoolOriginal, Painter::Flat, 300.3, 200.0, 120, {294, 210}, true},
        {PoolOriginal, Painter::Shaded, 300.0, 200.3, 55, {306, 211}, true},
        {PoolEnlarged, Painter::Flat, 300.3, 200.9, 120, {293, 214}, true},
        {PoolEnlarged, Painter::Shaded, 300.6, 200.9, 70, {306, 216}, true},
        {SnookerOriginal, Painter::Flat, 300.0, 200.0, 290, {303, 191}, true},
        {SnookerOriginal, Painter::Shaded, 300.0, 200.6, 100, {297, 210}, false},
        {SnookerEnlarged, Painter::Flat, 300.3, 200.6, 235, {307, 191}, false},
        {SnookerEnlarged, Painter::Shaded, 300.0, 200.0, 320, {310, 192}, true},
        {PoolOriginal, Painter::Flat, 300.3, 200.9, 300, {305, 190}, false},
        {PoolOriginal, Painter::Shaded, 300.6, 200.3, 285, {304, 189}, true},
        {PoolEnlarged, Painter::Flat, 300.0, 200.0, 290, {296, 185}, true},
        {PoolEnlarged, Painter::Shaded, 300.9, 200.0, 55, {310, 212}, true},
        {PoolEnlarged, Painter::Flat, 300.9, 200.3, 335, {304, 215}, true, true},
        {SnookerOriginal, Painter::Flat, 300.6, 200.9, 190, {295, 194}, false, true},
        {SnookerOriginal, Painter::Shaded, 300.0, 200.0, 175, {309, 203}, true, true},
        {SnookerEnlarged, Painter::Flat, 300.9, 200.3, 70, {298, 212}, false, true},
        {SnookerEnlarged, Painter::Shaded, 300.3, 200.6, 50, {291, 209}, false, true},
        {PoolOriginal, Painter::Flat, 300.0, 200.6, 190, {297, 212}, false, true},
        {PoolOriginal, Painter::Shaded, 300.0, 200.9, 310, {305, 190}, false, true},
        {PoolEnlarged, Painter::Flat, 300.0, 200.0, 105, {304, 215}, false, true},
        {PoolEnlarged, Painter::Shaded, 300.9, 200.6, 90, {297, 186}, true, true},
        // The rim told from the parts of the turn about a chord's end took a
        // pixel of the ring or the neighbour there, or dropped one of the
        // ball's: the crossings of all the parts agree on one rim, which tells.
        {SnookerOriginal, Painter::Flat, 300.3, 200.3, 50, {301, 209}, false},
        {SnookerOriginal, Painter::Shaded, 300.6, 200.9, 40, {304, 210}, true},
        {SnookerEnlarged, Painter::Flat, 300.6, 200.9, 205, {312, 197}, true},
        {PoolOriginal, Painter::Flat, 300.3, 200.6, 285, {297, 190}, false},
        {PoolOriginal, Painter::Shaded, 300.9, 200.6, 230, {300, 189}, true},
        {PoolEnlarged, Painter::Flat, 300.0, 200.0, 105, {304, 185}, true},
        {PoolEnlarged, Painter::Shaded, 300.0, 200.6, 95, {289, 190}, false},
        {SnookerOriginal, Painter::Flat, 300.6, 200.3, 60, {300, 209}, true, true},
        {SnookerOriginal, Painter::Shaded, 300.3, 200.9, 135, {297, 210}, false, true},
        {SnookerEnlarged, Painter::Flat, 300.6, 200.6, 300, {296, 189}, true, true},
        {PoolEnlarged, Painter::Flat, 300.0, 200.0, 285, {286, 205}, true, true},
        {PoolEnlarged, Painter::Shaded, 300.0, 200.6, 90, {309, 188}, false, true},
    };
    for (const auto& c : cases) {
        const Table t(c.kind);
        const double R = drawnRadius(c.kind, c.painter), a = c.deg * Pi / 180;
        SCOPED_TRACE(::testing::Message() << painterName(c.painter) << " kind " << c.kind << " ball " << c.x << ","
                                          << c.y << (c.neighbour ? " neighbour " : " ring ") << c.deg << "° pointer "
                                          << c.pointer.x << "," << c.pointer.y
                                          << (c.automatic ? " automatic" : " hotkey"));
        Image alone = t.reference;
        paintTestBall(alone, c.painter, c.x, c.y, R, rgb(200, 30, 30));
        ASSERT_LE(std::hypot(c.pointer.x - c.x, c.pointer.y - c.y), R);
        ASSERT_GE(std::hypot(c.pointer.x - c.x, c.pointer.y - c.y), R - 1.5);
        const LocateResult lone = t.locate(alone, c.pointer, c.automatic);
        ASSERT_TRUE(lone.found);
        Image img = alone;
        const double nx = c.x + 2 * R * std::cos(a), ny = c.y + 2 * R * std::sin(a);
        if (c.neighbour)
            paintBall(img, BallDrawing{nx, ny, R, rgb(240, 200, 20),
                                       c.painter == Painter::Flat ? BallLook::Plain : BallLook::Striped, 9});
        else
            paintRing(img, nx, ny, R - 0.5, LineWhite, 1.5);
        const LocateResult got = t.locate(img, c.pointer, c.automatic);
        EXPECT_TRUE(got.found);
        EXPECT_EQ(got.centre, lone.centre);
        EXPECT_TRUE(sameBits(got.radius, lone.radius));
    }
}

// The cue stick's tip a few pixels from the ball.
TEST(VisionSecondLook, CueStickTipBesideTheBall) {
    Tally tally;
    for (int kind : {SnookerOriginal, PoolOriginal}) {
        const Table t(kind);
        for (bool automatic : {true, false})
        for (Painter p : AllPainters)
            for (int deg = 0; deg < 360; deg += 30)
                for (double gap : {1.0, 3.0}) {
                    const double a = deg * Pi / 180, X = 300.2, Y = 200.7;
                    compareWithAlone(t, p, X, Y, automatic, tally, "cue", [&](Image& img, double R) {
                        const double tx = X + (R + gap) * std::cos(a), ty = Y + (R + gap) * std::sin(a);
                        paintCue(img, tx, ty, tx + 220 * std::cos(a), ty + 220 * std::sin(a));
                    });
                }
    }
    expectFoundWithinAPixel(tally);
}

// The mark test looks twice the rays' reach along a shape narrow and long
// (the cue stick towards its butt), past the box a locate captures
// (locateReach) in some directions; the locate must give from that box what it
// gives from the whole window. Bars about a ball and a half wide (as the butt
// is, at the larger kinds) whose far end lies just past the box or within it,
// pointed near the other end.
TEST(VisionSecondLook, MarkTestReadsNoFartherThanTheBox) {
    int cases = 0, differ = 0;
    for (int kind : {SnookerEnlarged, PoolOriginal, PoolEnlarged}) {
        const Table t(kind);
        const double R = KindRadius[kind];
        for (double width : {1.3 * R, 1.45 * R})
            for (int deg : {45, 135, 225, 315})
                for (double length = 56; length <= 84; length += 7) {
                    const double a = deg * Pi / 180, ux = std::cos(a), uy = std::sin(a);
                    const double x0 = 400.3, y0 = 250.6;
                    Image img = t.reference;
                    // A capsule: every pixel within half the width of the segment.
                    for (int y = 100; y < 400; ++y)
                        for (int x = 250; x < 550; ++x) {
                            const double along = std::clamp((x - x0) * ux + (y - y0) * uy, 0.0, length);
                            if (std::hypot(x - (x0 + along * ux), y - (y0 + along * uy)) <= width / 2)
                                img.set(x, y, rgb(200, 170, 110));
                        }
                    for (double s : {2.0, 5.0, 8.0})
                        for (bool automatic : {true, false}) {
                            const Point p{static_cast<int>(std::lround(x0 + s * ux)), static_cast<int>(std::lround(y0 + s * uy))};
                            const LocateResult boxed = locateInItsBox(img, t.reference, kind, p, automatic);
                            const LocateResult whole = t.locate(img, p, automatic);
                            ++cases;
                            const bool same = boxed.outcome == whole.outcome && boxed.centre == whole.centre &&
                                              sameBits(boxed.radius, whole.radius);
                            differ += same ? 0 : 1;
                            EXPECT_TRUE(same) << "kind " << kind << " width " << width << " at " << deg << "° length "
                                              << length << " pointer " << p.x << "," << p.y
                                              << (automatic ? " automatic" : " hotkey") << ": box outcome "
                                              << static_cast<int>(boxed.outcome) << " whole "
                                              << static_cast<int>(whole.outcome);
                        }
                }
    }
    EXPECT_GT(cases, 0);
    EXPECT_EQ(differ, 0);
}

// Where both pictures hold every pixel the second look can read, it reads
// their rows straight; near the window's edge it reads through the
// bounds-checked comparison. On cloth whose colour repeats every 50 pixels
// across a scene is the same wherever it lies in steps of 50, so a cluttered
// ball beside the left edge (the clutter on its far side) is located as the
// same ball far from every edge, shifted. Each locate reads the capture of its
// own box (locateReach, clipped to the window), whose rows are shorter than
// the reference's: a pixel read from the wrong row of either shows.
TEST(VisionSecondLook, SameResultNearTheWindowEdge) {
    int cases = 0, found = 0;
    for (int kind = SnookerOriginal; kind <= PoolEnlarged; ++kind) {
        Image flat(testing::KindWidth[kind], testing::KindHeight[kind]);
        for (int y = 0; y < flat.height; ++y)
            for (int x = 0; x < flat.width; ++x)
                flat.set(x, y, rgb(18, static_cast<uint8_t>(100 + (x * 3 + y * 5) % 10), static_cast<uint8_t>(40 + (x / 10) % 5)));
        const double R = drawnRadius(kind, Painter::Shaded);
        auto locate = [&](const Image& img, Point p, bool automatic) {
            return locateInItsBox(img, flat, kind, p, automatic);
        };
        constexpr int Shift = 500;
        for (int layout = 0; layout < 4; ++layout)
            for (int deg : {-50, -20, 0, 25, 55}) {
                const double a = deg * Pi / 180, X = R + 4.3, Y = 200.6;
                auto scene = [&](double x0, Point pointer) {
                    Image img = flat;
                    const double X0 = X + x0;
                    paintBall(img, BallDrawing{X0, Y, R, rgb(200, 30, 30), BallLook::Solid, 3});
                    const double cx = X0 + 2 * R * std::cos(a), cy = Y + 2 * R * std::sin(a);
                    switch (layout) {
                        case 0: paintBall(img, BallDrawing{cx, cy, R, rgb(240, 200, 20), BallLook::Striped, 9}); break;
                        case 1: paintRing(img, cx, cy, R - 0.5, LineWhite, 1.5); break;
                        case 2: {
                            const double tx = X0 + (R + 2) * std::cos(a), ty = Y + (R + 2) * std::sin(a);
                            paintCue(img, tx, ty, tx + 220 * std::cos(a), ty + 220 * std::sin(a));
                            break;
                        }
                        default:
                            paintLine(img, pointer.x + 160 * std::cos(a), pointer.y + 160 * std::sin(a), pointer.x,
                                      pointer.y, LineWhite, 2.0);
                    }
                    return img;
                };
                for (Point q : pointersIn(X, Y, R))
                    for (bool automatic : {true, false}) {
                        const Point far{q.x + Shift, q.y};
                        const LocateResult edge = locate(scene(0, q), q, automatic);
                        const LocateResult middle = locate(scene(Shift, far), far, automatic);
                        SCOPED_TRACE(::testing::Message() << "kind " << kind << " layout " << layout << " at " << deg
                                                          << " pointer " << q.x << "," << q.y
                                                          << (automatic ? " automatic" : " hotkey"));
                        ++cases;
                        found += edge.found;
                        EXPECT_EQ(edge.outcome, middle.outcome);
                        EXPECT_EQ(edge.centre.x + Shift, middle.centre.x);
                        EXPECT_EQ(edge.centre.y, middle.centre.y);
                        EXPECT_TRUE(sameBits(edge.radius, middle.radius));
                    }
            }
    }
    // Most of these are found: the comparison is of located balls, not of refusals.
    EXPECT_GT(found, cases * 3 / 4);
}

// The marks alone: a pointer on the line, on the ring, on the stick finds no
// ball, in the automatic mode (the size check applies) and outside it alike.
TEST(VisionSecondLook, MarksAloneAreNoBall) {
    for (int kind = SnookerOriginal; kind <= PoolEnlarged; ++kind)
    for (bool automatic : {true, false}) {
        const Table t(kind);
        const double R = KindRadius[kind];
        for (int deg = 0; deg < 180; deg += 10) {
            const double a = deg * Pi / 180;
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " at " << deg << (automatic ? " automatic" : " hotkey"));
            Image line = t.reference;
            paintLine(line, 300, 200, 300 + 200 * std::cos(a), 200 + 200 * std::sin(a), LineWhite, 2.0);
            for (int along : {0, 20, 60}) {
                const Point q{static_cast<int>(std::lround(300 + along * std::cos(a))),
                              static_cast<int>(std::lround(200 + along * std::sin(a)))};
                EXPECT_FALSE(t.locate(line, q, automatic).found) << "line " << along;
            }
            Image ring = t.reference;
            paintRing(ring, 300.3, 200.6, R - 0.5, LineWhite, 1.5);
            const Point onRing{static_cast<int>(std::lround(300.3 + (R - 0.5) * std::cos(2 * a))),
                               static_cast<int>(std::lround(200.6 + (R - 0.5) * std::sin(2 * a)))};
            if (ring.pixelAt(onRing.x, onRing.y) != t.reference.pixelAt(onRing.x, onRing.y)) {
                EXPECT_FALSE(t.locate(ring, onRing, automatic).found) << "ring";
            }
            Image cue = t.reference;
            paintCue(cue, 300, 200, 300 + 250 * std::cos(a), 200 + 250 * std::sin(a));
            for (int along : {2, 30, 120}) {
                const Point q{static_cast<int>(std::lround(300 + along * std::cos(a))),
                              static_cast<int>(std::lround(200 + along * std::sin(a)))};
                EXPECT_FALSE(t.locate(cue, q, automatic).found) << "cue " << along;
            }
        }
    }
}

// The cue stick alone, pointed anywhere on it, tip to butt and edge to edge,
// at every few degrees: no ball, in either mode. Towards the butt the stick
// is about as wide as a ball, and a circle of about a ball's size fits inside
// it, away from the chords' centre along the stick.
TEST(VisionSecondLook, CueStickAloneIsNoBallAnywhereAlongIt) {
    constexpr double Length = 250;
    for (int kind = SnookerOriginal; kind <= PoolEnlarged; ++kind) {
        const Table t(kind);
        for (int deg = 0; deg < 180; deg += 3) {
            const double a = deg * Pi / 180, ux = std::cos(a), uy = std::sin(a);
            Image cue = t.reference;
            paintCue(cue, 300, 200, 300 + Length * ux, 200 + Length * uy);
            int pointers = 0;
            for (int along = 0; along <= Length; along += 2)
                for (int across = -6; across <= 6; ++across) {
                    const Point q{static_cast<int>(std::lround(300 + along * ux - across * uy)),
                                  static_cast<int>(std::lround(200 + along * uy + across * ux))};
                    if (cue.pixelAt(q.x, q.y) == t.reference.pixelAt(q.x, q.y)) continue;  // beside the stick
                    ++pointers;
                    for (bool automatic : {true, false})
                        EXPECT_FALSE(t.locate(cue, q, automatic).found)
                            << "kind " << kind << " at " << deg << " along " << along << " across " << across
                            << (automatic ? " automatic" : " hotkey");
                }
            EXPECT_GT(pointers, 1000);  // the sweep covers the stick
        }
    }
}

// The aiming line one pixel wide alone, at every angle: a circle through the
// pointed pixel and points of the line far along it can seem a ball's outline,
// but its middle is cloth, so the pointer finds no ball in any mode.
TEST(VisionSecondLook, OnePixelLineAloneIsNoBall) {
    for (int kind = SnookerOriginal; kind <= PoolEnlarged; ++kind) {
        const Table t(kind);
        for (int deg = 0; deg < 180; deg += 2) {
            const double a = deg * Pi / 180;
            Image line = t.reference;
            paintLine(line, 300, 200, 300 + 200 * std::cos(a), 200 + 200 * std::sin(a), LineWhite, 1.0);
            for (int along = 0; along < 120; along += 3) {
                const Point q{static_cast<int>(std::lround(300 + along * std::cos(a))),
                              static_cast<int>(std::lround(200 + along * std::sin(a)))};
                if (line.pixelAt(q.x, q.y) == t.reference.pixelAt(q.x, q.y)) continue;  // between the line's pixels
                for (bool automatic : {true, false})
                    EXPECT_FALSE(t.locate(line, q, automatic).found)
                        << "kind " << kind << " at " << deg << " along " << along << (automatic ? " automatic" : " hotkey");
            }
        }
    }
}

}  // namespace
}  // namespace velmora
