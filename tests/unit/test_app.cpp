// Start-up refusals, start-up order and shutdown order of the application shell.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "assets/bmp.h"
#include "assets/table_art.h"
#include "fake/fake_desktop.h"
#include "model/texts.h"
#include "rules/aim/learning.h"

namespace velmora {
namespace {

// Logs the calls that FakeDesktop does not, into the same ordered list.
class LoggingDesktop : public FakeDesktop {
public:
    // The key is logged before the fake looks it up, so a key with nothing stored still leaves an
    // entry, and start-up tests can compare the list as a whole.
    StoredSetting readSetting(const char* key) override {
        calls.push_back(std::string("readSetting ") + key);
        return FakeDesktop::readSetting(key);
    }
    // The entry holds the id's number, so Timer1 switched on reads "setTimer 1 on". The fake still
    // does the switching, which keeps timerEnabled() right.
    void setTimer(TimerId id, bool enabled) override {
        calls.push_back("setTimer " + std::to_string(static_cast<int>(id)) + (enabled ? " on" : " off"));
        FakeDesktop::setTimer(id, enabled);
    }
};

class LoggingWindow : public FakeMainWindow {
public:
    // Borrows the desktop's own call list, so panel moves land between desktop calls in the order
    // they happened. The list must outlive this window.
    explicit LoggingWindow(std::vector<std::string>& log) : log_(log) {}
    void setPanelX(Panel panel, int x) override {
        log_.push_back(std::string(panel == Panel::Main ? "main" : "settings") + " x " + std::to_string(x));
        FakeMainWindow::setPanelX(panel, x);
    }

private:
    std::vector<std::string>& log_;
};

// The order of the members matters: desk is built first because ui binds to desk.calls, and app
// last because it is given both. They are destroyed in reverse, so app goes before what it was
// given.
struct AppRig {
    LoggingDesktop desk;
    LoggingWindow ui{desk.calls};
    App app{desk, ui};
};

// One start-up situation and its outcome. The message fields are compared only when expectedText
// is set; the row that goes on leaves them at fillers.
struct RefusalCase {
    const char* name;
    bool otherInstance;
    int bitsPerPixel;
    MessageAnswer answer;
    const char* expectedText;  // nullptr: start-up goes on
    const char* expectedTitle;
    MessageIcon icon;
    MessageButtons buttons;
};

// googletest finds this through the parameter's namespace, so it has to stay in the same one as
// RefusalCase. A failure then shows the case's name and not the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class LoadStage : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LoadStage, RefusesOrSetsTheRadii) {
    const RefusalCase& c = GetParam();
    AppRig r;
    r.desk.otherInstance = c.otherInstance;
    r.desk.bitsPerPixel = c.bitsPerPixel;
    // The answer is set even for cases that show no question. Yes and No to the colour depth
    // question both end in a refusal, so the answer must not change the result.
    r.desk.nextAnswer = c.answer;

    const bool goOn = r.app.loadMainWindow();
    const float* radius = r.app.state().geometry.ballRadius;

    // The case that goes on checks its radii and returns, because the checks further down hold for
    // a refusal only.
    if (c.expectedText == nullptr) {
        EXPECT_TRUE(goOn);
        EXPECT_FALSE(r.desk.terminated);
        EXPECT_TRUE(r.desk.messages.empty());
        // Slot 0 stays zero and slots 1 to 4 each get a radius. The comparison is exact, with
        // float literals, so a radius that is off by rounding fails too.
        EXPECT_EQ(radius[0], 0.0f);
        EXPECT_EQ(radius[1], 10.2f);
        EXPECT_EQ(radius[2], 13.2f);
        EXPECT_EQ(radius[3], 12.6f);
        EXPECT_EQ(radius[4], 16.0f);
        return;
    }
    EXPECT_FALSE(goOn);
    EXPECT_TRUE(r.desk.terminated);
    // This has to be an ASSERT, since the next lines read messages[0]. For SecondInstanceOn16Bit
    // both checks would refuse; a single message with the AlreadyRunning text shows that the
    // instance check comes first and ends the matter.
    ASSERT_EQ(r.desk.messages.size(), 1u) << "exactly one message, the first check's";
    EXPECT_EQ(r.desk.messages[0].text, c.expectedText);
    EXPECT_EQ(r.desk.messages[0].title, c.expectedTitle);
    EXPECT_EQ(r.desk.messages[0].icon, c.icon);
    EXPECT_EQ(r.desk.messages[0].buttons, c.buttons);
    // Nothing of start-up ran: no radii, nothing installed.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(radius[k], 0.0f);
    // The whole list is compared, so a single setting read, timer or hotkey before the refusal
    // would fail here.
    EXPECT_EQ(r.desk.calls, std::vector<std::string>{"terminateProcess"});
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
// Depth320 starts with the digits of the accepted depth and must still be refused, and a depth of
// 0, the failed query, counts as a wrong depth.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadStage,
    ::testing::Values(
        RefusalCase{"Display32", false, 32, MessageAnswer::Ok, nullptr, nullptr, MessageIcon::Information,
                    MessageButtons::Ok},
        RefusalCase{"SecondInstance", true, 32, MessageAnswer::Ok, text::AlreadyRunning, text::AlreadyRunningTitle,
                    MessageIcon::Exclamation, MessageButtons::Ok},
        RefusalCase{"SecondInstanceOn16Bit", true, 16, MessageAnswer::Ok, text::AlreadyRunning,
                    text::AlreadyRunningTitle, MessageIcon::Exclamation, MessageButtons::Ok},
        RefusalCase{"Depth24AnswerYes", false, 24, MessageAnswer::Yes, text::ColourDepth, text::ColourDepthTitle,
                    MessageIcon::Question, MessageButtons::YesNo},
        RefusalCase{"Depth16AnswerNo", false, 16, MessageAnswer::No, text::ColourDepth, text::ColourDepthTitle,
                    MessageIcon::Question, MessageButtons::YesNo},
        RefusalCase{"Depth320", false, 320, MessageAnswer::No, text::ColourDepth, text::ColourDepthTitle,
                    MessageIcon::Question, MessageButtons::YesNo},
        RefusalCase{"DepthQueryFailed", false, 0, MessageAnswer::Yes, text::ColourDepth, text::ColourDepthTitle,
                    MessageIcon::Question, MessageButtons::YesNo}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The log is not cleared after loadMainWindow(), so the comparison also shows that loading made no
// logged call of its own.
TEST(StartAimer, SwitchesServicesOnInOrder) {
    AppRig r;
    r.desk.setStoredText("mzfs", "1");
    ASSERT_TRUE(r.app.loadMainWindow());
    // Before start-up both panels lie right of the 400-pixel-wide window.
    EXPECT_EQ(r.ui.mainX, MainPanelStartX);
    EXPECT_EQ(r.ui.settingsX, SettingsPanelStartX);

    r.app.startAimer();

    // The order is part of the check: overlay, settings, panel, timer, mouse hook, then the
    // hotkeys by id. The settings are read before the timer and the hook can bring in events that
    // depend on them.
    const std::vector<std::string> expected = {
        "createOverlay",  "readSetting mzfs",  "readSetting wtfs",  "readSetting Check",
        // the whole-table choices
        "readSetting CueLine", "readSetting CueAfter", "readSetting PotMarks", "readSetting TwoCushion",
        "readSetting SmartPocket", "readSetting Kicks", "readSetting Combos", "readSetting BestShots",
        "readSetting ScratchWarn", "readSetting KicksAlways", "main x 0",
        "setTimer 1 on",  "installMouseHook",  "registerHotkey 1", "registerHotkey 2", "registerHotkey 3",
        "registerHotkey 4", "registerHotkey 5", "registerHotkey 6", "registerHotkey 7", "registerHotkey 8"};
    EXPECT_EQ(r.desk.calls, expected);

    // Hotkey id n goes with virtual key 0x70 + n, so id 1 is F2 and id 8 is F9. onHotkey() is
    // given the id, not the key.
    const std::map<int, int> keys = {{1, 0x71}, {2, 0x72}, {3, 0x73}, {4, 0x74},
                                     {5, 0x75}, {6, 0x76}, {7, 0x77}, {8, 0x78}};
    EXPECT_EQ(r.desk.hotkeys, keys);
    EXPECT_TRUE(r.app.state().mouseHookHeld);
    EXPECT_EQ(r.ui.trigger, TriggerRightButton) << "saved settings loaded";
    EXPECT_EQ(r.ui.mainX, 0);
    EXPECT_EQ(r.ui.settingsX, SettingsPanelStartX) << "the settings panel stays out of sight";
    EXPECT_TRUE(r.desk.timerEnabled(TimerId::Timer1));
    // The aim timer stays off here; AppEvents shows it coming on once the game window has been
    // found.
    EXPECT_FALSE(r.desk.timerEnabled(TimerId::Tzd));
    EXPECT_FALSE(r.desk.overlayVisible) << "the overlay is created hidden";
}

TEST(StartAimer, HeldHotkeyDoesNotStopTheOthers) {
    AppRig r;
    r.desk.heldByOthers = {0x73};  // F4
    r.app.startAimer();
    // Eight keys less the one that is held. Id 3 is left out and the later ids do not move up to
    // fill the gap, so id 8 still means 0x78.
    EXPECT_EQ(r.desk.hotkeys.size(), 7u);
    EXPECT_EQ(r.desk.hotkeys.count(3), 0u);
    EXPECT_EQ(r.desk.hotkeys.at(8), 0x78);
}

TEST(ExitProgram, RemovesHookThenUnregisters) {
    AppRig r;
    r.app.startAimer();
    // Drops the start-up calls, so the list below holds the shutdown alone.
    r.desk.calls.clear();

    r.app.exitProgram();

    // File writes are finished just before the process is ended, because nothing can be written
    // after that call. The hook goes first, ahead of the hotkeys.
    const std::vector<std::string> expected = {
        "removeMouseHook",    "unregisterHotkey 1", "unregisterHotkey 2", "unregisterHotkey 3",
        "unregisterHotkey 4", "unregisterHotkey 5", "unregisterHotkey 6", "unregisterHotkey 7",
        "unregisterHotkey 8", "finishUserFileWrites", "terminateProcess"};
    EXPECT_EQ(r.desk.calls, expected);
    EXPECT_FALSE(r.desk.hookInstalled);
    EXPECT_TRUE(r.desk.hotkeys.empty());
    EXPECT_FALSE(r.app.state().mouseHookHeld);
}

TEST(ExitProgram, RefusedHookStillShutsDownCleanly) {
    AppRig r;
    r.desk.hookInstallFails = true;
    r.app.startAimer();
    // The flag records whether the hook was really installed, and shutdown leaves out
    // removeMouseHook when it was not.
    EXPECT_FALSE(r.app.state().mouseHookHeld);
    EXPECT_EQ(r.desk.hotkeys.size(), 8u) << "the hotkeys work without the hook";
    r.desk.calls.clear();

    r.app.exitProgram();

    // There is no hook to remove; the rest runs as usual.
    const std::vector<std::string> expected = {
        "unregisterHotkey 1", "unregisterHotkey 2", "unregisterHotkey 3", "unregisterHotkey 4",
        "unregisterHotkey 5", "unregisterHotkey 6", "unregisterHotkey 7", "unregisterHotkey 8",
        "finishUserFileWrites", "terminateProcess"};
    EXPECT_EQ(r.desk.calls, expected);
    EXPECT_TRUE(r.desk.hotkeys.empty());
}

// Start-up's choice of each kind's empty-table picture, from the files beside
// the program: missing, fitting, refused.
TEST(StartUpPictures, ASuppliedPictureWinsAndARefusedOneIsToldOnce) {
    AppRig r;
    Image own = renderEmptyTable(PoolOriginal);
    // A line of 100 changed pixels tells the supplied picture from the built-in one; without it
    // the pixel comparison below would pass for either.
    for (int x = 100; x < 200; ++x) own.set(x, 200, 0x123456);
    r.desk.programFiles["table3.bmp"] = encodeBmp24(own);
    r.desk.programFiles["table4.bmp"] = encodeBmp24(renderEmptyTable(PoolOriginal));  // 800 x 464, not 1024 x 588

    loadReferencePictures(r.app.context());

    const Pictures& p = r.app.pictures();
    EXPECT_EQ(p.source[PoolOriginal], PictureSource::Supplied);
    EXPECT_TRUE(p.reference[PoolOriginal].pixels == own.pixels);
    // Two of these kinds have no file and PoolEnlarged has a refused one. With the single message
    // checked below, this shows that a missing file is passed over in silence.
    for (TableKind k : {SnookerOriginal, SnookerEnlarged, PoolEnlarged}) {
        EXPECT_EQ(p.source[k], PictureSource::BuiltIn) << "kind " << k;
        EXPECT_TRUE(p.reference[k].pixels == renderEmptyTable(k).pixels) << "kind " << k;
    }
    ASSERT_EQ(r.desk.messages.size(), 1u);
    // The larger sizes are the 1024×588 picture scaled: at 125% that is 1280×735, at 200%
    // 2048×1176.
    EXPECT_EQ(r.desk.messages[0].text, "table4.bmp：图片尺寸是 800×464，这种球台需要 1024×588（显示缩放为 125%、150%、175%、200% 时分别是 "
              "1280×735、1536×882、1792×1029、2048×1176）。已改用内置的球台图片。");
    EXPECT_EQ(r.desk.messages[0].title, "Velmora");
    EXPECT_EQ(r.desk.messages[0].icon, MessageIcon::Exclamation);
}

TEST(AppEvents, ReachTheirRules) {
    AppRig r;
    ASSERT_TRUE(r.app.loadMainWindow());
    r.app.startAimer();

    // Timer1: the tracking tick.
    r.app.onTimer(TimerId::Timer1);
    // No window with the game's title exists yet, so the first tick can only report that. The
    // window added next is found by the second tick, which also switches on the aim timer.
    EXPECT_EQ(r.ui.statusText, text::StatusNotRunning);
    r.desk.addWindow(4242, text::GameTitle, Box{100, 50, 900, 650});
    r.app.onTimer(TimerId::Timer1);
    EXPECT_EQ(r.app.state().gameWindow.processId, 4242u);
    EXPECT_TRUE(r.desk.timerEnabled(TimerId::Tzd));

    // Tzd: the aim-tracking tick, which starts by emptying the overlay.
    r.desk.overlayLog.clear();
    r.app.onTimer(TimerId::Tzd);
    // Must stop the test when the log is empty, as front() of an empty vector is undefined.
    ASSERT_FALSE(r.desk.overlayLog.empty());
    EXPECT_EQ(r.desk.overlayLog.front().kind, OverlayOp::Kind::Clear);

    // F9 hides the main window.
    r.app.onHotkey(8);
    EXPECT_FALSE(r.ui.visible);

    // A left-button release ends the aim.
    r.app.state().aim.aimActive = true;
    r.app.onMouseEvent(MouseLeftUp, r.desk.cursor);
    EXPECT_FALSE(r.app.state().aim.aimActive);
}

}  // namespace
}  // namespace velmora
