// The whole-table choices in the aim: the scan only while one is on, the cue
// ball told apart, pots that cannot be made, the smarter pocket choice, the
// cue ball's guide lines and the bank paths on F3.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rules/aim/aim_view.h"
#include "test_aim_fixture.h"

namespace velmora {
namespace {

using testing::AimFixture;

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t RedBall = rgb(200, 20, 20);
constexpr uint32_t YellowBall = rgb(240, 200, 20);
constexpr double R = 10.2;

// Kind 1, the snooker pockets; cloth 37..763 x 60..428, so the rails (one
// radius in from the noses) are x 46.7 and 753.3, y 69.7 and 418.3.
struct Table : AimFixture {
    Table() { snookerPockets(); }
    void option(TableOption o, bool on = true) { ui.table[static_cast<int>(o)] = on; }
    void ball(double x, double y, uint32_t colour) { disc(x, y, R, colour); }
    // A red object ball at (x, y), the cursor on it, and an aim.
    void aimAtRed(int x, int y) {
        ball(x, y, RedBall);
        pointAt(x, y);
        aimAtCursor(ctx);
    }
    std::vector<OverlayOp> ops(uint32_t colour, OverlayOp::Kind kind) const {
        std::vector<OverlayOp> out;
        for (const OverlayOp& op : desk.overlayShown())
            if (op.colour == colour && op.kind == kind) out.push_back(op);
        return out;
    }
};

void expectLine(const OverlayOp& op, double x1, double y1, double x2, double y2, double tolerance = 0.01) {
    EXPECT_NEAR(op.a, x1, tolerance);
    EXPECT_NEAR(op.b, y1, tolerance);
    EXPECT_NEAR(op.c, x2, tolerance);
    EXPECT_NEAR(op.d, y2, tolerance);
}

TEST(AimTableGuides, WithEveryChoiceOffNothingNewRuns) {
    Table f;
    f.ball(350, 193, White);
    f.aimAtRed(400, 300);
    EXPECT_EQ(f.desk.captures, 1);
    EXPECT_FALSE(f.state.balls.scanned);
    EXPECT_EQ(f.state.aim.pocketIndex, 5);
    for (const OverlayOp& op : f.desk.overlayLog)
        for (uint32_t c : {ColourCuePath, ColourTangent, ColourRolling, ColourBlocked, ColourTwoCushion})
            EXPECT_NE(op.colour, c);
}

TEST(AimTableGuides, FindsTheCueBallAmongOthersAndDrawsItsLines) {
    Table f;
    f.option(TableOption::CueLine);
    f.option(TableOption::CueAfter);
    f.ball(150, 250, YellowBall);
    f.ball(350, 193, White);
    f.ball(600, 150, YellowBall);
    f.aimAtRed(400, 300);

    // One copy of the whole table: the locate reads it as its box, the scan after it.
    EXPECT_EQ(f.desk.captures, 1);
    const TableBalls& balls = f.state.balls;
    ASSERT_TRUE(balls.scanned);
    EXPECT_EQ(balls.count, 4);
    ASSERT_GE(balls.cue, 0);
    EXPECT_EQ(balls.x[balls.cue], 350);
    EXPECT_EQ(balls.y[balls.cue], 193);
    EXPECT_EQ(f.state.aim.pocketIndex, 5);  // still the nearest pocket

    // Ghost point for the bottom-middle pocket: (400, 300 - 2R).
    const double gy = 300 - 2 * R;
    const auto cueLine = f.ops(ColourCuePath, OverlayOp::Kind::Line);
    ASSERT_EQ(cueLine.size(), 1u);
    expectLine(cueLine[0], 350, 193, 400, gy);

    // Cut: the cue ball comes in 50 across and 86.6 down. Stun: along the
    // tangent, square to the line of centres (straight down), to the right
    // rail. Rolling: atan(2/7 · cot(cut)) off the tangent, five radii long.
    const double cut = std::atan2(50.0, gy - 193);
    const auto tangent = f.ops(ColourTangent, OverlayOp::Kind::Line);
    ASSERT_EQ(tangent.size(), 1u);
    // Drawn towards the ghost-ball point, which the line leaves out: the cursor's pixel.
    expectLine(tangent[0], 763.5 - R, gy, 400, gy);
    const double off = std::atan(2.0 / 7.0 / std::tan(cut));
    const auto rolling = f.ops(ColourRolling, OverlayOp::Kind::Line);
    ASSERT_EQ(rolling.size(), 1u);
    expectLine(rolling[0], 400 + 5 * R * std::cos(off), gy + 5 * R * std::sin(off), 400, gy);

    // The tick that follows the cursor on the ball draws them again.
    f.pointAt(400, 280);  // on the chosen aim point
    aimTrackingTick(f.ctx);
    EXPECT_EQ(f.ops(ColourCuePath, OverlayOp::Kind::Line).size(), 1u);
    EXPECT_EQ(f.ops(ColourTangent, OverlayOp::Kind::Line).size(), 1u);
    EXPECT_EQ(f.ops(ColourRolling, OverlayOp::Kind::Line).size(), 1u);

    // Guides off: nothing of it.
    f.ui.guides = false;
    f.pointAt(400, 300);
    aimAtCursor(f.ctx);
    EXPECT_EQ(f.desk.overlayShown().size(), 0u);
    EXPECT_TRUE(f.ops(ColourCuePath, OverlayOp::Kind::Line).empty());
}

TEST(AimTableGuides, WithoutACueBallThereAreNoCueLines) {
    Table f;
    f.option(TableOption::CueLine);
    f.option(TableOption::CueAfter);
    f.ball(150, 250, YellowBall);
    // The aimed ball itself is white: it is not its own cue ball.
    f.ball(400, 300, White);
    f.pointAt(400, 300);
    aimAtCursor(f.ctx);
    ASSERT_TRUE(f.state.balls.scanned);
    EXPECT_EQ(f.state.balls.cue, -1);
    EXPECT_TRUE(f.ops(ColourCuePath, OverlayOp::Kind::Line).empty());
    EXPECT_TRUE(f.ops(ColourTangent, OverlayOp::Kind::Line).empty());
}

// Object ball (400, 300), cue ball (300, 200), a yellow ball at (400, 370) in
// the way to the nearest pocket (5, bottom-middle) and one at (150, 250) off
// every path. Worked out: pockets 1 to 4 need cuts of 170°, 140°, 86.8° and
// 122°; pocket 6 is makeable with a cut of 29.5°.
struct BlockedNearest : Table {
    BlockedNearest() {
        ball(300, 200, White);
        ball(400, 370, YellowBall);
        ball(150, 250, YellowBall);
    }
};

TEST(AimTableGuides, PocketsThatCannotBeMadeAreMarkedAndTheSmarterChoiceSkipsThem) {
    BlockedNearest f;
    f.option(TableOption::PotMarks);
    f.aimAtRed(400, 300);
    EXPECT_EQ(f.state.aim.pocketIndex, 5);  // the choice is still the nearest pocket
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        const PotCheck pot = potCheck(f.ctx, k);
        EXPECT_EQ(pot.makeable, k == 6);
        EXPECT_EQ(pot.objectPathClear, k != 5);
    }
    EXPECT_NEAR(potCheck(f.ctx, 6).cutDegrees, 29.46, 0.01);
    EXPECT_NEAR(potCheck(f.ctx, 3).cutDegrees, 86.83, 0.01);

    // The aim action draws the aim points of pockets 1..5 in the blocked colour.
    const auto blocked = f.ops(ColourBlocked, OverlayOp::Kind::Circle);
    ASSERT_EQ(blocked.size(), 5u);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(blocked[static_cast<size_t>(k - 1)].a, f.state.aim.aimPointX[k]);
        EXPECT_EQ(blocked[static_cast<size_t>(k - 1)].b, f.state.aim.aimPointY[k]);
    }
    // The tick draws pockets and aim points: both of 1..5 blocked, 6 red.
    f.pointAt(400, 280);  // on the chosen aim point
    aimTrackingTick(f.ctx);
    EXPECT_EQ(f.ops(ColourBlocked, OverlayOp::Kind::Circle).size(), 10u);
    int redAtPocket6 = 0;
    for (const OverlayOp& op : f.ops(ColourRed, OverlayOp::Kind::Circle))
        redAtPocket6 += op.a == 765 && op.b == 430;
    EXPECT_EQ(redAtPocket6, 1);

    // The smarter choice takes pocket 6, and the cursor goes to its aim point.
    BlockedNearest s;
    s.option(TableOption::SmartPocket);
    s.aimAtRed(400, 300);
    EXPECT_EQ(s.state.aim.pocketIndex, 6);
    EXPECT_EQ(s.desk.cursorMoves.back(), s.screen(s.state.aim.aimPointX[6], s.state.aim.aimPointY[6]));
    // Marks were not asked for: none drawn apart.
    EXPECT_TRUE(s.ops(ColourBlocked, OverlayOp::Kind::Circle).empty());
}

TEST(AimTableGuides, SmarterChoiceTakesTheSmallestCutAndFallsBackToTheNearest) {
    // Object ball (400, 300) as above.
    struct Case {
        const char* name;
        int cueX, cueY;  // 0, 0: no cue ball
        std::vector<std::pair<int, int>> blockers;
        int chosen;
    };
    const Case cases[] = {
        // Cue ball up-left: the bottom-right pocket, cut 29.5°, beats the
        // bottom-middle one (nearest, 51.5°).
        {"smallest cut wins over nearest", 300, 200, {}, 6},
        // Both the nearest pocket and pocket 6 blocked: nothing makeable.
        {"nothing makeable: the nearest", 300, 200, {{400, 370}, {560, 360}}, 5},
        // No cue ball: the nearest pocket whose path is clear (top-middle, 250 away).
        {"no cue ball: nearest clear path", 0, 0, {{400, 370}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table f;
        f.option(TableOption::SmartPocket);
        if (c.cueX) f.ball(c.cueX, c.cueY, White);
        for (const auto& [x, y] : c.blockers) f.ball(x, y, YellowBall);
        f.aimAtRed(400, 300);
        EXPECT_EQ(f.state.aim.pocketIndex, c.chosen);
    }
}

// Each aim copies the table anew, once, and plans from that copy alone: a
// ball that moved since the last aim is planned where it now lies, and a copy
// from before the window moved (during the locate's yield) is never scanned.
TEST(AimTableGuides, EachAimCopiesTheWholeTableOnceAndNeverPlansFromAnOlderCopy) {
    Table f;
    f.option(TableOption::CueLine);
    f.ball(350, 193, White);
    f.ball(150, 250, YellowBall);
    f.aimAtRed(400, 300);
    EXPECT_EQ(f.desk.captures, 1);
    const Box copied = f.desk.lastCapture;
    EXPECT_EQ(copied.left, f.left());
    EXPECT_EQ(copied.top, f.top());
    EXPECT_EQ(copied.right - copied.left, 800);
    EXPECT_EQ(copied.bottom - copied.top, 462);
    ASSERT_GE(f.state.balls.cue, 0);
    EXPECT_EQ(f.state.balls.x[f.state.balls.cue], 350);

    // The cue ball rolls elsewhere, the yellow ball leaves the table: the next
    // aim at the same ball sees the table as it is now.
    for (int j = 193 - 12; j <= 193 + 12; ++j)
        for (int i = 350 - 12; i <= 350 + 12; ++i) f.unmark(i, j);
    for (int j = 250 - 12; j <= 250 + 12; ++j)
        for (int i = 150 - 12; i <= 150 + 12; ++i) f.unmark(i, j);
    f.ball(500, 180, White);
    f.aimAtRed(400, 300);
    EXPECT_EQ(f.desk.captures, 2);
    const TableBalls& balls = f.state.balls;
    EXPECT_EQ(balls.count, 2);
    ASSERT_GE(balls.cue, 0);
    EXPECT_EQ(balls.x[balls.cue], 500);
    EXPECT_EQ(balls.y[balls.cue], 180);
    const auto cueLine = f.ops(ColourCuePath, OverlayOp::Kind::Line);
    ASSERT_EQ(cueLine.size(), 1u);
    expectLine(cueLine[0], 500, 180, 400, 300 - 2 * R);

    // The window moves by 40 px while the locate lets other messages run (the
    // tracking tick follows it): the locate's copy shows the old place, so the
    // scan copies the table where it is now and finds the balls there.
    const int oldLeft = f.left();
    const Image table = f.desk.screen;
    f.desk.onYield = [&f, &table, oldLeft] {
        if (f.state.gameWindow.left != oldLeft) return;
        f.state.gameWindow.left = static_cast<int16_t>(oldLeft + 40);
        f.desk.windows.front().rect.left += 40;
        f.desk.windows.front().rect.right += 40;
        for (int y = 0; y < table.height; ++y)
            for (int x = 0; x < table.width; ++x)
                f.desk.screen.set(x, y, x >= 40 ? table.pixelAt(x - 40, y) : 0x303030u);
    };
    f.pointAt(400, 300);
    aimAtCursor(f.ctx);
    EXPECT_EQ(f.desk.captures, 4);
    EXPECT_EQ(f.desk.lastCapture.left, oldLeft + 40);
    ASSERT_TRUE(f.state.balls.scanned);
    EXPECT_EQ(f.state.balls.count, 2);
    ASSERT_GE(f.state.balls.cue, 0);
    EXPECT_EQ(f.state.balls.x[f.state.balls.cue], 500);
}

TEST(AimTableGuides, ACaptureOfLessThanTheWindowIsReplacedByOneOfTheWholeTable) {
    Table f;
    f.option(TableOption::SmartPocket);
    f.ball(300, 200, White);
    f.ball(400, 370, YellowBall);
    // The locate copies only a box (as a capture around the cursor would).
    f.state.captureWidth = 450;
    f.state.captureHeight = 320;
    f.aimAtRed(400, 300);
    EXPECT_EQ(f.desk.captures, 2);
    EXPECT_EQ(f.pictures.tableCapture.width, 800);
    EXPECT_EQ(f.state.balls.count, 3);
    EXPECT_EQ(f.state.aim.pocketIndex, 6);
}

TEST(AimTableGuides, BankModeDrawsPathsOffOneAndTwoCushionsAtTheRails) {
    Table f;
    f.option(TableOption::TwoCushion);
    f.aimAtRed(300, 250);  // becomes the previous target Q
    f.aimAtRed(500, 250);  // the target T
    f.state.aim.bankShotMode = true;
    f.desk.overlayLog.clear();
    aimTrackingTick(f.ctx);

    // Rails: x 46.7 and 753.3, y 69.7 and 418.3. T (500, 250), Q (300, 250).
    // One cushion, top: the images meet it half way, at (400, 69.7).
    const double top = 59.5 + R, bottom = 428.5 - R, left = 36.5 + R, right = 763.5 - R;
    const auto yellow = f.ops(ColourYellow, OverlayOp::Kind::Line);
    ASSERT_EQ(yellow.size(), 8u);  // two legs off each cushion
    expectLine(yellow[0], 500, 250, 400, top);
    expectLine(yellow[1], 400, top, 300, 250);
    expectLine(yellow[2], 500, 250, 400, bottom);
    expectLine(yellow[3], 400, bottom, 300, 250);

    // Two cushions, top then bottom: Q's image in the bottom rail, then in the
    // top rail, at y 2·top - (2·bottom - 250); the line to it meets the top
    // rail a third of the way across (the legs: 180.3 up, 348.6 down, 168.3 up).
    const auto violet = f.ops(ColourTwoCushion, OverlayOp::Kind::Line);
    ASSERT_FALSE(violet.empty());
    ASSERT_EQ(violet.size() % 3, 0u);
    const double up = 250 - top, across = bottom - top, down = bottom - 250;
    const double x1 = 500 - 200 * up / (up + across + down);
    const double x2 = x1 - 200 * across / (up + across + down);
    bool found = false;
    for (size_t i = 0; i + 2 < violet.size(); i += 3)
        if (std::fabs(violet[i].d - top) < 1e-3 && std::fabs(violet[i + 1].d - bottom) < 1e-3) {
            found = true;
            expectLine(violet[i], 500, 250, x1, top);
            expectLine(violet[i + 1], x1, top, x2, bottom);
            expectLine(violet[i + 2], x2, bottom, 300, 250);
        }
    EXPECT_TRUE(found);
    // Every leg stays on the table, between the rails.
    for (const OverlayOp& op : violet)
        for (auto [x, y] : {std::pair{op.a, op.b}, std::pair{op.c, op.d}}) {
            EXPECT_GE(x, left - 1e-3);
            EXPECT_LE(x, right + 1e-3);
            EXPECT_GE(y, top - 1e-3);
            EXPECT_LE(y, bottom + 1e-3);
        }
    // And the direct line, as before.
    ASSERT_EQ(f.ops(ColourMagenta, OverlayOp::Kind::Line).size(), 1u);

    // Off: the nine lines of the one-cushion bank as before, no violet.
    f.option(TableOption::TwoCushion, false);
    f.desk.overlayLog.clear();
    aimTrackingTick(f.ctx);
    EXPECT_EQ(f.ops(ColourYellow, OverlayOp::Kind::Line).size(), 8u);
    EXPECT_TRUE(f.ops(ColourTwoCushion, OverlayOp::Kind::Line).empty());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A kick found by the aim is held by the tick: the cursor on its first
// cushion point, the path drawn again while the cursor stays there, the aim
// ended once the cursor leaves.
TEST(AimTableGuides, TheTickHoldsAKickWhileTheCursorStaysOnItsCushionPoint) {
    Table f;
    f.option(TableOption::Kicks);
    // The target (600, 250) towards pocket 6; the cue ball (150, 150) and a ball
    // half-way on its straight line to the ghost-ball point.
    const double d = std::hypot(165.0, 180.0);
    const double gx = 600 - 2 * R * 165 / d, gy = 250 - 2 * R * 180 / d;
    f.ball(150, 150, White);
    f.ball(std::round((150 + gx) / 2), std::round((150 + gy) / 2), YellowBall);
    f.aimAtRed(600, 250);
    // Off the top rail (y 69.7): the line to the ghost point's mirror image.
    const double top = 69.7, imageY = 2 * top - gy;
    const double cx = 150 + (150 - top) / (150 - imageY) * (gx - 150);
    const Point cushion = f.screen(static_cast<int>(std::lround(cx)), 70);
    ASSERT_EQ(f.state.aim.shot, AimShot::Kick);
    EXPECT_EQ(f.desk.cursor, cushion);
    EXPECT_FALSE(f.ops(ColourKickBest, OverlayOp::Kind::Line).empty());

    // The next tick finds the cursor there: the same path, the cursor kept.
    f.desk.overlayLog.clear();
    aimTrackingTick(f.ctx);
    EXPECT_TRUE(f.state.aim.aimActive);
    EXPECT_EQ(f.state.aim.shot, AimShot::Kick);
    EXPECT_EQ(f.desk.cursor, cushion);
    EXPECT_EQ(f.ops(ColourKickBest, OverlayOp::Kind::Line).size(), 2u);

    // Nudged a few pixels by the player: put back on the cushion point.
    f.desk.cursor = Point{cushion.x + 5, cushion.y + 4};
    aimTrackingTick(f.ctx);
    EXPECT_EQ(f.desk.cursor, cushion);

    // Far from both the cushion point and the ball: the aim ends.
    f.pointAt(400, 330);
    aimTrackingTick(f.ctx);
    EXPECT_FALSE(f.state.aim.aimActive);
    EXPECT_EQ(f.state.aim.shot, AimShot::Pot);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(AimTableGuides, WithoutCursorMovesAKickStaysDrawnWhileTheCursorRestsOnTheBall) {
    Table f;
    f.option(TableOption::Kicks);
    f.ui.aim = false;
    const double d = std::hypot(165.0, 180.0);
    const double gx = 600 - 2 * R * 165 / d, gy = 250 - 2 * R * 180 / d;
    f.ball(150, 150, White);
    f.ball(std::round((150 + gx) / 2), std::round((150 + gy) / 2), YellowBall);
    f.aimAtRed(600, 250);
    ASSERT_EQ(f.state.aim.shot, AimShot::Kick);
    EXPECT_EQ(f.desk.cursor, f.screen(600, 250)) << "not moved";
    f.desk.overlayLog.clear();
    aimTrackingTick(f.ctx);
    EXPECT_EQ(f.state.aim.shot, AimShot::Kick);
    EXPECT_EQ(f.ops(ColourKickBest, OverlayOp::Kind::Line).size(), 2u);
    EXPECT_EQ(f.desk.cursor, f.screen(600, 250));
    // The fine-tune keys place the cursor on the kick's cushion point, not on the ghost point.
    f.state.aim.aimNudgeX = 1;
    placeCursorOnAim(f.ctx);
    EXPECT_EQ(f.desk.cursor, f.screen(f.state.aim.shotX + 1, f.state.aim.shotY));
}

}  // namespace
}  // namespace velmora
