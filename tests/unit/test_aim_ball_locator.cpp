// The ball locator on the in-memory desktop: outcomes, chord rounding, search
// limits, picture borders, the size check and the yields between probes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ball_art.h"
#include "rules/aim/aim_view.h"
#include "test_aim_fixture.h"
#include "vision/locator.h"

namespace velmora {
namespace {

using testing::AimFixture;
using testing::KindRadius;

// A sentinel that no measurement produces, to see whether markRadius was touched.
constexpr float Untouched = -7.25f;

TEST(AimBallLocator, PointedTablePixelEndsAtOnceWithTheInputPoint) {
    AimFixture f;
    f.state.markRadius = Untouched;
    f.disc(300, 200, 10.2);
    const Point pointed = f.screen(330, 200);  // cloth beside the ball
    const Point got = locateBall(f.ctx, pointed);
    EXPECT_FALSE(f.state.ballFound);
    EXPECT_EQ(got, pointed);
    EXPECT_EQ(f.state.markRadius, Untouched);
    EXPECT_EQ(f.desk.captures, 1);
    EXPECT_EQ(f.desk.yields, 0);
}

TEST(AimBallLocator, PointLeftOfOrAboveTheWindowCountsAsTable) {
    // Outside both pictures each read is PixelOutside, and two of those are
    // equal, although the screen there is not cloth.
    for (Point rel : {Point{-3, 200}, Point{300, -1}, Point{-20, -20}}) {
        AimFixture f;
        f.state.markRadius = Untouched;
        const Point pointed = f.screen(rel.x, rel.y);
        EXPECT_EQ(locateBall(f.ctx, pointed), pointed);
        EXPECT_FALSE(f.state.ballFound);
        EXPECT_EQ(f.state.markRadius, Untouched);
    }
}

TEST(AimBallLocator, LoneSpeckFailsAnEdgeScanWithOrigin) {
    AimFixture f;
    f.state.markRadius = Untouched;
    f.mark(300, 200);
    EXPECT_EQ(f.locate(300, 200), (Point{0, 0}));
    EXPECT_FALSE(f.state.ballFound);
    EXPECT_EQ(f.state.markRadius, Untouched);
}

TEST(AimBallLocator, CrispBallIsFoundAndMarkRadiusIsTheKindsRadius) {
    AimFixture f;
    f.state.markRadius = Untouched;
    f.disc(300, 200, 10.2);
    const Point got = f.locate(303, 198);
    EXPECT_TRUE(f.state.ballFound);
    EXPECT_EQ(got, f.screen(300, 200));
    EXPECT_EQ(f.state.markRadius, 10.2f);
    EXPECT_FALSE(f.state.locating);
}

// A disc of each kind's own radius, drawn as the table simulator draws it, is
// found in the automatic mode from the pixel nearest its centre, and from a few
// pixels off the centre when the centre is whole.
TEST(AimBallLocator, CrispDiscOfEachKindIsFoundInAutomaticMode) {
    struct Centre { double x, y; };
    const Centre centres[] = {{300, 200}, {300.25, 200.75}, {299.9, 200.4}, {301.1, 199.8}};
    for (int kind = SnookerOriginal; kind <= PoolEnlarged; ++kind) {
        AimFixture f(static_cast<TableKind>(kind));
        ASSERT_EQ(f.ui.triggerMode(), TriggerAutomatic);
        for (const Centre& c : centres) {
            f.disc(c.x, c.y, KindRadius[kind]);
            const int nx = static_cast<int>(std::floor(c.x + 0.5));
            const int ny = static_cast<int>(std::floor(c.y + 0.5));
            std::vector<Point> pointers{{nx, ny}};
            if (c.x == nx && c.y == ny) pointers.insert(pointers.end(), {{nx + 2, ny - 2}, {nx - 2, ny + 1}, {nx, ny + 2}});
            for (Point p : pointers) {
                SCOPED_TRACE(::testing::Message() << "kind " << kind << " centre " << c.x << "," << c.y
                                                  << " pointer " << p.x << "," << p.y);
                f.state.markRadius = Untouched;
                const Point got = f.locate(p.x, p.y);
                EXPECT_TRUE(f.state.ballFound);
                EXPECT_EQ(f.state.markRadius, KindRadius[kind]);
                EXPECT_LE(std::fabs(got.x - f.left() - c.x), 0.5);
                EXPECT_LE(std::fabs(got.y - f.top() - c.y), 0.5);
            }
            for (int j = 180; j <= 222; ++j)
                for (int i = 280; i <= 322; ++i) f.unmark(i, j);  // back to the empty table
        }
    }
}

// Horizontal run on row y from x - (eL - 1) to x + (eR - 1); the vertical
// chord is 23 pixels long through every column of the run (off row y), so cy
// is y whatever cx comes out.
struct ChordCase { int offset; int shift; };  // eL - eR, expected cx - x

TEST(AimBallLocator, HalfChordOffsetRoundsToEven) {
    const ChordCase cases[] = {{1, 0}, {3, -2}, {-3, 2}, {5, -2}, {-1, 0}, {-5, 2}, {2, -1}, {0, 0}};
    for (const ChordCase& c : cases) {
        SCOPED_TRACE(c.offset);
        AimFixture f;
        f.ui.trigger = TriggerHotkey;  // the runs are not ball-sized
        const int x = 300, y = 200;
        const int eR = 14, eL = eR + c.offset;
        f.rect(x - eL + 1, y, x + eR - 1, y);
        f.rect(x - eL + 1, y - 11, x + eR - 1, y - 1);
        f.rect(x - eL + 1, y + 1, x + eR - 1, y + 11);
        const Point got = f.locate(x, y);
        EXPECT_TRUE(f.state.ballFound);
        EXPECT_EQ(got, f.screen(x + c.shift, y));
    }
    // The vertical offset eU - eD rounds the same way: 3 gives y - 2.
    AimFixture f;
    f.ui.trigger = TriggerHotkey;
    f.rect(288, 200 - 15, 312, 200 + 12);  // eU 16, eD 13
    EXPECT_EQ(f.locate(300, 200), f.screen(300, 198));
}

TEST(AimBallLocator, VerticalScansRunAlongTheCorrectedColumnFromThePointedRow) {
    // A cross: a short horizontal arm and, on column 300 only, a long vertical
    // bar. Pointed at (304, 200), the horizontal chord gives cx = 300; the
    // vertical chord of column 300, scanned from row 200, gives cy = 196. The
    // pointer's own column 304 would have given 200.
    AimFixture f;
    f.ui.trigger = TriggerHotkey;
    f.rect(288, 197, 312, 203);
    f.rect(300, 180, 300, 212);
    EXPECT_EQ(f.locate(304, 200), f.screen(300, 196));
    EXPECT_TRUE(f.state.ballFound);
}

// A run to the left of the pointed pixel of `length` pixels (0: the pointed
// pixel alone), a fixed run of 13 to the right (eR 14), and vertical chords of
// 23 through every column off row y. Kind 1 starts every scan at distance 10.
TEST(AimBallLocator, EdgeSearchLimits) {
    struct Case { int length; bool found; int shift; };  // shift: cx - x
    const Case cases[] = {
        {0, false, 0},   // inward search still matching at distance 1
        {1, true, 6},    // inward search ends at its floor: eL 2
        {9, true, 2},    // first probe matches, one step in: eL 10
        {10, true, 2},   // first probe foreign, one step out: eL 11
        {48, true, -18}, // outward: eL 49
        {49, true, -18}, // outward search finds its edge at 50
        {50, false, 0},  // still foreign at 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        AimFixture f;
        f.ui.trigger = TriggerHotkey;
        const int x = 300, y = 200;
        f.rect(x - c.length, y, x + 13, y);
        f.rect(x - 60, y - 11, x + 13, y - 1);
        f.rect(x - 60, y + 1, x + 13, y + 11);
        const Point got = f.locate(x, y);
        EXPECT_EQ(f.state.ballFound, c.found);
        EXPECT_EQ(got, c.found ? f.screen(x + c.shift, y) : (Point{0, 0}));
    }
}

TEST(AimBallLocator, BallTouchingTheWindowBorderEndsAtTheBorder) {
    // Left of the window the screen is not cloth, but the capture stops at the
    // window's edge, so the edge is found at the border: eL 6, eR 11, cx 7.
    AimFixture f;
    f.ui.trigger = TriggerHotkey;
    f.disc(5, 200, 10.2);
    EXPECT_EQ(f.locate(5, 200), f.screen(7, 200));
    EXPECT_TRUE(f.state.ballFound);
}

TEST(AimBallLocator, CaptureWiderThanTheReferenceIsForeignBeyondIt) {
    const int refW = testing::KindWidth[SnookerOriginal];
    {
        // Cloth-coloured or not, a pixel the reference lacks is foreign, so the
        // locate goes on to the scans (and fails there) instead of ending at once.
        AimFixture f;
        f.state.captureWidth = static_cast<int16_t>(refW + 40);
        f.desk.paint(testing::clothImage(60, 50), f.left() + refW, f.top() + 180);
        EXPECT_EQ(f.locate(refW + 5, 200), (Point{0, 0}));
        EXPECT_FALSE(f.state.ballFound);
    }
    for (int extra : {0, 40}) {
        // A ball against the reference's right border: with equal sizes the
        // chords find it, cut off at the border; with a wider capture its run
        // joins the area beyond the reference, a scan finds no edge, and the
        // second look finds the whole ball from its outline on the left.
        SCOPED_TRACE(extra);
        AimFixture f;
        f.ui.trigger = TriggerHotkey;
        f.state.captureWidth = static_cast<int16_t>(refW + extra);
        f.disc(refW - 4, 200, 10.2);
        const Point got = f.locate(refW - 4, 200);
        EXPECT_TRUE(f.state.ballFound);
        if (extra != 0) {
            EXPECT_EQ(got, f.screen(refW - 4, 200));
        }
        LocateInput chords;
        Image whole;
        f.desk.captureScreen(f.left(), f.top(), f.state.captureWidth, f.state.captureHeight, whole);
        chords.box = &whole;
        chords.reference = &f.pictures.reference[SnookerOriginal];
        chords.start = Point{refW - 4, 200};
        chords.kindRadius = 10.2f;
        chords.secondLook = false;
        EXPECT_EQ(locateInBox(chords).found, extra == 0);
    }
}

// A square of foreign pixels measures (half-width + 0.5) along the centre row,
// so half-widths 9, 10 and 11 give about 9.6, 10.5 and 11.5 for kind 1.
TEST(AimBallLocator, SizeCheckOnlyInAutomaticMode) {
    struct Case { int halfWidth; float low, high; bool passesBand; };
    const Case cases[] = {
        {9, 9.4f, 9.7f, false},    // one step inside the band's lower bound
        {10, 10.4f, 10.7f, true},
        {11, 11.4f, 11.7f, false},
    };
    for (const Case& c : cases) {
        for (int mode : {TriggerAutomatic, TriggerRightButton, TriggerHotkey}) {
            SCOPED_TRACE(::testing::Message() << "half-width " << c.halfWidth << " mode " << mode);
            AimFixture f;
            f.ui.trigger = mode;
            f.rect(300 - c.halfWidth, 200 - c.halfWidth, 300 + c.halfWidth, 200 + c.halfWidth);
            const Point got = f.locate(300, 200);
            EXPECT_EQ(got, f.screen(300, 200));  // the centre is returned either way
            const bool found = mode != TriggerAutomatic || c.passesBand;
            EXPECT_EQ(f.state.ballFound, found);
            if (found) {
                EXPECT_EQ(f.state.markRadius, 10.2f);
            } else {
                EXPECT_GT(f.state.markRadius, c.low);  // the measurement itself
                EXPECT_LT(f.state.markRadius, c.high);
            }
        }
    }
}

// The game's marks alone under the pointer, in every trigger mode (which the
// locate reads only for the size check): the aiming line, the ghost-ball ring
// and the cue stick are no ball; the ball the line ends in is found.
TEST(AimBallLocator, MarksAloneAreNoBallInEveryTriggerMode) {
    for (int mode : {TriggerAutomatic, TriggerRightButton, TriggerHotkey}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        AimFixture f;
        f.ui.trigger = mode;
        const int L = f.left(), T = f.top();
        paintLine(f.desk.screen, L + 150, T + 320, L + 300, T + 200, 0xF8F8F8, 2.0);
        paintRing(f.desk.screen, L + 500.4, T + 150.3, 9.7, 0xF8F8F8, 1.5);
        paintCue(f.desk.screen, L + 480, T + 320, L + 700, T + 400);
        const Point onMarks[] = {{200, 280}, {250, 240}, {510, 150}, {500, 140}, {482, 321}, {590, 360}};
        for (Point p : onMarks) {
            ASSERT_TRUE(f.desk.screen.pixelAt(p.x + L, p.y + T) != f.pictures.reference[SnookerOriginal].pixelAt(p.x, p.y));
            f.locate(p.x, p.y);
            EXPECT_FALSE(f.state.ballFound) << p.x << "," << p.y;
        }
        f.disc(300, 200, 10.2);
        paintLine(f.desk.screen, L + 150, T + 320, L + 300, T + 200, 0xF8F8F8, 2.0);
        EXPECT_EQ(f.locate(303, 198), f.screen(300, 200));
        EXPECT_TRUE(f.state.ballFound);
    }
}

TEST(AimBallLocator, RadiusStepsDriftFromTenthsAndTheBandsAreInclusive) {
    float r = 10.0f;
    for (int i = 0; i < 10; ++i) r = stepRadius(r, 0.1);
    EXPECT_EQ(r, 11.0000038f);
    EXPECT_GT(r, 11.0f);
    EXPECT_FALSE(radiusInBand(SnookerOriginal, r));  // ten steps from 10 overshoot 11

    struct Case { int kind; float r; bool in; };
    const Case cases[] = {
        {1, 10.0f, true},  {1, 11.0f, true},  {1, 9.99f, false}, {1, 10.5f, true},
        {2, 13.0f, true},  {2, 14.0f, true},  {2, 14.01f, false},
        {3, 12.0f, true},  {3, 13.0f, true},  {3, 11.99f, false},
        {4, 15.0f, true},  {4, 17.0f, true},  {4, 17.01f, false}, {4, 14.99f, false},
        {0, 10.5f, false}, {5, 10.5f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(radiusInBand(c.kind, c.r), c.in) << c.kind << " " << c.r;
}

TEST(AimBallLocator, RadiusMeasurementLimitsFailWithTheCentre) {
    // Cross shapes whose centre row differs from the pointed row: the vertical
    // chord of column 300 runs from row 187 to row 201, so cy is 194.
    {
        // Row 194 foreign far to the right: the measurement passes 50.
        AimFixture f;
        f.ui.trigger = TriggerHotkey;
        f.rect(288, 200, 312, 200);
        f.rect(300, 187, 300, 201);
        f.rect(300, 194, 380, 194);
        EXPECT_EQ(f.locate(300, 200), f.screen(300, 194));
        EXPECT_FALSE(f.state.ballFound);
        // 401 steps of 0.1 from 10, each taken in double and stored as float.
        EXPECT_EQ(f.state.markRadius, 50.0998077f);
    }
    {
        // Column 300 has a gap on rows 191..199, so (300, 194) itself is cloth:
        // the inward measurement matches all the way down and reaches 0.
        AimFixture f;
        f.ui.trigger = TriggerHotkey;
        f.rect(288, 200, 312, 200);
        f.rect(300, 187, 300, 190);
        f.mark(300, 201);
        EXPECT_EQ(f.locate(300, 200), f.screen(300, 194));
        EXPECT_FALSE(f.state.ballFound);
        EXPECT_EQ(f.state.markRadius, -1.86115506e-06f);  // a hundred steps down from 10
    }
}

TEST(AimBallLocator, YieldsOnlyBetweenProbesThatContinueASearch) {
    // Squares of each half-width h, kind 1 (scans start at 10): each scan yields
    // once per probe that neither is the first nor ends the search.
    struct Case { int halfWidth; int scanYields; };
    const Case cases[] = {{10, 0}, {11, 4}, {12, 8}, {8, 4}, {7, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.halfWidth);
        AimFixture f;
        f.ui.trigger = TriggerHotkey;
        f.rect(300 - c.halfWidth, 200 - c.halfWidth, 300 + c.halfWidth, 200 + c.halfWidth);
        f.state.markRadius = Untouched;
        std::vector<float> seen;
        f.desk.onYield = [&] { seen.push_back(f.state.markRadius); };
        f.locate(300, 200);
        ASSERT_TRUE(f.state.ballFound);
        int scanYields = 0;
        for (float r : seen) scanYields += r == Untouched;
        EXPECT_EQ(scanYields, c.scanYields);
    }

    // The radius measurement of a square of half-width 12 goes out from 10 to
    // about 12.5: no yield between the probes at 10 and 10.1, then one before
    // every further probe, each seeing the working value one step on.
    AimFixture f;
    f.rect(288, 188, 312, 212);
    std::vector<float> seen;
    f.desk.onYield = [&] { seen.push_back(f.state.markRadius); };
    f.locate(300, 200);
    const std::vector<float> radiusYields(seen.begin() + 8, seen.end());
    ASSERT_FALSE(radiusYields.empty());
    EXPECT_NEAR(radiusYields.front(), 10.2f, 1e-4);
    for (size_t i = 1; i < radiusYields.size(); ++i) EXPECT_NEAR(radiusYields[i] - radiusYields[i - 1], 0.1f, 1e-4);
    EXPECT_FALSE(f.state.ballFound);  // 12.5 is outside kind 1's band
    EXPECT_EQ(f.state.markRadius, radiusYields.back());  // the yield before the last probe
    EXPECT_NEAR(f.state.markRadius, 12.5f, 0.11f);
}

TEST(AimBallLocator, WindowMovedOrKindChangedDuringAYieldDoesNotShiftTheComparison) {
    // A tracking tick may run inside a yield and rewrite the window and the kind;
    // the locate keeps comparing the capture it took, in the frame it took it in.
    // The disc yields only while measuring its radius; the square (half-width
    // 12) already during its edge scans.
    for (bool square : {false, true}) {
        SCOPED_TRACE(square ? "square" : "disc");
        AimFixture f;
        if (square) {
            f.ui.trigger = TriggerHotkey;
            f.rect(288, 188, 312, 212);
        } else {
            f.disc(300, 200, 10.2);
        }
        const Point expected = f.screen(300, 200);
        bool moved = false;
        f.desk.onYield = [&] {
            if (moved) return;
            moved = true;
            f.state.gameWindow.left = static_cast<int16_t>(f.state.gameWindow.left + 7);
            setKindAndScale(f.state, KindNone, f.state.scalePercent);
        };
        const Point got = f.locate(300, 200);
        EXPECT_TRUE(moved);
        EXPECT_TRUE(f.state.ballFound);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(f.state.markRadius, 10.2f);
    }
}

TEST(AimBallLocator, FractionalReadTakesTheNearestPixel) {
    Image img(5, 2);
    for (int i = 0; i < 5; ++i) img.set(i, 1, 0x100u + static_cast<uint32_t>(i));
    struct Case { float x; int32_t expected; };
    const Case cases[] = {
        {2.0f, 0x102},  {2.49f, 0x102}, {2.5f, 0x103},          {1.5f, 0x102},
        {-0.5f, 0x100}, {-0.51f, PixelOutside}, {4.49f, 0x104}, {4.5f, PixelOutside},
        {NAN, PixelOutside}, {1e10f, PixelOutside}, {-1e10f, PixelOutside},
    };
    for (const Case& c : cases) EXPECT_EQ(pixelAtFractional(img, c.x, 1), c.expected) << c.x;
    EXPECT_EQ(pixelAtFractional(img, 1.0f, 2), PixelOutside);
}

TEST(AimBallLocator, MatchesReferenceComparesCaptureAndReferenceInTheWindowFrame) {
    AimFixture f;
    f.mark(300, 200);
    f.mark(420, 200);  // beyond the box of a locate from (300, 200)
    captureGameWindow(f.ctx, Point{300, 200});
    EXPECT_EQ(f.pictures.capture.width, 50 + 24 + 50 + 1);
    EXPECT_EQ(f.pictures.capture.height, 101);
    EXPECT_FALSE(matchesReference(f.ctx, f.left() + 300, f.top() + 200));
    EXPECT_TRUE(matchesReference(f.ctx, f.left() + 301, f.top() + 200));
    EXPECT_TRUE(matchesReference(f.ctx, f.left() - 1, f.top()));  // outside both
    // Outside the box the capture reads off-picture: foreign, whatever the screen shows.
    EXPECT_FALSE(matchesReference(f.ctx, f.left() + 380, f.top() + 250));
}

// The box a locate copies: the start's neighbourhood out to the scan limits
// and the radius row, clipped to the window's capture area.
TEST(AimBallLocator, CapturesOnlyTheBoxTheLocateCanRead) {
    struct Case { Point start; Box box; };
    const Case cases[] = {
        {{300, 200}, {250, 150, 375, 251}},
        {{10, 20}, {0, 0, 85, 71}},            // clipped at the window's top-left corner
        {{790, 455}, {740, 405, 800, 462}},    // and at its bottom-right
        {{-75, 200}, {0, 0, 0, 0}},            // nothing of the window within reach
        {{-74, 200}, {0, 150, 1, 251}},
        {{-40, 200}, {0, 150, 35, 251}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start.x << "," << c.start.y);
        AimFixture f;
        const Box box = captureBoxFor(f.state, c.start);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        f.locate(c.start.x, c.start.y);
        EXPECT_EQ(f.desk.captures, 1);
        EXPECT_EQ(f.desk.lastCapture.left, f.left() + box.left);
        EXPECT_EQ(f.desk.lastCapture.top, f.top() + box.top);
        EXPECT_EQ(f.desk.lastCapture.right - f.desk.lastCapture.left, box.width());
        EXPECT_EQ(f.desk.lastCapture.bottom - f.desk.lastCapture.top, box.height());
    }
}

}  // namespace
}  // namespace velmora
