// Mouse events of the desktop: the left-button release ends the aim, the
// right-button release starts one in the right-button mode.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "rules/input/mouse_hook.h"
#include "test_input_scene.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// Reset means that the overlay is emptied and the saved aim copied to slot 0; Aim means that one
// capture is made and an aim begins.
enum class Effect { Nothing, Reset, Aim };

// One mouse message with the trigger mode and aim state it meets. The effect depends on all three.
struct MouseCase {
    const char* name;
    int trigger;
    bool active;
    uint32_t message;
    Effect effect;
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MouseEvent : public ::testing::TestWithParam<MouseCase> {};

// The ball lies under the cursor in each row, so a row without an aim shows that the event was
// ignored, not that there was nothing to aim at.
TEST_P(MouseEvent, ActsOnReleasesOnly) {
    const MouseCase& c = GetParam();
    Scene s;
    s.ui.trigger = c.trigger;
    s.ballUnderCursor(300, 200);
    if (c.active) s.activeAim();
    // Set after activeAim() and in inactive rows too, so that a reset always leaves a trace: slot
    // 0 goes from 0 to AimX, while an ignored event keeps it at 0.
    s.state.aim.savedAimX = AimX;
    s.state.aim.savedAimY = AimY;

    onMouseEvent(s.ctx, c.message, s.desk.cursor);

    switch (c.effect) {
        case Effect::Nothing:
            EXPECT_EQ(s.state.aim.aimActive, c.active);
            EXPECT_TRUE(s.desk.overlayLog.empty());
            EXPECT_EQ(s.desk.captures, 0);
            EXPECT_EQ(s.state.geometry.pocketX[0], 0);
            break;
        case Effect::Reset:
            EXPECT_FALSE(s.state.aim.aimActive);
            // The log must hold something while nothing stays visible, which together prove that a
            // Clear was issued and not just that the overlay was blank already.
            ASSERT_FALSE(s.desk.overlayLog.empty());
            EXPECT_TRUE(s.desk.overlayShown().empty()) << "the overlay is emptied";
            EXPECT_EQ(s.state.geometry.pocketX[0], AimX);
            EXPECT_EQ(s.state.geometry.pocketY[0], AimY);
            EXPECT_EQ(s.desk.captures, 0);
            break;
        case Effect::Aim:
            EXPECT_EQ(s.desk.captures, 1);
            EXPECT_TRUE(s.state.aim.aimActive);
            break;
    }
}

// A left release resets in the three trigger modes, even with no aim active. A right release aims
// only in the right-button mode and only while no aim is active, so it cannot replace a running
// one.
const MouseCase mouseCases[] = {
    {"LeftUpAutoActive", TriggerAutomatic, true, MouseLeftUp, Effect::Reset},
    {"LeftUpHotkeyActive", TriggerHotkey, true, MouseLeftUp, Effect::Reset},
    {"LeftUpRightInactive", TriggerRightButton, false, MouseLeftUp, Effect::Reset},
    {"RightUpRightInactive", TriggerRightButton, false, MouseRightUp, Effect::Aim},
    {"RightUpRightActive", TriggerRightButton, true, MouseRightUp, Effect::Nothing},
    {"RightUpAutoInactive", TriggerAutomatic, false, MouseRightUp, Effect::Nothing},
    {"RightUpHotkeyInactive", TriggerHotkey, false, MouseRightUp, Effect::Nothing},
    {"RightDownRightInactive", TriggerRightButton, false, MouseRightDown, Effect::Nothing},
    {"LeftDownAutoActive", TriggerAutomatic, true, MouseLeftDown, Effect::Nothing},
    {"MoveRightInactive", TriggerRightButton, false, MouseMove, Effect::Nothing},
    {"WheelRightInactive", TriggerRightButton, false, 0x20A, Effect::Nothing},
    {"MiddleUpRightInactive", TriggerRightButton, false, 0x208, Effect::Nothing},
};

// The names have to be unique and free of spaces, because GoogleTest builds the test names from
// them.
INSTANTIATE_TEST_SUITE_P(Cases, MouseEvent, ::testing::ValuesIn(mouseCases),
                         [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

// One Scene is kept through several events, so a mode remembered from the first event would show
// up as a missing capture at the second.
TEST(MouseTriggerMode, IsReadAtEachEvent) {
    Scene s;
    s.ballUnderCursor(300, 200);
    s.ui.trigger = TriggerAutomatic;
    onMouseEvent(s.ctx, MouseRightUp, s.desk.cursor);
    EXPECT_EQ(s.desk.captures, 0);

    s.ui.trigger = TriggerRightButton;  // switched in the panel, not saved
    onMouseEvent(s.ctx, MouseRightUp, s.desk.cursor);
    EXPECT_EQ(s.desk.captures, 1);
    EXPECT_TRUE(s.state.aim.aimActive);

    // The shot's release ends it; the next right-button release on the ball
    // (the aim moved the cursor off it) aims again.
    onMouseEvent(s.ctx, MouseLeftUp, s.desk.cursor);
    EXPECT_FALSE(s.state.aim.aimActive);
    // Puts the cursor back on the ball at (300, 200), because the first aim left it elsewhere.
    s.desk.cursor = Point{L + 300, T + 200};
    onMouseEvent(s.ctx, MouseRightUp, s.desk.cursor);
    EXPECT_EQ(s.desk.captures, 2);
    EXPECT_TRUE(s.state.aim.aimActive);
}

// The locate starts where the button was released: the cursor may have moved
// on by the time the posted event is handled.
TEST(MouseRightButton, AimsAtTheBallWhereTheButtonWasReleased) {
    struct Case { const char* name; Point release; Point cursorNow; bool aims; };
    // The two rows swap the release point and the present cursor. Code that used the present
    // cursor would get both the wrong way round: no aim in the first, an aim in the second.
    const Case cases[] = {
        {"released on the ball, cursor moved off since", {L + 300, T + 200}, {L + 600, T + 300}, true},
        {"released on bare cloth, cursor on the ball since", {L + 600, T + 300}, {L + 300, T + 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.ui.trigger = TriggerRightButton;
        s.ballUnderCursor(300, 200);
        // Overrides the position set by ballUnderCursor(), leaving the ball where it is; the
        // release point travels only in the event.
        s.desk.cursor = c.cursorNow;
        onMouseEvent(s.ctx, MouseRightUp, c.release);
        EXPECT_EQ(s.state.aim.aimActive, c.aims);
        if (c.aims) {
            // The target is relative to the table picture, so the L and T added to the release
            // point are gone again: L + 300 comes back as 300.
            EXPECT_EQ(s.state.aim.targetX, 300);
            EXPECT_EQ(s.state.aim.targetY, 200);
        }
    }
}

}  // namespace
}  // namespace velmora
