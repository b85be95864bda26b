// The first half of the tracking tick: is the game running, is it minimised,
// which of its windows is the game window.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fake/fake_desktop.h"
#include "rules/tracking/game_window.h"
#include "model/texts.h"

namespace velmora {
namespace {

// Must stay non-zero, since a processId of 0 is what the tick leaves when the game is not running,
// and must differ from the 7 and 9 used below for other processes' windows.
constexpr uint32_t GamePid = 4242;

// One fresh world per test: ctx ties the fakes and the state together, so what a tick changes
// through ctx is read back from state, desk and ui. ctx comes last because it is built from the
// members above it. A copied Rig would still have a ctx that works on the state of the first one,
// so build a new Rig instead.
struct Rig {
    FakeDesktop desk;
    FakeMainWindow ui;
    SharedState state;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};
};

// Box holds edges, not sizes: rectOf(112, 84, 800, 629) gives right 912 and bottom 713.
Box rectOf(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// Leaves processId unchecked, because the tests expect it to change while the rectangle stays. A
// failure is reported at a line in here, not at the caller's.
void expectRect(const GameWindow& gw, int left, int top, int width, int height) {
    EXPECT_EQ(gw.left, left);
    EXPECT_EQ(gw.top, top);
    EXPECT_EQ(gw.width, width);
    EXPECT_EQ(gw.height, height);
}

TEST(RectText, HasTheExactForm) {
    EXPECT_EQ(rectText(112, 84, 806, 629), " x:112 y:84 806 629 ");
    EXPECT_EQ(rectText(-1200, -7, 1024, 0), " x:-1200 y:-7 1024 0 ");
}

// The window has the game's process id and a qualifying size of 800 x 600 but not the title, so it
// is the missing title that makes the game count as not running. The old process id 99 is dropped,
// while the last rectangle is kept.
TEST(TrackingTick, GameNotRunning) {
    Rig r;
    r.state.gameWindow = GameWindow{99, 10, 20, 800, 600};  // the last known window
    // Switched on first, so that finding it off afterwards shows the tick did it.
    r.desk.setTimer(TimerId::Tzd, true);
    r.desk.addWindow(GamePid, "some other window", rectOf(0, 0, 800, 600));
    setKindAndScale(r.state, PoolOriginal, r.state.scalePercent);

    trackingTick(r.ctx);

    EXPECT_EQ(r.ui.statusText, text::StatusNotRunning);
    EXPECT_EQ(r.state.gameWindow.processId, 0u);
    expectRect(r.state.gameWindow, 10, 20, 800, 600);
    EXPECT_FALSE(r.desk.timerEnabled(TimerId::Tzd));
    ASSERT_EQ(r.desk.overlayLog.size(), 1u) << "the overlay is emptied, not moved";
    EXPECT_EQ(r.desk.overlayLog[0].kind, OverlayOp::Kind::Clear);
    EXPECT_EQ(r.state.currentKind, PoolOriginal);
}

// Unlike the case above, the process id is filled in, from 0 to GamePid. The 160 x 27 rectangle at
// -32000 must not replace the last known one.
TEST(TrackingTick, GameMinimised) {
    Rig r;
    r.state.gameWindow = GameWindow{0, 10, 20, 800, 600};
    r.desk.setTimer(TimerId::Tzd, true);
    r.desk.addWindow(GamePid, text::GameTitle, Box{-32000, -32000, -31840, -31973});
    r.desk.windows[0].minimised = true;
    setKindAndScale(r.state, PoolOriginal, r.state.scalePercent);
    // A marker put in after setKindAndScale, so that call cannot overwrite it; it survives only if
    // the tick leaves this entry of the geometry alone.
    r.state.geometry.pocketX[1] = 56;

    trackingTick(r.ctx);

    EXPECT_EQ(r.ui.statusText, text::StatusMinimised);
    EXPECT_EQ(r.state.gameWindow.processId, GamePid);
    expectRect(r.state.gameWindow, 10, 20, 800, 600);
    EXPECT_FALSE(r.desk.timerEnabled(TimerId::Tzd));
    ASSERT_EQ(r.desk.overlayLog.size(), 1u);
    EXPECT_EQ(r.desk.overlayLog[0].kind, OverlayOp::Kind::Clear);
    EXPECT_EQ(r.state.currentKind, PoolOriginal);
    EXPECT_EQ(r.state.geometry.pocketX[1], 56);
}

TEST(TrackingTick, GameShownEnablesAimTrackingAndFollowsTheWindow) {
    Rig r;
    r.desk.addWindow(GamePid, text::GameTitle, rectOf(112, 84, 800, 629));

    trackingTick(r.ctx);

    EXPECT_TRUE(r.desk.timerEnabled(TimerId::Tzd));
    expectRect(r.state.gameWindow, 112, 84, 800, 629);
    EXPECT_NE(r.ui.statusText, text::StatusNotRunning);
    EXPECT_FALSE(r.state.windowMatched);
    // The tick goes on to place the overlay over the window.
    ASSERT_FALSE(r.desk.overlayLog.empty());
    // Only the last overlay operation is checked, so the tick may log others before it.
    EXPECT_EQ(r.desk.overlayLog.back().kind, OverlayOp::Kind::Place);
    EXPECT_EQ(r.desk.overlayRect.left, 112);
    EXPECT_EQ(r.desk.overlayRect.top, 84);

    // Minimised afterwards: Tzd goes off again.
    r.desk.windows[0].rect = Box{-32000, -32000, -31840, -31973};
    // The fake keeps this flag apart from the rectangle, so a test has to set both to imitate a
    // real minimise.
    r.desk.windows[0].minimised = true;
    trackingTick(r.ctx);
    EXPECT_FALSE(r.desk.timerEnabled(TimerId::Tzd));
}

// Minimised is what the system says of the window, not where its rectangle
// lies: a shell may keep a minimised window's rectangle on the desktop, and a
// program may park a shown window at -32000.
TEST(TrackingTick, MinimisedIsAskedOfTheSystemNotReadFromTheRectangle) {
    // The first and third rows set the flag and the rectangle against each other; tracked follows
    // the flag in every row.
    struct Case {
        const char* name;
        Box rect;
        bool minimised;
        bool tracked;
    } const cases[] = {
        {"minimised, rectangle on the desktop", rectOf(112, 84, 160, 27), true, false},
        {"minimised at -32000", Box{-32000, -32000, -31840, -31973}, true, false},
        {"shown, parked at -32000", rectOf(-32000, 84, 800, 629), false, true},
        {"shown", rectOf(112, 84, 800, 629), false, true},
    };
    for (const Case& c : cases) {
        // A new Rig for each case, or the timer and status text of the previous one could carry
        // over.
        Rig r;
        r.desk.addWindow(GamePid, text::GameTitle, c.rect);
        r.desk.windows[0].minimised = c.minimised;
        trackingTick(r.ctx);
        EXPECT_EQ(r.desk.timerEnabled(TimerId::Tzd), c.tracked) << c.name;
        EXPECT_EQ(r.ui.statusText == text::StatusMinimised, !c.tracked) << c.name;
    }
}

struct W {
    uint32_t pid;
    Box rect;
    bool titled;
};

// Windows are added in the order listed, and that order decides between two that qualify. Each
// case needs a titled window, or the tick stops at "not running" before it scans.
struct ScanCase {
    const char* name;
    std::vector<W> windows;
    Box expected;
};

// Found by googletest through the namespace of ScanCase, so it has to stay beside the type.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ScanGameProcess : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanGameProcess, FirstQualifyingWindowWins) {
    const ScanCase& c = GetParam();
    Rig r;
    for (const W& w : c.windows) r.desk.addWindow(w.pid, w.titled ? text::GameTitle : "helper", w.rect);

    trackingTick(r.ctx);

    expectRect(r.state.gameWindow, c.expected.left, c.expected.top, c.expected.right - c.expected.left,
               c.expected.bottom - c.expected.top);
    EXPECT_FALSE(r.state.windowMatched);
}

// A width of 800 or 1024 qualifies, while 806 and 1030 are passed over. A position can qualify a
// 300 x 200 window too: a left of 800 or 1800, or a top of 800. A qualifying window needs no
// title; the title decides only when none qualifies.
const ScanCase scanCases[] = {
    {"Width800AfterHelper",
     {{GamePid, rectOf(10, 10, 300, 200), false},
      {GamePid, rectOf(100, 50, 800, 600), true},
      {GamePid, rectOf(0, 0, 1024, 768), false}},
     rectOf(100, 50, 800, 600)},
    {"Width1024",
     {{GamePid, rectOf(10, 10, 300, 200), true}, {GamePid, rectOf(30, 40, 1024, 700), false}},
     rectOf(30, 40, 1024, 700)},
    {"OtherProcessIgnored",
     {{7, rectOf(0, 0, 800, 600), false},
      {GamePid, rectOf(100, 50, 806, 629), true},
      {GamePid, rectOf(5, 6, 1030, 700), false},
      {GamePid, rectOf(20, 30, 1024, 768), false}},
     rectOf(20, 30, 1024, 768)},
    {"PositionX800Qualifies",
     {{GamePid, rectOf(800, 5, 300, 200), false}, {GamePid, rectOf(0, 0, 1024, 768), true}},
     rectOf(800, 5, 300, 200)},
    {"PositionX1800Qualifies",
     {{GamePid, rectOf(1800, 5, 300, 200), false}, {GamePid, rectOf(0, 0, 1024, 768), true}},
     rectOf(1800, 5, 300, 200)},
    {"PositionY800Qualifies",
     {{GamePid, rectOf(5, 800, 300, 200), false}, {GamePid, rectOf(0, 0, 1024, 768), true}},
     rectOf(5, 800, 300, 200)},
    // The game window resized to a size of no layout: it is followed, not a
    // helper window of the game (such as the hidden 1 x 1 input-method window
    // every thread has) met before or after it.
    {"NoneQualifiesTheTitledWindowIsFollowed",
     {{GamePid, rectOf(10, 10, 300, 200), true},
      {GamePid, rectOf(0, 0, 1, 1), false},
      {9, rectOf(1, 2, 333, 444), false}},
     rectOf(10, 10, 300, 200)},
    {"NoneQualifiesTitledWindowLast",
     {{GamePid, rectOf(0, 0, 1, 1), false}, {GamePid, rectOf(-350, 64, 790, 590), true}},
     rectOf(-350, 64, 790, 590)},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScanGameProcess, ::testing::ValuesIn(scanCases),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// One call does two things: it stores the rectangle in state.gameWindow and returns it as text.
TEST(ReadWindowRect, NegativeCoordinatesCarryTheirSign) {
    Rig r;
    const WindowHandle w = r.desk.addWindow(GamePid, text::GameTitle, rectOf(-1200, -84, 806, 629));
    EXPECT_EQ(readWindowRect(r.ctx, w), " x:-1200 y:-84 806 629 ");
    expectRect(r.state.gameWindow, -1200, -84, 806, 629);
}

// Each value is clamped to -32768..32767 on its own, and sizes come from the raw edges. Width is
// 40000 + 40000 = 80000, stored as 32767; height is 70100 - 70000 = 100, where clamped edges would
// have given 0.
TEST(ReadWindowRect, OutOfRangeRectangleSaturates) {
    Rig r;
    const WindowHandle w = r.desk.addWindow(GamePid, text::GameTitle, Box{-40000, 70000, 40000, 70100});
    // The text describes the stored values, not the raw ones.
    EXPECT_EQ(readWindowRect(r.ctx, w), " x:-32768 y:32767 32767 100 ");
    expectRect(r.state.gameWindow, -32768, 32767, 32767, 100);
}

// On the second tick the titled window is still there at 640 x 480, but the helper at 1024 wide
// qualifies and so wins over it.
TEST(TrackingTick, EachTickChoosesItsWindowAfresh) {
    Rig r;
    r.desk.addWindow(GamePid, text::GameTitle, rectOf(100, 50, 800, 600));
    r.desk.addWindow(GamePid, "helper", rectOf(0, 0, 640, 480));
    trackingTick(r.ctx);
    expectRect(r.state.gameWindow, 100, 50, 800, 600);

    // The first window no longer qualifies, the second now does.
    r.desk.windows[0].rect = rectOf(100, 50, 640, 480);
    r.desk.windows[1].rect = rectOf(20, 30, 1024, 768);
    trackingTick(r.ctx);
    expectRect(r.state.gameWindow, 20, 30, 1024, 768);
    EXPECT_FALSE(r.state.windowMatched);
}

// The game closes between the search by title and the enumeration.
class VanishingDesktop : public FakeDesktop {
public:
    // The callback is never called, while the inherited search by title still finds the window.
    void enumTopLevelWindows(void (*)(WindowHandle, void*), void*) override {}
};

// The added window would qualify by its width of 1024, so keeping 10, 20 shows that a window found
// by title alone is not measured.
TEST(TrackingTick, GameGoneBeforeTheEnumerationKeepsTheRectangle) {
    VanishingDesktop desk;
    FakeMainWindow ui;
    SharedState state;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};
    state.gameWindow = GameWindow{0, 10, 20, 800, 600};
    desk.addWindow(GamePid, text::GameTitle, rectOf(300, 300, 1024, 768));

    trackingTick(ctx);

    expectRect(state.gameWindow, 10, 20, 800, 600);
    EXPECT_EQ(desk.overlayRect.left, 10) << "the tick still lays the overlay out";
}

}  // namespace
}  // namespace velmora
