// F2..F9: registration on the main window and what each key does, with and
// without an aim in progress.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "rules/aim/overlay.h"
#include "rules/input/hotkeys.h"
#include "test_input_scene.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// The cyan line from the chosen pocket to its aim point.
void expectCyanLine(const OverlayOp& op, const SharedState& s) {
    // The pocket index is read from the state as it stands after the key press, so the check also
    // works after F4, when the aim has already been reset.
    const int pi = s.aim.pocketIndex;
    EXPECT_EQ(op.kind, OverlayOp::Kind::Line);
    EXPECT_EQ(op.a, s.geometry.pocketX[pi]);
    EXPECT_EQ(op.b, s.geometry.pocketY[pi]);
    EXPECT_EQ(op.c, s.aim.aimPointX[pi]);
    EXPECT_EQ(op.d, s.aim.aimPointY[pi]);
    // The colour has blue in its high byte, as in a Windows COLORREF: blue FF, green FF, red 00
    // gives cyan. Read as red-green-blue, the same number would be yellow.
    EXPECT_EQ(op.colour, 0xFFFF00u);
}

// One key press and the state it must leave. The origin and nudge columns hold final values, not
// steps, which works because the rows start from zero.
struct KeyCase {
    const char* name;
    int id;
    bool active;
    int nudgeMode;
    // Expected afterwards.
    bool lineAndCursor;
    bool bank;
    bool stillActive;
    int originX, originY, nudgeX, nudgeY;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of KeyCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class HotkeyTable : public ::testing::TestWithParam<KeyCase> {};

// Each row gets a fresh Scene, one key press and a check of the whole outcome, including the
// fields the key must leave alone. A row such as F5Mode2 therefore also proves that originX stays
// 0 while aimNudgeX becomes -1.
TEST_P(HotkeyTable, ActsOnlyAsTheTableSays) {
    const KeyCase& c = GetParam();
    Scene s;
    if (c.active) s.activeAim();
    s.ui.nudge = c.nudgeMode;
    // Neither setting is consulted by the keys.
    s.ui.guides = false;
    s.ui.aim = false;
    // Taken after the optional aim is set up, so the comparison below covers only what the key
    // press does to the cursor.
    const Point before = s.desk.cursor;

    onHotkey(s.ctx, c.id);

    EXPECT_EQ(s.state.aim.bankShotMode, c.bank);
    EXPECT_EQ(s.state.aim.aimActive, c.stillActive);
    EXPECT_EQ(s.state.geometry.originX, c.originX);
    EXPECT_EQ(s.state.geometry.originY, c.originY);
    EXPECT_EQ(s.state.aim.aimNudgeX, c.nudgeX);
    EXPECT_EQ(s.state.aim.aimNudgeY, c.nudgeY);
    EXPECT_EQ(s.desk.captures, 0) << "no aim outside the hotkey mode";
    if (c.lineAndCursor) {
        // This has to be an ASSERT, since calling back() on an empty vector is undefined. The last
        // entry is compared, not the first, because F4 logs a Clear before its line.
        ASSERT_FALSE(s.desk.overlayLog.empty());
        expectCyanLine(s.desk.overlayLog.back(), s.state);
        EXPECT_EQ(s.desk.cursor, s.aimOnScreen());
    } else {
        // Reached by the rows without an aim and by the foreign ids. The foreign ids run with an
        // aim active, so their silence comes from the id alone.
        EXPECT_TRUE(s.desk.overlayLog.empty());
        EXPECT_TRUE(s.desk.cursorMoves.empty());
        EXPECT_EQ(s.desk.cursor, before);
    }
    // Pockets move only at the next recognising tick.
    EXPECT_EQ(s.state.geometry.pocketX[1], 35);
    EXPECT_EQ(s.state.geometry.pocketY[1], 58);
}

// Ids 1 to 8 stand for F2 to F9. With nudge mode 0 the keys F5 to F8 move the origin by 5, with
// mode 1 they move the aim nudge by 1, and with -1 they change neither but still redraw the line
// and place the cursor. F4 is the one active row that ends the aim and yet expects the line.
const KeyCase keyCases[] = {
    // id active mode   line  bank  active ox  oy  nx  ny
    {"F2AutoModeActive", 1, true, 0, true, false, true, 0, 0, 0, 0},
    {"F3Active", 2, true, 0, true, true, true, 0, 0, 0, 0},
    {"F4Active", 3, true, 0, true, false, false, 0, 0, 0, 0},
    {"F5Mode1", 4, true, 0, true, false, true, -5, 0, 0, 0},
    {"F6Mode1", 5, true, 0, true, false, true, 0, -5, 0, 0},
    {"F7Mode1", 6, true, 0, true, false, true, 0, 5, 0, 0},
    {"F8Mode1", 7, true, 0, true, false, true, 5, 0, 0, 0},
    {"F5Mode2", 4, true, 1, true, false, true, 0, 0, -1, 0},
    {"F6Mode2", 5, true, 1, true, false, true, 0, 0, 0, -1},
    {"F7Mode2", 6, true, 1, true, false, true, 0, 0, 0, 1},
    {"F8Mode2", 7, true, 1, true, false, true, 0, 0, 1, 0},
    {"F5NoModeSelected", 4, true, -1, true, false, true, 0, 0, 0, 0},
    {"F9Active", 8, true, 0, true, false, true, 0, 0, 0, 0},
    {"F2Inactive", 1, false, 0, false, false, false, 0, 0, 0, 0},
    {"F3Inactive", 2, false, 0, false, false, false, 0, 0, 0, 0},
    {"F4Inactive", 3, false, 0, false, false, false, 0, 0, 0, 0},
    {"F5InactiveMode1", 4, false, 0, false, false, false, 0, 0, 0, 0},
    {"F6InactiveMode2", 5, false, 1, false, false, false, 0, 0, 0, 0},
    {"F7InactiveMode1", 6, false, 0, false, false, false, 0, 0, 0, 0},
    {"F8InactiveMode2", 7, false, 1, false, false, false, 0, 0, 0, 0},
    {"F9Inactive", 8, false, 0, false, false, false, 0, 0, 0, 0},
    // Hotkey messages that are not ours (the system's own use negative ids).
    {"ForeignIdMinus1", -1, true, 0, false, false, true, 0, 0, 0, 0},
    {"ForeignIdMinus2", -2, true, 0, false, false, true, 0, 0, 0, 0},
    {"ForeignId0", 0, true, 0, false, false, true, 0, 0, 0, 0},
    {"ForeignId9", 9, true, 0, false, false, true, 0, 0, 0, 0},
};

// The row name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores only; GoogleTest rejects spaces and duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, HotkeyTable, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Pins the order inside F4: reset first, line second. Drawn the other way round, the line would be
// wiped by the reset's Clear and nothing would be left on the overlay.
TEST(HotkeyF4, LineIsDrawnOnTheOverlayItsOwnResetEmptied) {
    Scene s;
    s.activeAim();
    // Set beforehand so that the check for false below shows F4 clearing it, not merely leaving it
    // at its initial value.
    s.state.aim.bankShotMode = true;

    onHotkey(s.ctx, 3);

    EXPECT_FALSE(s.state.aim.aimActive);
    EXPECT_FALSE(s.state.aim.bankShotMode);
    EXPECT_EQ(s.state.geometry.pocketX[0], AimX) << "the reset made the saved aim slot 0";
    EXPECT_EQ(s.state.geometry.pocketY[0], AimY);
    ASSERT_EQ(s.desk.overlayLog.size(), 2u);
    EXPECT_EQ(s.desk.overlayLog[0].kind, OverlayOp::Kind::Clear);
    // The log keeps the operations in order, while overlayShown() gives what is left after the
    // last Clear: two entries logged, one line visible.
    const std::vector<OverlayOp> shown = s.desk.overlayShown();
    ASSERT_EQ(shown.size(), 1u);
    expectCyanLine(shown[0], s.state);
    EXPECT_EQ(s.desk.cursor, s.aimOnScreen());

    // The aim has ended: further keys do nothing.
    s.desk.overlayLog.clear();
    onHotkey(s.ctx, 3);
    EXPECT_TRUE(s.desk.overlayLog.empty());
}

// An aim outlives the game window: the keys must not put the cursor on a point
// worked out from it, or draw over what lies there now.
TEST(HotkeyAimKeys, DoNothingOnceTheGameWindowIsGone) {
    // The captureless lambdas below convert to this plain function pointer, so none of them may
    // start capturing.
    struct Gone { const char* name; void (*apply)(Scene&); };
    // The ways differ in what the program knows at the key press. In the first no tick has run
    // since the window vanished, so the key has to look for itself; in the third a window with the
    // game's title exists, and only the process id tells it apart.
    const Gone ways[] = {
        {"closed since the last tracking tick", [](Scene& s) { s.desk.windows.clear(); }},
        {"found gone by a tracking tick",
         [](Scene& s) {
             s.desk.windows.clear();
             trackingTick(s.ctx);
         }},
        {"started again as another process",
         [](Scene& s) { s.desk.windows[0] = FakeWindow{7, GamePid + 1, text::GameTitle, Box{0, 0, 800, 600}}; }},
    };
    for (const Gone& way : ways) {
        // F2 and F9 stay out: F2 can start a new aim of its own, and F9 switches the main window.
        for (int id = 2; id <= 7; ++id) {  // F3 to F8
            for (int mode : {NudgeOrigin, NudgeAim}) {
                SCOPED_TRACE(::testing::Message() << way.name << ", id " << id << ", mode " << mode);
                Scene s;
                s.activeAim();
                s.ui.nudge = mode;
                way.apply(s);
                // Drops what the setup or the tracking tick drew, so that only the key's own
                // output is judged.
                s.desk.overlayLog.clear();
                const Point before = s.desk.cursor;

                onHotkey(s.ctx, id);

                EXPECT_TRUE(s.desk.cursorMoves.empty());
                EXPECT_EQ(s.desk.cursor, before);
                // Tests what remains visible, not the log, so a key that only clears the overlay
                // still passes.
                EXPECT_TRUE(s.desk.overlayShown().empty());
            }
        }
    }
}

// With the aim's own cursor placement switched off, the final cursor position can only come from
// F2 itself, which adds the nudge of (1, -1) to the aim point.
TEST(HotkeyF2, AimsInTheHotkeyModeThenDrawsAndPlaces) {
    Scene s;
    s.ui.trigger = TriggerHotkey;
    s.ui.aim = false;  // the aim itself leaves the cursor alone
    s.state.aim.aimNudgeX = 1;
    s.state.aim.aimNudgeY = -1;
    s.ballUnderCursor(300, 200);

    onHotkey(s.ctx, 1);

    EXPECT_EQ(s.desk.captures, 1);
    ASSERT_TRUE(s.state.aim.aimActive);
    ASSERT_GE(s.desk.overlayLog.size(), 2u) << "the aim's marks, then the line";
    expectCyanLine(s.desk.overlayLog.back(), s.state);
    // Read only after the press, since the aim chooses the pocket.
    const int pi = s.state.aim.pocketIndex;
    EXPECT_EQ(s.desk.cursor,
              (Point{L + s.state.aim.aimPointX[pi] + 1, T + s.state.aim.aimPointY[pi] - 1}));

    // F2 again while aiming starts a fresh aim.
    onHotkey(s.ctx, 1);
    // Only the attempt is counted: the first press moved the cursor to the aim point, so this one
    // need not find the ball.
    EXPECT_EQ(s.desk.captures, 2);
}

// A capture without an active aim separates "tried and found nothing" from "not tried", which is
// what the other trigger modes must show.
TEST(HotkeyF2, NoBallInTheHotkeyModeDrawsNothing) {
    Scene s;
    s.ui.trigger = TriggerHotkey;

    onHotkey(s.ctx, 1);

    EXPECT_EQ(s.desk.captures, 1) << "the aim was tried";
    EXPECT_FALSE(s.state.aim.aimActive);
    EXPECT_TRUE(s.desk.overlayLog.empty());
    EXPECT_TRUE(s.desk.cursorMoves.empty());
}

TEST(HotkeyF2, OtherModesDoNotAim) {
    for (int mode : {TriggerAutomatic, TriggerRightButton}) {
        Scene s;
        s.ui.trigger = mode;
        s.ballUnderCursor(300, 200);
        onHotkey(s.ctx, 1);
        EXPECT_EQ(s.desk.captures, 0) << "mode " << mode;
        EXPECT_FALSE(s.state.aim.aimActive);
        EXPECT_TRUE(s.desk.cursorMoves.empty());
    }
}

TEST(FineTune, ModeTwoMovesTheCursorAtEachPress) {
    Scene s;
    s.activeAim();
    s.ui.nudge = NudgeAim;
    // Running totals of one pixel per press: three F8 give 1, 2, 3, and F5 takes one back to 2.
    const int expectedX[] = {1, 2, 3, 2};
    const int keys[] = {7, 7, 7, 4};  // F8 F8 F8 F5
    for (int i = 0; i < 4; ++i) {
        // Emptied before each press so that front() is the first move of this press and not of an
        // earlier one.
        s.desk.cursorMoves.clear();
        onHotkey(s.ctx, keys[i]);
        ASSERT_FALSE(s.desk.cursorMoves.empty()) << "press " << i;
        // The nudged point is reached at once, not only by the final placement.
        EXPECT_EQ(s.desk.cursorMoves.front(), (Point{L + AimX + expectedX[i], T + AimY}));
        EXPECT_EQ(s.desk.cursor, (Point{L + AimX + expectedX[i], T + AimY}));
    }
    EXPECT_EQ(s.state.aim.aimNudgeX, 2);
    EXPECT_EQ(s.state.aim.aimNudgeY, 0);
}

// The key changes only the origin offset; the pockets take it up when the tracking tick works them
// out again from the table's facts.
TEST(FineTune, ModeOneShiftsThePocketsAtTheNextRecognisingTick) {
    Scene s;
    s.activeAim();
    s.ui.nudge = NudgeOrigin;

    onHotkey(s.ctx, 5);  // F6

    EXPECT_EQ(s.state.geometry.originY, -5);
    EXPECT_EQ(s.state.geometry.pocketY[2], 50) << "not at once";
    EXPECT_EQ(s.desk.cursor, (Point{L + AimX, T + AimY})) << "the cursor goes back on the aim point";

    trackingTick(s.ctx);
    // Slot 0 is skipped because it holds the saved aim after a reset, not a pocket of the table.
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_EQ(s.state.geometry.pocketY[slot], kindFacts(SnookerOriginal).pocketY[slot] - 5) << slot;
}

// The start and expected values are 16-bit, like the fields under test, so the limits are -32768
// and 32767.
struct SaturationCase {
    int mode;
    int key;
    int16_t start;
    int16_t expected;
};

void PrintTo(const SaturationCase& c, std::ostream* os) {
    *os << "mode " << c.mode << " key " << c.key << " from " << c.start;
}

class FineTuneSaturates : public ::testing::TestWithParam<SaturationCase> {};

TEST_P(FineTuneSaturates, AtTheEdgeOfTheRange) {
    const SaturationCase& c = GetParam();
    Scene s;
    s.activeAim();
    s.ui.nudge = c.mode;
    const bool horizontal = c.key == 4 || c.key == 7;
    // Picks the one counter that this mode and key change. Keys 4 and 7 act on x, 5 and 6 on y.
    int16_t& field = c.mode == NudgeOrigin ? (horizontal ? s.state.geometry.originX : s.state.geometry.originY)
                                           : (horizontal ? s.state.aim.aimNudgeX : s.state.aim.aimNudgeY);
    // Written after activeAim(), so the setup cannot overwrite the starting value.
    field = c.start;
    onHotkey(s.ctx, c.key);
    EXPECT_EQ(field, c.expected);
}

// The origin moves by 5, so 32765 + 5 = 32770 must stop at 32767 and -32766 - 5 at -32768, not
// wrap to the other sign. The last row, 32760 + 5 = 32765, shows that a step which still fits is
// not cut short.
INSTANTIATE_TEST_SUITE_P(Cases, FineTuneSaturates,
                         ::testing::Values(SaturationCase{NudgeAim, 7, 32767, 32767},
                                           SaturationCase{NudgeAim, 5, -32768, -32768},
                                           SaturationCase{NudgeAim, 6, 32766, 32767},
                                           SaturationCase{NudgeOrigin, 4, -32766, -32768},
                                           SaturationCase{NudgeOrigin, 6, 32765, 32767},
                                           SaturationCase{NudgeOrigin, 7, 32760, 32765}));

// The window starts visible, so the first press hides it, and f9Toggle is true while it is hidden.
// The aim begins before the third press and must not disturb the alternation.
TEST(HotkeyF9, AlternatesTheMainWindowWithOrWithoutAnAim) {
    Scene s;
    const bool visibleAfter[] = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        if (i == 2) s.activeAim();
        onHotkey(s.ctx, 8);
        EXPECT_EQ(s.ui.visible, visibleAfter[i]) << "press " << i;
        EXPECT_EQ(s.state.f9Toggle, !visibleAfter[i]) << "press " << i;
    }
}

TEST(HotkeyRegistration, RegistersEveryKeyAndReleasesAllEight) {
    Scene s;
    s.desk.heldByOthers = {0x72};
    registerHotkey(s.ctx, 1, 0x71);
    registerHotkey(s.ctx, 2, 0x72);  // held elsewhere: silently unavailable
    registerHotkey(s.ctx, 3, 0x73);
    // The call list records attempts and the map records successes, so id 2 shows up in the first
    // and is absent from the second.
    EXPECT_EQ(s.desk.calls, (std::vector<std::string>{"registerHotkey 1", "registerHotkey 2", "registerHotkey 3"}));
    EXPECT_EQ(s.desk.hotkeys, (std::map<int, int>{{1, 0x71}, {3, 0x73}}));

    s.desk.calls.clear();
    // Release keeps no account of what was obtained: it goes through ids 1 to 8, including the
    // refused 2 and the never requested 4 to 8.
    releaseHotkeys(s.ctx);
    EXPECT_EQ(s.desk.calls,
              (std::vector<std::string>{"unregisterHotkey 1", "unregisterHotkey 2", "unregisterHotkey 3",
                                        "unregisterHotkey 4", "unregisterHotkey 5", "unregisterHotkey 6",
                                        "unregisterHotkey 7", "unregisterHotkey 8"}));
    EXPECT_TRUE(s.desk.hotkeys.empty());
}

TEST(HotkeyRegistration, ReleaseWithoutRegistrationUnregistersAllEight) {
    Scene s;
    releaseHotkeys(s.ctx);
    ASSERT_EQ(s.desk.calls.size(), 8u);
    EXPECT_EQ(s.desk.calls.front(), "unregisterHotkey 1");
    EXPECT_EQ(s.desk.calls.back(), "unregisterHotkey 8");
}

}  // namespace
}  // namespace velmora
