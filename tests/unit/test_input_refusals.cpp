// What the system refuses the program while it runs, on the in-memory desktop
// switched to behave as Windows does where Wine does not: a hotkey another
// program holds, a hook refused or removed without a word, a cursor move
// refused, a game run as administrator, a tone-mapped (HDR) display. Each is
// told on the notice line within one tracking tick, and what can be tried
// again is tried again.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "model/texts.h"
#include "rules/aim/shot_solver.h"
#include "rules/input/hotkeys.h"
#include "rules/input/refusals.h"
#include "test_input_scene.h"

namespace velmora {
namespace {

using namespace velmora::testing;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The scene of a recognised table with the program started on it as start-up
// leaves it: the hook installed, the hotkeys registered, the watch begun.
struct Running : Scene {
    explicit Running(const std::vector<int>& heldElsewhere = {}, bool hookRefused = false) {
        desk.heldByOthers = heldElsewhere;
        desk.hookInstallFails = hookRefused;
        state.mouseHookHeld = desk.installMouseHook();
        for (int id = 1; id <= HotkeyCount; ++id) registerHotkey(ctx, id, FirstHotkeyVirtualKey + id);
        startWatching(ctx);
        desk.calls.clear();
    }
    // One Timer1 tick, as the program runs it.
    void tick() {
        trackingTick(ctx);
        refusalsTick(ctx);
    }
    int hookInstalls() const {
        int n = 0;
        for (const std::string& call : desk.calls) n += call == "installMouseHook" ? 1 : 0;
        return n;
    }
};

// --- hotkeys --------------------------------------------------------------------

TEST(RefusedHotkeys, AreNamedTogetherAtStartAndRegisteredAtTheTickAfterTheyAreFreed) {
    FakeDesktop desk;
    FakeMainWindow ui;
    App app(desk, ui);
    desk.heldByOthers = {0x71, 0x74};  // F2, F5
    app.startAimer();
    // Told at start-up, before any tick.
    EXPECT_EQ(ui.noticeText, std::string("F2、F5") + text::NoticeHotkeysTaken);
    EXPECT_EQ(desk.hotkeys.size(), 6u) << "the other keys are ours";
    EXPECT_FALSE(app.state().refusals.hotkeyHeld[1]);
    EXPECT_TRUE(app.state().refusals.hotkeyHeld[2]);

    // Still held elsewhere: tried at the tick, still named.
    app.onTimer(TimerId::Timer1);
    EXPECT_EQ(desk.hotkeys.size(), 6u);
    EXPECT_EQ(ui.noticeText, std::string("F2、F5") + text::NoticeHotkeysTaken);

    // The other program lets F2 go: ours at the next tick, and only F5 is named.
    desk.heldByOthers = {0x74};
    app.onTimer(TimerId::Timer1);
    EXPECT_EQ(desk.hotkeys.at(1), 0x71);
    EXPECT_TRUE(app.state().refusals.hotkeyHeld[1]);
    EXPECT_EQ(ui.noticeText, std::string("F5") + text::NoticeHotkeysTaken);

    desk.heldByOthers.clear();
    desk.calls.clear();
    app.onTimer(TimerId::Timer1);
    EXPECT_EQ(desk.hotkeys.size(), 8u);
    EXPECT_EQ(desk.calls, std::vector<std::string>{"registerHotkey 4"}) << "held keys are not registered again";
    EXPECT_EQ(ui.noticeText, "");
}

TEST(RefusedHotkeys, AKeyFreedMidRunWorksAfterTheTick) {
    Running r({0x71});
    r.ui.trigger = TriggerHotkey;
    r.desk.heldByOthers.clear();
    r.tick();
    ASSERT_EQ(r.desk.hotkeys.count(1), 1u);
    // F2 now reaches the rules and aims at the ball under the cursor.
    r.ballUnderCursor(300, 200);
    onHotkey(r.ctx, 1);
    EXPECT_TRUE(r.state.aim.aimActive);
    EXPECT_FALSE(r.desk.cursorMoves.empty());
}

// --- the mouse hook ---------------------------------------------------------------

TEST(RefusedHook, IsToldAtStartAndInstalledAtTheFirstTickTheSystemAllows) {
    FakeDesktop desk;
    FakeMainWindow ui;
    App app(desk, ui);
    desk.hookInstallFails = true;
    app.startAimer();
    EXPECT_FALSE(app.state().mouseHookHeld);
    EXPECT_EQ(ui.noticeText, text::NoticeHookRefused);

    app.onTimer(TimerId::Timer1);
    EXPECT_EQ(ui.noticeText, text::NoticeHookRefused) << "still refused";

    desk.hookInstallFails = false;
    app.onTimer(TimerId::Timer1);
    EXPECT_TRUE(app.state().mouseHookHeld);
    EXPECT_TRUE(desk.hookInstalled);
    EXPECT_EQ(ui.noticeText, "");
}

struct LivenessCase {
    const char* name;
    bool removed;         // the system took the hook away before the moves
    bool playerMoves;     // the player moves the mouse between the ticks
    bool othersMove;      // another program puts the cursor elsewhere (or input the hook is not shown)
    bool programPlaces;   // the program puts the cursor on an aim point between the ticks
    bool probed;          // an event that changes nothing is sent to test the hook
    bool reinstalled;
    bool offGame = false;  // the cursor is put beside the game window, not on it
};

void PrintTo(const LivenessCase& c, std::ostream* os) { *os << c.name; }

class HookLiveness : public ::testing::TestWithParam<LivenessCase> {};

TEST_P(HookLiveness, ReinstallsOnlyAHookThatMissedTheMovesAndTheProbe) {
    const LivenessCase& c = GetParam();
    Running r;
    r.tick();
    r.desk.calls.clear();
    r.desk.hookRemovedBySystem = c.removed;
    if (c.playerMoves) r.desk.moveMouse(L + 420, T + 260);
    if (c.othersMove) r.desk.cursor = Point{L + 10, T + 500};
    if (c.offGame) r.desk.cursor = Point{L + 900, T + 300};
    if (c.programPlaces) {
        r.activeAim();
        placeCursorOnPresentGame(r.ctx);
    }
    // The first tick may only suspect; the second decides.
    r.tick();
    EXPECT_EQ(r.hookInstalls(), 0);
    r.tick();
    EXPECT_EQ(r.desk.hookProbes, c.probed ? 1 : 0);
    EXPECT_EQ(r.hookInstalls(), c.reinstalled ? 1 : 0);
    EXPECT_EQ(r.state.refusals.hookReinstalls, c.reinstalled ? 1 : 0);
    EXPECT_EQ(r.ui.noticeText, c.reinstalled ? text::NoticeHookRemoved : "");
    EXPECT_TRUE(r.state.mouseHookHeld);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HookLiveness,
    ::testing::Values(
        LivenessCase{"alive, the player moves", false, true, false, false, false, false},
        LivenessCase{"alive, another program moves the cursor", false, false, true, false, true, false},
        LivenessCase{"alive, only the program moves the cursor", false, false, false, true, false, false},
        LivenessCase{"removed, the player moves", true, true, false, false, true, true},
        LivenessCase{"removed, another program moves the cursor", true, false, true, false, true, true},
        LivenessCase{"removed, nothing moves", true, false, false, false, false, false},
        LivenessCase{"removed, only the program moves the cursor", true, false, false, true, false, false},
        LivenessCase{"removed, the player moves and the program places", true, true, false, true, false, false},
        // Moves that end off the game window are not counted: there the system
        // may not show the hook every move (Wine over a bare X root window).
        LivenessCase{"alive, the cursor leaves the game window", false, false, false, false, false, false, true},
        LivenessCase{"removed, the cursor leaves the game window", true, false, false, false, false, false, true}),
    [](const ::testing::TestParamInfo<LivenessCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ? *p : '_';
        return name;
    });

// "The player moves and the program places" above: the program's placement
// came last, so that tick could not tell; the player's next move does.
TEST(RemovedHook, IsFoundAtTheTickAfterAMoveItMissedAndToldForAWhile) {
    Running r;
    r.tick();
    r.desk.hookRemovedBySystem = true;
    r.desk.moveMouse(L + 420, T + 260);
    r.tick();
    EXPECT_EQ(r.desk.hookProbes, 1);
    r.tick();
    ASSERT_EQ(r.state.refusals.hookReinstalls, 1);
    EXPECT_FALSE(r.desk.hookRemovedBySystem) << "the new hook is called again";

    // The new hook sees the moves: no second probe nor reinstall, and the
    // notice goes after its ticks.
    for (int t = 1; t <= HookRemovedNoticeTicks; ++t) {
        EXPECT_EQ(r.ui.noticeText, text::NoticeHookRemoved) << "tick " << t;
        r.desk.moveMouse(L + 420 + t, T + 260);
        r.tick();
    }
    EXPECT_EQ(r.desk.hookProbes, 1);
    EXPECT_EQ(r.state.refusals.hookReinstalls, 1);
    EXPECT_EQ(r.ui.noticeText, "");
}

TEST(RemovedHook, ThatTheSystemWillNotGiveBackIsToldAsRefused) {
    Running r;
    r.tick();
    r.desk.hookRemovedBySystem = true;
    r.desk.hookInstallFails = true;
    r.desk.moveMouse(L + 420, T + 260);
    r.tick();
    r.tick();
    EXPECT_FALSE(r.state.mouseHookHeld);
    EXPECT_EQ(r.ui.noticeText, text::NoticeHookRefused);
    r.desk.hookInstallFails = false;
    r.tick();
    EXPECT_TRUE(r.state.mouseHookHeld);
    EXPECT_EQ(r.ui.noticeText, "");
}

// --- the cursor ---------------------------------------------------------------------

TEST(RefusedCursorMove, IsToldAtTheNextTickAndClearedByAMoveThatHolds) {
    Running r;
    r.ui.nudge = NudgeAim;
    r.activeAim();
    r.desk.cursorMovesRefused = true;
    const Point before = r.desk.cursor;
    onHotkey(r.ctx, 7);  // F8: one pixel right, the cursor put on the point
    EXPECT_EQ(r.desk.cursor, before) << "the system kept the cursor where it was";
    EXPECT_TRUE(r.state.refusals.cursorMoveRefused);
    EXPECT_GE(r.state.refusals.cursorMovesRefused, 1u);
    r.tick();
    EXPECT_EQ(r.ui.noticeText, text::NoticeCursorRefused);
    EXPECT_EQ(r.state.refusals.hookReinstalls, 0);

    r.desk.cursorMovesRefused = false;
    onHotkey(r.ctx, 7);
    EXPECT_EQ(r.desk.cursor, r.aimOnScreen());
    r.tick();
    EXPECT_EQ(r.ui.noticeText, "");
}

// --- a game run as administrator ----------------------------------------------------

TEST(ElevatedGame, IsToldOnceForEverythingItRefusesAndItsRightsAreReadOncePerProcess) {
    for (bool denied : {false, true}) {
        SCOPED_TRACE(denied ? "its token cannot be read" : "its token tells a high level");
        Running r;
        r.desk.elevateGame(GamePid, denied);
        r.tick();
        EXPECT_EQ(r.state.refusals.gameRights, GameRights::Above);
        EXPECT_EQ(r.ui.noticeText, text::NoticeGameElevated);
        EXPECT_EQ(r.ui.statusText, text::StatusSnookerOriginal) << "the table is still recognised";

        // Its windows refuse the cursor and show the hook nothing: one line
        // still says it all, and the hook is not taken for removed.
        r.ui.nudge = NudgeAim;
        r.activeAim();
        onHotkey(r.ctx, 7);
        EXPECT_TRUE(r.state.refusals.cursorMoveRefused);
        r.desk.moveMouse(L + 420, T + 260);
        r.tick();
        r.tick();
        EXPECT_EQ(r.ui.noticeText, text::NoticeGameElevated);
        EXPECT_EQ(r.state.refusals.hookReinstalls, 0);
        EXPECT_EQ(r.desk.hookProbes, 0) << "no input is sent towards a window above us";
        EXPECT_EQ(r.desk.rightsQueries, 1);

        // The game ends: nothing more to tell.
        r.desk.windows.clear();
        r.tick();
        EXPECT_EQ(r.state.refusals.gameRights, GameRights::Unknown);
        EXPECT_EQ(r.ui.noticeText, "");
    }
}

struct RightsCase {
    const char* name;
    ProcessRights game, own;
    GameRights expected;
};

void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.name; }

class GameRightsRule : public ::testing::TestWithParam<RightsCase> {};

TEST_P(GameRightsRule, ComparesLevelsThenElevation) {
    EXPECT_EQ(compareRights(GetParam().game, GetParam().own), GetParam().expected);
}

constexpr ProcessRights Medium{true, false, false, 0x2000};
constexpr ProcessRights High{true, false, true, 0x3000};

INSTANTIATE_TEST_SUITE_P(
    Cases, GameRightsRule,
    ::testing::Values(RightsCase{"both medium", Medium, Medium, GameRights::NotAbove},
                      RightsCase{"game high, we medium", High, Medium, GameRights::Above},
                      RightsCase{"both high (we run as administrator too)", High, High, GameRights::NotAbove},
                      RightsCase{"game medium, we high", Medium, High, GameRights::NotAbove},
                      RightsCase{"no levels, game elevated", {true, false, true, 0}, {true, false, false, 0},
                                 GameRights::Above},
                      RightsCase{"no levels, neither elevated", {true, false, false, 0}, {true, false, false, 0},
                                 GameRights::NotAbove},
                      RightsCase{"game token denied to us", {false, true, false, 0}, Medium, GameRights::Above},
                      RightsCase{"game token denied, we elevated", {false, true, false, 0}, High,
                                 GameRights::Unknown},
                      RightsCase{"game unreadable for another reason", {}, Medium, GameRights::Unknown}),
    [](const ::testing::TestParamInfo<RightsCase>& info) { return "case" + std::to_string(info.index); });

TEST(ElevatedGame, RunningAsAdministratorTooTellsNothing) {
    Running r;
    r.desk.ownRights = High;
    r.desk.rights[GamePid] = High;
    startWatching(r.ctx);
    r.tick();
    EXPECT_EQ(r.state.refusals.gameRights, GameRights::NotAbove);
    EXPECT_EQ(r.ui.noticeText, "");
}

// --- advanced colour (HDR) ----------------------------------------------------------

TEST(AdvancedColour, ATonemappedDisplayExplainsWhyTheTableIsNotRecognised) {
    Running r;
    r.tick();
    ASSERT_EQ(r.ui.statusText, text::StatusSnookerOriginal);
    EXPECT_EQ(r.state.refusals.gameAdvancedColour, AdvancedColour::Off);

    r.desk.toneMapped = true;
    r.tick();
    EXPECT_NE(r.ui.statusText, text::StatusSnookerOriginal) << "the probe colours no longer match";
    EXPECT_EQ(r.state.refusals.gameAdvancedColour, AdvancedColour::On);
    EXPECT_EQ(r.ui.noticeText, text::NoticeAdvancedColour);

    r.desk.toneMapped = false;
    r.tick();
    EXPECT_EQ(r.ui.statusText, text::StatusSnookerOriginal);
    EXPECT_EQ(r.ui.noticeText, "");

    // A system that cannot tell says nothing, and neither does a tick without the game.
    r.desk.toneMapped = true;
    r.desk.advancedColourUnknown = true;
    r.tick();
    EXPECT_EQ(r.ui.noticeText, "");
    r.desk.advancedColourUnknown = false;
    r.desk.windows.clear();
    r.tick();
    EXPECT_EQ(r.ui.statusText, text::StatusNotRunning);
    EXPECT_EQ(r.ui.noticeText, "");
}

// --- several at once ----------------------------------------------------------------

TEST(RefusalNotice, TellsEachRefusalOnALineOfItsOwn) {
    Running r({0x78}, true);  // F9 held elsewhere, the hook refused
    r.desk.hookInstallFails = true;
    r.desk.toneMapped = true;
    r.tick();
    EXPECT_EQ(r.ui.noticeText, std::string(text::NoticeHookRefused) + "\nF9" + text::NoticeHotkeysTaken + "\n" +
                                   text::NoticeAdvancedColour);
    r.state.scaleAdvicePending = 125;
    EXPECT_TRUE(contains(refusalNotice(r.state), std::string("\n") + text::NoticeScaleAdvice));
}

}  // namespace
}  // namespace velmora
