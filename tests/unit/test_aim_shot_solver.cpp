// The shot solver on the in-memory desktop: ghost-ball points, the aim action,
// the reset, the cursor placement and the aim-tracking tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/aim/shot_solver.h"
#include "rules/input/hotkeys.h"
#include "rules/input/mouse_hook.h"
#include "test_aim_fixture.h"

namespace velmora {
namespace {

using testing::AimFixture;
using testing::describe;
using Lines = std::vector<std::string>;

// Kind 1 with the snooker pocket table, window at (120, 80).
struct Solver : AimFixture {
    Solver() { snookerPockets(); }
};

TEST(AimShotSolver, GhostBallPointIsTwoRadiiBeyondTheBallFromThePocket) {
    struct Case { int px, py; float r; int ax, ay; };
    const Case cases[] = {
        {35, 58, 10.2f, 417, 311},    // d about 437.94
        {400, 50, 10.2f, 400, 320},   // d 250
        {400, 200, 0.25f, 400, 300},  // 300.5: an exact half goes to the even neighbour
        {400, 200, 0.75f, 400, 302},  // 301.5
        {500, 300, 0.25f, 400, 300},  // 399.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.px << "," << c.py << " R " << c.r);
        Solver f;
        f.state.markRadius = c.r;
        f.state.aim.targetX = 400;
        f.state.aim.targetY = 300;
        f.state.geometry.pocketX[2] = static_cast<int16_t>(c.px);
        f.state.geometry.pocketY[2] = static_cast<int16_t>(c.py);
        computeAimPoint(f.ctx, 2);
        EXPECT_EQ(f.state.aim.aimPointX[2], c.ax);
        EXPECT_EQ(f.state.aim.aimPointY[2], c.ay);
    }
    // A target on the pocket gives no direction: the slot keeps its point.
    Solver f;
    f.state.markRadius = 10.2f;
    f.state.aim.targetX = 35;
    f.state.aim.targetY = 58;
    f.state.aim.aimPointX[1] = 77;
    f.state.aim.aimPointY[1] = -9;
    computeAimPoint(f.ctx, 1);
    EXPECT_EQ(f.state.aim.aimPointX[1], 77);
    EXPECT_EQ(f.state.aim.aimPointY[1], -9);
}

TEST(AimShotSolver, AimActionDrawsChoosesTheNearestPocketAndPlacesTheCursor) {
    Solver f;
    f.state.aim.targetX = 11;
    f.state.aim.targetY = 22;
    f.state.aim.aimNudgeX = 3;
    f.state.aim.aimNudgeY = -1;
    f.aimAt(400, 300);

    const AimState& aim = f.state.aim;
    EXPECT_TRUE(aim.aimActive);
    EXPECT_EQ(aim.prevTargetX, 11);
    EXPECT_EQ(aim.prevTargetY, 22);
    EXPECT_EQ(aim.targetX, 400);
    EXPECT_EQ(aim.targetY, 300);
    EXPECT_EQ(aim.pocketIndex, 5);  // bottom-middle, 138 away
    EXPECT_EQ(aim.savedAimX, 400);
    EXPECT_EQ(aim.savedAimY, 280);
    ASSERT_EQ(f.desk.cursorMoves.size(), 1u);
    EXPECT_EQ(f.desk.cursorMoves[0], f.screen(400 + 3, 280 - 1));  // plus the fine-tune offset
    EXPECT_EQ(describe(f.desk.overlayLog), (Lines{
                                               "clear",
                                               "circle 400 300 r10.2 red",
                                               "circle 417 311 r10.2 red",
                                               "circle 400 320 r10.2 red",
                                               "circle 383 311 r10.2 red",
                                               "circle 419 293 r10.2 red",
                                               "circle 400 280 r10.2 red",
                                               "circle 381 293 r10.2 red",
                                               "circle 416 312 r10.2 yellow",  // slot 0 at (0, 0)
                                               "line 400 438 400 280 cyan",
                                               "show",
                                           }));
}

TEST(AimShotSolver, PocketChoiceTiesAndSpecialPositions) {
    {
        // Pockets 2 and 3 at the same distance: the lower-numbered one wins,
        // whatever order they lie in.
        Solver f;
        f.setPockets({0, 35, 350, 450, 35, 35, 765}, {0, 58, 300, 300, 430, 438, 430});
        f.aimAt(400, 300);
        EXPECT_EQ(f.state.aim.pocketIndex, 2);
        Solver g;
        g.setPockets({0, 35, 450, 350, 35, 35, 765}, {0, 58, 300, 300, 430, 438, 430});
        g.aimAt(400, 300);
        EXPECT_EQ(g.state.aim.pocketIndex, 2);
    }
    {
        // The target on pocket 4: chosen at distance 0, its aim point untouched.
        Solver f;
        f.setPockets({0, 35, 400, 765, 300, 400, 765}, {0, 58, 50, 58, 200, 438, 430});
        f.state.aim.aimPointX[4] = 123;
        f.state.aim.aimPointY[4] = 45;
        f.aimAt(300, 200);
        EXPECT_EQ(f.state.aim.pocketIndex, 4);
        EXPECT_EQ(f.desk.cursorMoves.back(), f.screen(123, 45));
    }
    {
        // The previous-aim slot right beside the ball is drawn but never chosen...
        Solver f;
        f.state.geometry.pocketX[0] = 405;
        f.state.geometry.pocketY[0] = 300;
        f.aimAt(400, 300);
        EXPECT_EQ(f.state.aim.pocketIndex, 5);
        EXPECT_EQ(f.state.aim.aimPointX[0], 380);
        EXPECT_EQ(f.state.aim.aimPointY[0], 300);
    }
    {
        // ...unless no pocket is nearer than 10000 pixels.
        Solver f;
        f.setPockets({0, -20000, -20000, -20000, -20000, -20000, -20000},
                     {0, -20000, -20000, -20000, -20000, -20000, -20000});
        f.aimAt(400, 300);
        EXPECT_EQ(f.state.aim.pocketIndex, 0);
    }
}

TEST(AimShotSolver, AimActionDoesNothingWithoutABallKindOrGame) {
    struct Case { const char* name; void (*setup)(Solver&); int captures; };
    const Case cases[] = {
        {"no ball", [](Solver&) {}, 1},
        {"no kind", [](Solver& f) { setKindAndScale(f.state, KindNone, f.state.scalePercent); }, 0},
        {"game gone", [](Solver& f) { f.state.gameWindow.processId = 0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Solver f;
        f.state.aim.targetX = 11;
        f.state.aim.aimPointX[5] = 17;
        f.state.markRadius = 3.0f;
        c.setup(f);
        if (std::string(c.name) != "no ball") f.disc(400, 300, 10.2);
        f.pointAt(400, 300);
        aimAtCursor(f.ctx);
        EXPECT_EQ(f.desk.captures, c.captures);
        EXPECT_TRUE(f.desk.overlayLog.empty());
        EXPECT_TRUE(f.desk.cursorMoves.empty());
        EXPECT_FALSE(f.state.aim.aimActive);
        EXPECT_EQ(f.state.aim.targetX, 11);
        EXPECT_EQ(f.state.aim.aimPointX[5], 17);
        EXPECT_EQ(f.state.markRadius, 3.0f);
    }
}

TEST(AimShotSolver, TriggerDuringALocateIsDropped) {
    // The tick, a hotkey and a mouse release can all run inside the locator's
    // yields; none of them may start a second locate.
    Solver f;
    f.disc(400, 300, 10.2);
    f.pointAt(400, 300);
    int inner = 0;
    f.desk.onYield = [&] {
        ++inner;
        aimAtCursor(f.ctx);       // F2 or a right-button release
        aimTrackingTick(f.ctx);   // the automatic tick: no aim active yet
    };
    aimAtCursor(f.ctx);
    EXPECT_GT(inner, 0);
    EXPECT_EQ(f.desk.captures, 1);
    EXPECT_TRUE(f.state.aim.aimActive);
    EXPECT_EQ(f.state.aim.targetX, 400);
    EXPECT_EQ(f.state.aim.prevTargetX, 0);  // the aim ran once
    EXPECT_FALSE(f.state.locating);

    // Once the locate is over the next trigger is served.
    f.desk.onYield = nullptr;
    f.pointAt(400, 300);  // the aim had moved it to the aim point
    aimAtCursor(f.ctx);
    EXPECT_EQ(f.desk.captures, 2);
    EXPECT_EQ(f.state.aim.prevTargetX, 400);
}

TEST(AimShotSolver, GameClosingDuringTheLocateLeavesCursorAndAimAlone) {
    Solver f;
    f.disc(400, 300, 10.2);
    f.pointAt(400, 300);
    f.desk.onYield = [&] { f.state.gameWindow.processId = 0; };  // a tracking tick found it gone
    aimAtCursor(f.ctx);
    EXPECT_TRUE(f.desk.cursorMoves.empty());
    EXPECT_FALSE(f.state.aim.aimActive);
    EXPECT_TRUE(f.desk.overlayLog.empty());
}

TEST(AimShotSolver, GameWindowClosingDuringTheLocateLeavesCursorAndAimAlone) {
    // Closed before any tracking tick noticed: processId still names the game.
    Solver f;
    f.disc(400, 300, 10.2);
    f.pointAt(400, 300);
    f.desk.onYield = [&] { f.desk.windows.clear(); };
    aimAtCursor(f.ctx);
    EXPECT_TRUE(f.desk.cursorMoves.empty());
    EXPECT_FALSE(f.state.aim.aimActive);
    EXPECT_TRUE(f.desk.overlayLog.empty());
}

// Looking the game window up in the window list costs more than the rest of
// an aim: each trigger looks once, and again only when the locate let other
// messages run, during which the game may have closed.
TEST(AimShotSolver, EachTriggerLooksForTheGameWindowOnce) {
    struct Case { const char* name; int mode; void (*trigger)(Solver&); };
    const Case cases[] = {
        {"aim tick", TriggerAutomatic, [](Solver& f) { aimTrackingTick(f.ctx); }},
        {"right button", TriggerRightButton, [](Solver& f) { onMouseEvent(f.ctx, MouseRightUp, f.desk.cursor); }},
        {"F2", TriggerHotkey, [](Solver& f) { onHotkey(f.ctx, 1); }},
    };
    for (const Case& c : cases) {
        for (bool messagesWaiting : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (messagesWaiting ? ", messages waiting" : ""));
            Solver f;
            f.ui.trigger = c.mode;
            f.disc(400, 300, 10.2);
            f.pointAt(405, 300);  // off the centre: the left scan searches outward, and yields
            if (messagesWaiting) f.desk.onYield = [] {};
            f.desk.windowSearches = 0;
            c.trigger(f);
            EXPECT_EQ(f.desk.captures, 1);
            ASSERT_GT(f.desk.yields, 0);
            EXPECT_FALSE(f.desk.cursorMoves.empty());
            EXPECT_EQ(f.desk.windowSearches, messagesWaiting ? 2 : 1);
        }
    }
}

TEST(AimShotSolver, NothingIsPlacedForAGameWindowThatHasClosed) {
    // The tracking tick runs every 2 s, the aim tick every 0.5 s: between them
    // the game may be gone, or started again elsewhere by another process.
    struct Case { const char* name; void (*apply)(Solver&); };
    const Case cases[] = {
        {"closed", [](Solver& f) { f.desk.windows.clear(); }},
        {"another process", [](Solver& f) { f.desk.windows[0].processId = 4243; }},
        {"another window of another title",
         [](Solver& f) { f.desk.windows[0].title = "QQGame"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Solver f;
        f.aimAt(400, 300);
        ASSERT_EQ(f.desk.cursorMoves.size(), 1u);
        c.apply(f);
        f.desk.cursorMoves.clear();
        f.desk.overlayLog.clear();

        // The cursor back on the ball: the follow step would put it on an aim point.
        f.pointAt(401, 301);
        aimTrackingTick(f.ctx);
        placeCursorOnAim(f.ctx);
        EXPECT_TRUE(f.desk.cursorMoves.empty());
        EXPECT_TRUE(f.desk.overlayLog.empty());

        // Nor does a fresh aim start on the ball.
        f.state.aim.aimActive = false;
        f.ui.trigger = TriggerAutomatic;
        const int captures = f.desk.captures;
        aimTrackingTick(f.ctx);
        aimAtCursor(f.ctx);
        EXPECT_EQ(f.desk.captures, captures);
        EXPECT_TRUE(f.desk.cursorMoves.empty());
    }
}

TEST(AimShotSolver, GuidesOffAndCursorOffSettings) {
    {
        Solver f;
        f.ui.guides = false;
        f.aimAt(400, 300);
        EXPECT_EQ(describe(f.desk.overlayLog), (Lines{"clear"}));
        EXPECT_FALSE(f.desk.overlayVisible);
        EXPECT_EQ(f.desk.cursorMoves.size(), 1u);
    }
    {
        Solver f;
        f.ui.aim = false;
        f.aimAt(400, 300);
        EXPECT_TRUE(f.desk.cursorMoves.empty());
        EXPECT_EQ(f.state.aim.savedAimY, 280);  // still follows the aim point
        resetAim(f.ctx);
        EXPECT_EQ(f.state.geometry.pocketX[0], 400);
        EXPECT_EQ(f.state.geometry.pocketY[0], 280);
    }
}

TEST(AimShotSolver, CursorSumsSaturateInsteadOfWrapping) {
    struct Case { int left, aimX, nudgeX; int expected; };
    const Case cases[] = {
        {120, 400, 3, 523},
        {32000, 1000, 500, 32767},
        {-32000, -1000, -500, -32768},
        {32767, 32767, 32767, 32767},
    };
    for (const Case& c : cases) {
        Solver f;
        f.state.gameWindow.left = static_cast<int16_t>(c.left);
        f.state.gameWindow.top = 10;
        f.state.aim.pocketIndex = 6;
        f.state.aim.aimPointX[6] = static_cast<int16_t>(c.aimX);
        f.state.aim.aimPointY[6] = 20;
        f.state.aim.aimNudgeX = static_cast<int16_t>(c.nudgeX);
        f.state.aim.aimNudgeY = 1;
        placeCursorOnAim(f.ctx);
        ASSERT_EQ(f.desk.cursorMoves.size(), 1u);
        EXPECT_EQ(f.desk.cursorMoves[0], (Point{c.expected, 31})) << c.left << " " << c.aimX << " " << c.nudgeX;
    }
}

TEST(AimShotSolver, ResetHandsTheLastAimToSlotZeroAndKeepsTheRest) {
    Solver f;
    f.aimAt(400, 300);
    AimState& aim = f.state.aim;
    aim.bankShotMode = true;
    aim.aimNudgeX = 2;
    f.state.geometry.originX = -5;
    const AimState before = aim;
    resetAim(f.ctx);
    EXPECT_FALSE(aim.aimActive);
    EXPECT_FALSE(aim.bankShotMode);
    EXPECT_EQ(f.state.geometry.pocketX[0], before.savedAimX);
    EXPECT_EQ(f.state.geometry.pocketY[0], before.savedAimY);
    EXPECT_EQ(f.desk.overlayLog.back().kind, OverlayOp::Kind::Clear);
    // Left as they were: target, previous target, pocket, aim points, nudge, origin.
    EXPECT_EQ(aim.targetX, before.targetX);
    EXPECT_EQ(aim.prevTargetY, before.prevTargetY);
    EXPECT_EQ(aim.pocketIndex, before.pocketIndex);
    for (int s = 0; s < 7; ++s) EXPECT_EQ(aim.aimPointX[s], before.aimPointX[s]);
    EXPECT_EQ(aim.aimNudgeX, 2);
    EXPECT_EQ(f.state.geometry.originX, -5);

    // The next aim offers, as slot 0, the point that sends the new ball to the
    // previous aim point (400, 280).
    f.aimAt(200, 280);
    EXPECT_EQ(f.state.aim.aimPointX[0], 180);
    EXPECT_EQ(f.state.aim.aimPointY[0], 280);
}

// --- the aim-tracking tick ---

// An aim in progress with R = 10 (so 3R is 30), the target at (400, 300).
struct Tracking : Solver {
    Tracking() {
        state.markRadius = 10.0f;
        state.aim.aimActive = true;
        state.aim.targetX = 400;
        state.aim.targetY = 300;
        ui.trigger = TriggerHotkey;
    }
};

TEST(AimShotSolver, TickTableTestIsStrict) {
    // With R 10 the table test is 25 < x < 775 and 40 < y < 448. Inside, with no
    // aim active in the automatic mode, the tick starts an aim (a capture).
    struct Case { int x, y; bool inside; };
    const Case cases[] = {
        {25, 300, false}, {26, 300, true}, {775, 300, false}, {774, 300, true},
        {400, 40, false}, {400, 41, true}, {400, 448, false}, {400, 447, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        Tracking f;
        f.state.aim.aimActive = false;
        f.ui.trigger = TriggerAutomatic;
        f.pointAt(c.x, c.y);
        const int searches = f.desk.windowSearches;
        aimTrackingTick(f.ctx);
        EXPECT_EQ(f.desk.captures, c.inside ? 1 : 0);
        EXPECT_EQ(describe(f.desk.overlayLog), (Lines{"clear"}));
        EXPECT_TRUE(f.desk.cursorMoves.empty());
        // Off the table the tick only clears: it never looks for the game window.
        if (!c.inside) {
            EXPECT_EQ(f.desk.windowSearches, searches);
        }
    }
}

TEST(AimShotSolver, TickStartsAnAimOnlyInAutomaticMode) {
    Tracking f;
    f.ui.trigger = TriggerAutomatic;
    f.state.aim.aimActive = false;
    f.disc(300, 200, 10.2);
    f.pointAt(300, 200);
    aimTrackingTick(f.ctx);
    EXPECT_EQ(f.desk.captures, 1);
    EXPECT_TRUE(f.state.aim.aimActive);
    EXPECT_EQ(f.state.aim.targetX, 300);

    // In the hotkey mode the tick never locates, but bringing the cursor back
    // near the stored target resumes the aim.
    Tracking g;
    g.state.aim.aimActive = false;
    g.disc(300, 200, 10.2);
    g.pointAt(405, 300);
    aimTrackingTick(g.ctx);
    EXPECT_EQ(g.desk.captures, 0);
    EXPECT_TRUE(g.state.aim.aimActive);
}

TEST(AimShotSolver, FollowStepKeepsTheRoundedBestDistance) {
    // Cursor at (405, 300), 5 from the target. The current pocket 3 lies on the
    // target, so its aim point is not recomputed; slot 0 and slots 4..6 are far.
    struct Offset { int dx, dy; };
    struct Case { Offset slot1, slot2; int chosen; };
    const Case cases[] = {
        {{9, 5}, {10, 1}, 1},  // 10.30 then 10.05: 10.05 is not below the rounded 10
        {{9, 5}, {9, 3}, 2},   // 9.49 beats it
        {{6, 8}, {8, 6}, 1},   // equal distances
        {{10, 1}, {9, 5}, 1},  // the first is simply nearer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "chosen " << c.chosen);
        Tracking f;
        f.state.geometry.pocketX[3] = 400;
        f.state.geometry.pocketY[3] = 300;
        f.state.aim.pocketIndex = 3;
        AimState& aim = f.state.aim;
        for (int s = 0; s < 7; ++s) aim.aimPointX[s] = aim.aimPointY[s] = 2000;
        aim.aimPointX[3] = 390;
        aim.aimPointY[3] = 270;
        aim.aimPointX[1] = static_cast<int16_t>(405 + c.slot1.dx);
        aim.aimPointY[1] = static_cast<int16_t>(300 + c.slot1.dy);
        aim.aimPointX[2] = static_cast<int16_t>(405 + c.slot2.dx);
        aim.aimPointY[2] = static_cast<int16_t>(300 + c.slot2.dy);
        f.pointAt(405, 300);
        aimTrackingTick(f.ctx);
        EXPECT_EQ(aim.pocketIndex, c.chosen);
        EXPECT_EQ(aim.savedAimX, aim.aimPointX[c.chosen]);
        EXPECT_EQ(f.desk.cursorMoves.back(), f.screen(aim.aimPointX[c.chosen], aim.aimPointY[c.chosen]));
    }
}

// A follow step that changed nothing, the cursor resting on the aim point: the
// next tick would clear and draw the same marks and place the cursor where it
// is, so it does nothing; anything that tick would see differently makes it
// follow again.
TEST(AimShotSolver, FollowStepIsNotRepeatedWhileNothingChanges) {
    struct Case {
        const char* what;
        void (*change)(Solver&);
    };
    const Case cases[] = {
        {"nothing", nullptr},
        {"the cursor moved a pixel", [](Solver& f) { f.pointAt(401, 280); }},
        {"the overlay cleared", [](Solver& f) { f.desk.clearOverlay(); }},
        {"the overlay placed elsewhere", [](Solver& f) { f.desk.placeOverlay(f.left() + 1, f.top(), 800, 450); }},
        {"a fine-tune offset", [](Solver& f) { f.state.aim.aimNudgeX = 1; }},
        {"the pocket grid shifted", [](Solver& f) { f.state.geometry.pocketY[5] += 5; }},
        {"the guides switched off", [](Solver& f) { f.ui.guides = false; }},
        {"a whole-table option", [](Solver& f) { f.ui.table[static_cast<int>(TableOption::PotMarks)] = true; }},
        {"the game window moved", [](Solver& f) { f.state.gameWindow.left += 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Solver f;
        f.desk.placeOverlay(f.left(), f.top(), 800, 450);
        f.aimAt(400, 300);  // pocket 5, aim point (400, 280); the cursor is there
        f.ui.trigger = TriggerHotkey;
        f.desk.overlayLog.clear();
        aimTrackingTick(f.ctx);  // follows: the marks of the tick, the cursor kept
        ASSERT_GT(f.desk.overlayLog.size(), 1u);
        ASSERT_EQ(describe(f.desk.overlayLog).front(), "clear");
        f.desk.overlayLog.clear();
        f.desk.cursorMoves.clear();

        aimTrackingTick(f.ctx);
        EXPECT_TRUE(f.desk.overlayLog.empty());
        EXPECT_TRUE(f.desk.cursorMoves.empty());

        if (c.change == nullptr) continue;
        c.change(f);
        f.desk.overlayLog.clear();
        aimTrackingTick(f.ctx);
        ASSERT_FALSE(f.desk.overlayLog.empty());
        EXPECT_EQ(describe(f.desk.overlayLog).front(), "clear");
        EXPECT_TRUE(f.state.aim.aimActive);
    }
}

// With the cursor left beside the aim point and the cursor setting off, the
// follow step places nothing: it is not repeated either. With the setting on,
// it puts the cursor on the point, and the tick after finds it resting there.
TEST(AimShotSolver, FollowStepRepeatedOnlyUntilTheCursorRestsWhereItPutsIt) {
    Solver f;
    f.aimAt(400, 300);
    f.ui.trigger = TriggerHotkey;
    f.pointAt(405, 283);  // within R of the aim point (400, 280)
    f.desk.cursorMoves.clear();
    aimTrackingTick(f.ctx);
    EXPECT_EQ(f.desk.cursorMoves.back(), f.screen(400, 280));
    f.desk.overlayLog.clear();
    aimTrackingTick(f.ctx);  // the cursor now on the point: follows once more, changing nothing
    EXPECT_FALSE(f.desk.overlayLog.empty());
    f.desk.overlayLog.clear();
    aimTrackingTick(f.ctx);
    EXPECT_TRUE(f.desk.overlayLog.empty());

    f.ui.aim = false;
    f.pointAt(405, 283);
    f.desk.overlayLog.clear();
    f.desk.cursorMoves.clear();
    aimTrackingTick(f.ctx);
    aimTrackingTick(f.ctx);
    EXPECT_TRUE(f.desk.cursorMoves.empty());
    const Lines drawn = describe(f.desk.overlayLog);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "clear"), 1) << "the second tick drew again";
}

TEST(AimShotSolver, FollowStepSwitchesPocketsAndDrawsTheChange) {
    Solver f;
    f.aimAt(400, 300);  // pocket 5, aim point (400, 280)
    f.desk.overlayLog.clear();
    f.desk.cursorMoves.clear();
    f.ui.trigger = TriggerHotkey;
    f.pointAt(400, 320);  // pocket 2's aim point
    aimTrackingTick(f.ctx);
    EXPECT_TRUE(f.state.aim.aimActive);
    EXPECT_EQ(f.state.aim.pocketIndex, 2);
    EXPECT_EQ(f.state.aim.savedAimY, 320);
    // Placed by the follow step, then again because the cursor lies within R of
    // the chosen aim point.
    EXPECT_EQ(f.desk.cursorMoves, (std::vector<Point>{f.screen(400, 320), f.screen(400, 320)}));
    EXPECT_EQ(describe(f.desk.overlayLog), (Lines{
                                               "clear",
                                               "line 400 438 400 280 red",
                                               "line 400 50 400 320 cyan",
                                               "circle 35 58 r10.2 red",
                                               "circle 417 311 r10.2 red",
                                               "circle 400 50 r10.2 red",
                                               "circle 400 320 r10.2 red",
                                               "circle 765 58 r10.2 red",
                                               "circle 383 311 r10.2 red",
                                               "circle 35 430 r10.2 red",
                                               "circle 419 293 r10.2 red",
                                               "circle 400 438 r10.2 red",
                                               "circle 400 280 r10.2 red",
                                               "circle 765 430 r10.2 red",
                                               "circle 381 293 r10.2 red",
                                               "circle 416 312 r10.2 yellow",
                                           }));
}

TEST(AimShotSolver, FollowStepRecomputesOnlyTheCurrentPocket) {
    // A fine-tune step moved the pocket grid since the aim: the current pocket's
    // point follows it, the others keep theirs until the next aim.
    Solver f;
    f.aimAt(400, 300);
    f.state.geometry.pocketX[5] = 390;
    f.state.geometry.pocketX[2] = 390;
    f.pointAt(401, 300);
    aimTrackingTick(f.ctx);
    EXPECT_EQ(f.state.aim.aimPointX[5], 401);  // 400 + 20.4 * 10 / 138.4
    EXPECT_EQ(f.state.aim.aimPointX[2], 400);
}

TEST(AimShotSolver, FollowStepChoosingSlotZeroMarksThePreviousAimSlot) {
    Tracking f;
    AimState& aim = f.state.aim;
    for (int s = 1; s < 7; ++s) aim.aimPointX[s] = aim.aimPointY[s] = 2000;
    f.state.geometry.pocketX[0] = 450;
    f.state.geometry.pocketY[0] = 300;
    aim.pocketIndex = 0;
    f.pointAt(380, 300);  // slot 0's aim point, recomputed from pocket 0
    aimTrackingTick(f.ctx);
    EXPECT_EQ(aim.pocketIndex, 0);
    EXPECT_EQ(aim.aimPointX[0], 380);
    const Lines drawn = describe(f.desk.overlayLog);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "circle 450 300 r10 yellow"), drawn.end());
}

TEST(AimShotSolver, CursorAtThreeRadiiEndsTheAimAndClearsTheOffsets) {
    struct Case { int dx, dy; bool ends; };
    const Case cases[] = {{30, 0, true}, {18, 24, true}, {29, 0, false}, {0, -31, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        Tracking f;
        AimState& aim = f.state.aim;
        aim.pocketIndex = 5;
        aim.savedAimX = 400;
        aim.savedAimY = 280;
        aim.aimNudgeX = 4;
        aim.aimNudgeY = -3;
        f.state.geometry.originX = 5;
        f.state.geometry.originY = -10;
        f.pointAt(400 + c.dx, 300 + c.dy);
        aimTrackingTick(f.ctx);
        EXPECT_EQ(aim.aimActive, !c.ends);
        if (c.ends) {
            EXPECT_EQ(aim.aimNudgeX, 0);
            EXPECT_EQ(aim.aimNudgeY, 0);
            EXPECT_EQ(f.state.geometry.originX, 0);
            EXPECT_EQ(f.state.geometry.originY, 0);
            EXPECT_EQ(f.state.geometry.pocketX[0], 400);
            EXPECT_EQ(f.state.geometry.pocketY[0], 280);
            EXPECT_TRUE(f.desk.cursorMoves.empty());
        } else {
            EXPECT_EQ(aim.aimNudgeX, 4);
            EXPECT_EQ(f.state.geometry.originX, 5);
        }
    }
}

TEST(AimShotSolver, CursorWithinOneRadiusOfTheAimPointIsPlacedAgain) {
    // After the follow step the tick looks again at the cursor position it read:
    // strictly within R of the chosen aim point, the cursor is placed once more.
    struct Case { int dx, dy; size_t moves; };
    const Case cases[] = {{0, 0, 2}, {6, 7, 2}, {6, 8, 1}, {10, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        Tracking f;
        f.state.aim.pocketIndex = 5;  // pocket (400, 438): aim point (400, 280)
        f.pointAt(400 + c.dx, 280 + c.dy);
        aimTrackingTick(f.ctx);
        ASSERT_EQ(f.state.aim.pocketIndex, 5);
        EXPECT_EQ(f.desk.cursorMoves.size(), c.moves);
    }
    // Without cursor moves the saved point still follows.
    Tracking f;
    f.ui.aim = false;
    f.state.aim.pocketIndex = 5;
    f.pointAt(400, 282);
    aimTrackingTick(f.ctx);
    EXPECT_TRUE(f.desk.cursorMoves.empty());
    EXPECT_EQ(f.state.aim.savedAimY, 280);
}

TEST(AimShotSolver, TickWithGuidesOffClearsButDrawsNothing) {
    Tracking f;
    f.ui.guides = false;
    f.state.aim.bankShotMode = true;  // no effect without guides
    f.state.aim.pocketIndex = 5;
    f.pointAt(402, 290);
    aimTrackingTick(f.ctx);
    EXPECT_EQ(describe(f.desk.overlayLog), (Lines{"clear"}));
    EXPECT_EQ(f.desk.cursorMoves.size(), 1u);
    EXPECT_EQ(f.state.aim.savedAimY, 280);
}

TEST(AimShotSolver, TickDoesNothingWhenTheGameIsGone) {
    Tracking f;
    f.state.gameWindow.processId = 0;
    f.state.aim.pocketIndex = 5;
    f.pointAt(400, 285);
    aimTrackingTick(f.ctx);
    EXPECT_TRUE(f.desk.overlayLog.empty());
    EXPECT_TRUE(f.desk.cursorMoves.empty());
    EXPECT_EQ(f.state.aim.savedAimY, 0);

    // Off the table it empties the overlay, as for a game still there: nothing
    // of an aim at a closed game stays on the screen.
    f.pointAt(400, 700);
    aimTrackingTick(f.ctx);
    EXPECT_EQ(describe(f.desk.overlayLog), (Lines{"clear"}));
    EXPECT_TRUE(f.desk.cursorMoves.empty());
}

}  // namespace
}  // namespace velmora
