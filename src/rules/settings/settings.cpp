// The settings store behind the Save button, and the switch between the main
// panel and the settings panel.
//
// The store is outside the program's control (another tool, an older version
// or a hand edit may have put anything there), so a value is used only when it
// is one that Save itself writes; anything else leaves that control as it was.
#include "rules/settings/settings.h"

#include <string>

#include "model/texts.h"

namespace velmora {

namespace {

constexpr const char* KeyTrigger = "mzfs";
constexpr const char* KeyNudge = "wtfs";
constexpr const char* KeyChecks = "Check";
// The whole-table choices, one value each: "1" ticked, "0" unticked. Older
// versions neither write nor read them.
constexpr const char* KeyTableOptions[TableOptionCount] = {"CueLine",     "CueAfter", "PotMarks",
                                                           "TwoCushion",  "SmartPocket", "Kicks",
                                                           "Combos",      "BestShots", "ScratchWarn",
                                                           "KicksAlways"};

constexpr int TriggerModeCount = 3;
constexpr int NudgeModeCount = 2;
constexpr size_t ChecksLength = 5;

// The index Save writes for an option group: a single decimal digit below
// `count`. Blanks, signs, leading zeros and longer texts are refused.
bool parseIndex(const StoredSetting& value, int count, int& index) {
    if (value.kind != StoredSetting::Kind::Text || value.text.size() != 1) return false;
    const char c = value.text[0];
    if (c < '0' || c >= '0' + count) return false;
    index = c - '0';
    return true;
}

bool parseCheckState(char c, bool& on) {
    if (c != '0' && c != '1') return false;
    on = c == '1';
    return true;
}

// Five ASCII characters; only the second (Check2) and third (Check3) are
// used, each on its own so one bad character spoils only its box.
void loadChecks(Platform& platform, MainWindowView& ui) {
    const StoredSetting checks = platform.readSetting(KeyChecks);
    if (checks.kind != StoredSetting::Kind::Text || checks.text.size() != ChecksLength) return;
    for (char c : checks.text)
        if (static_cast<unsigned char>(c) >= 0x80) return;
    bool on = false;
    if (parseCheckState(checks.text[1], on)) ui.setShowGuides(on);
    if (parseCheckState(checks.text[2], on)) ui.setMoveCursor(on);
}

// A value that is absent (a key an older version saved), or anything but
// "0" or "1", leaves its choice off.
void loadTableOptions(Platform& platform, MainWindowView& ui) {
    for (int i = 0; i < TableOptionCount; ++i) {
        const StoredSetting value = platform.readSetting(KeyTableOptions[i]);
        bool on = false;
        if (value.kind == StoredSetting::Kind::Text && value.text.size() == 1) parseCheckState(value.text[0], on);
        ui.setTableOption(static_cast<TableOption>(i), on);
    }
}

}  // namespace

void loadSettings(Context& ctx) {
    Platform& platform = ctx.platform;
    MainWindowView& ui = ctx.ui;

    // Nothing saved yet: every control keeps its initial state.
    const StoredSetting trigger = platform.readSetting(KeyTrigger);
    if (trigger.kind == StoredSetting::Kind::Absent ||
        (trigger.kind == StoredSetting::Kind::Text && trigger.text.empty()))
        return;

    int index = 0;
    if (parseIndex(trigger, TriggerModeCount, index)) ui.selectTriggerMode(index);

    // Save always writes wtfs beside mzfs; absent or empty means mode 1.
    const StoredSetting nudge = platform.readSetting(KeyNudge);
    if (nudge.kind == StoredSetting::Kind::Absent ||
        (nudge.kind == StoredSetting::Kind::Text && nudge.text.empty()))
        ui.selectNudgeMode(0);
    else if (parseIndex(nudge, NudgeModeCount, index))
        ui.selectNudgeMode(index);

    loadChecks(platform, ui);
    loadTableOptions(platform, ui);
}

void saveSettings(Context& ctx) {
    Platform& platform = ctx.platform;
    const MainWindowView& ui = ctx.ui;
    bool written = true;

    const int trigger = ui.triggerMode();
    for (int i = 0; i < TriggerModeCount; ++i)
        if (trigger == i) written &= platform.writeSetting(KeyTrigger, std::to_string(i));

    const int nudge = ui.nudgeMode();
    for (int i = 0; i < NudgeModeCount; ++i)
        if (nudge == i) written &= platform.writeSetting(KeyNudge, std::to_string(i));

    std::string checks = "1";
    checks += ui.showGuides() ? '1' : '0';
    checks += ui.moveCursor() ? '1' : '0';
    checks += "10";
    written &= platform.writeSetting(KeyChecks, checks);

    // A whole-table choice is written once it has been ticked: until then the
    // key holds just what older versions write and read.
    for (int i = 0; i < TableOptionCount; ++i) {
        const bool ticked = ui.tableOption(static_cast<TableOption>(i));
        if (ticked || platform.readSetting(KeyTableOptions[i]).kind != StoredSetting::Kind::Absent)
            written &= platform.writeSetting(KeyTableOptions[i], ticked ? "1" : "0");
    }

    // The choices stay in force for this run either way; the user only has to
    // know that the next start will not restore them. One message per click.
    if (!written)
        platform.messageBox(text::SaveFailed, text::SaveFailedTitle, MessageIcon::Exclamation,
                            MessageButtons::Ok);

    hideSettingsPanel(ctx);
}

void showSettingsPanel(Context& ctx) {
    ctx.ui.setPanelX(Panel::Main, ParkedX);
    ctx.ui.setPanelX(Panel::Settings, 0);
}

void hideSettingsPanel(Context& ctx) {
    ctx.ui.setPanelX(Panel::Settings, ParkedX);
    ctx.ui.setPanelX(Panel::Main, 0);
}

}  // namespace velmora
