// The settings store (load and Save) and the switch between the two panels.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fake/fake_desktop.h"
#include "rules/settings/settings.h"
#include "model/texts.h"

namespace velmora {
namespace {

// One complete set of fakes for a test. The context refers to the members beside it, so what a
// test changes in desk or ui after construction is seen by the functions that get ctx. It is
// declared last because members are initialised in the order of declaration. Don't copy a Rig: the
// copy's ctx would still refer to the fakes of the first one. To carry settings from one Rig to
// another, the tests copy only desk.store.
struct Rig {
    FakeDesktop desk;
    FakeMainWindow ui;
    SharedState state;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};
};

// The store has three states for a key: text, a value of another type, and no entry at all. This
// and wrongType make the first two; a key left out of the map is the third.
StoredSetting textValue(const std::string& s) { return StoredSetting{StoredSetting::Kind::Text, s}; }
StoredSetting wrongType() { return StoredSetting{StoredSetting::Kind::WrongType, ""}; }

// The four controls that the three old keys cover: mzfs holds trigger, wtfs holds nudge, and the
// second and third characters of Check hold guides and aim.
struct Controls {
    int trigger;
    int nudge;
    bool guides;
    bool aim;
};

// Every case starts from these states, none of them the initial ones, so a
// control that load leaves alone is told apart from one it sets.
constexpr Controls Before{TriggerRightButton, NudgeAim, false, false};

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits without blanks.
struct LoadCase {
    const char* name;
    std::map<std::string, StoredSetting> store;
    Controls after;
};

// GoogleTest finds this through the namespace of the type, so it has to stay beside LoadCase. With
// it a failing case is shown by its name.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadSettings : public ::testing::TestWithParam<LoadCase> {};

// Sets all four controls to Before, loads the case's store and compares each control. A value that
// cannot be used is passed over in silence, so no case may produce a message.
TEST_P(LoadSettings, UsesOnlyValuesSaveWouldWrite) {
    const LoadCase& c = GetParam();
    Rig r;
    r.desk.store = c.store;
    r.ui.trigger = Before.trigger;
    r.ui.nudge = Before.nudge;
    r.ui.guides = Before.guides;
    r.ui.aim = Before.aim;

    loadSettings(r.ctx);

    EXPECT_EQ(r.ui.trigger, c.after.trigger);
    EXPECT_EQ(r.ui.nudge, c.after.nudge);
    EXPECT_EQ(r.ui.guides, c.after.guides);
    EXPECT_EQ(r.ui.aim, c.after.aim);
    EXPECT_TRUE(r.desk.messages.empty());
}

// The expectations follow a few rules. Without a non-empty mzfs nothing is read at all. After that
// each key stands on its own: a bad mzfs or wtfs leaves its control as it was, while a missing or
// empty wtfs gives 0. Check counts only with five characters, and then just '1' in the second or
// third place ticks a box: "11010" gives guides on and aim off, and "1x110" the reverse. Numbers
// must be spelled exactly as Save spells them, so "02", " 2" and "-0" are refused.
const LoadCase loadCases[] = {
    // What Save writes, and the documented gaps.
    {"EmptyStore", {}, Before},
    {"NoMzfsChangesNothing", {{"wtfs", textValue("0")}, {"Check", textValue("11110")}}, Before},
    {"EmptyMzfsChangesNothing",
     {{"mzfs", textValue("")}, {"wtfs", textValue("0")}, {"Check", textValue("11110")}},
     Before},
    {"HotkeyModeNoWtfs", {{"mzfs", textValue("2")}, {"Check", textValue("11010")}}, {2, 0, true, false}},
    {"AllInitial",
     {{"mzfs", textValue("0")}, {"wtfs", textValue("0")}, {"Check", textValue("11110")}},
     {0, 0, true, true}},
    {"EmptyWtfsIsModeOne",
     {{"mzfs", textValue("2")}, {"wtfs", textValue("")}, {"Check", textValue("10110")}},
     {2, 0, false, true}},
    {"OnlyCharactersTwoAndThreeCount",
     {{"mzfs", textValue("0")}, {"wtfs", textValue("1")}, {"Check", textValue("01199")}},
     {0, 1, true, true}},
    // Values Save never writes: that control stays, the others are read.
    {"MzfsOutOfRange",
     {{"mzfs", textValue("3")}, {"wtfs", textValue("0")}, {"Check", textValue("11110")}},
     {Before.trigger, 0, true, true}},
    {"MzfsNegative", {{"mzfs", textValue("-1")}, {"wtfs", textValue("0")}}, {Before.trigger, 0, false, false}},
    {"MzfsNonNumeric", {{"mzfs", textValue("abc")}, {"wtfs", textValue("0")}}, {Before.trigger, 0, false, false}},
    {"MzfsLeadingBlank", {{"mzfs", textValue(" 2")}, {"wtfs", textValue("0")}}, {Before.trigger, 0, false, false}},
    {"MzfsTrailingBlank", {{"mzfs", textValue("0 ")}, {"wtfs", textValue("0")}}, {Before.trigger, 0, false, false}},
    {"MzfsOnlyBlank", {{"mzfs", textValue(" ")}, {"wtfs", textValue("0")}}, {Before.trigger, 0, false, false}},
    {"MzfsLeadingZero", {{"mzfs", textValue("02")}, {"wtfs", textValue("0")}}, {Before.trigger, 0, false, false}},
    {"MzfsHuge",
     {{"mzfs", textValue("99999999999999999999999")}, {"wtfs", textValue("0")}},
     {Before.trigger, 0, false, false}},
    {"MzfsWrongType",
     {{"mzfs", wrongType()}, {"wtfs", textValue("0")}, {"Check", textValue("11110")}},
     {Before.trigger, 0, true, true}},
    {"WtfsOutOfRange", {{"mzfs", textValue("0")}, {"wtfs", textValue("2")}}, {0, Before.nudge, false, false}},
    {"WtfsNegative", {{"mzfs", textValue("0")}, {"wtfs", textValue("-0")}}, {0, Before.nudge, false, false}},
    {"WtfsWrongType", {{"mzfs", textValue("0")}, {"wtfs", wrongType()}}, {0, Before.nudge, false, false}},
    {"CheckTooShort", {{"mzfs", textValue("0")}, {"Check", textValue("111")}}, {0, 0, false, false}},
    {"CheckTooLong", {{"mzfs", textValue("0")}, {"Check", textValue("111100")}}, {0, 0, false, false}},
    {"CheckEmpty", {{"mzfs", textValue("0")}, {"Check", textValue("")}}, {0, 0, false, false}},
    {"CheckWrongType", {{"mzfs", textValue("0")}, {"Check", wrongType()}}, {0, 0, false, false}},
    {"CheckBadSecondCharacter", {{"mzfs", textValue("0")}, {"Check", textValue("1x110")}}, {0, 0, false, true}},
    {"CheckBadThirdCharacter", {{"mzfs", textValue("0")}, {"Check", textValue("1120 ")}}, {0, 0, true, false}},
    // Five bytes but four characters.
    {"CheckNotAscii", {{"mzfs", textValue("0")}, {"Check", textValue("111\xC3\xA9")}}, {0, 0, false, false}},
};

// The lambda replaces the running number in the test name with the case's name, so cases can be
// added or moved without renaming the others.
INSTANTIATE_TEST_SUITE_P(Cases, LoadSettings, ::testing::ValuesIn(loadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Here the controls keep the state a new window gives them, where the table above starts from
// Before. Loading from an empty store must not disturb those defaults, which are what the player
// gets on a first start.
TEST(LoadSettingsInitial, EmptyStoreKeepsTheInitialControls) {
    Rig r;
    loadSettings(r.ctx);
    EXPECT_EQ(r.ui.trigger, TriggerAutomatic);
    EXPECT_EQ(r.ui.nudge, NudgeOrigin);
    EXPECT_TRUE(r.ui.guides);
    EXPECT_TRUE(r.ui.aim);
    EXPECT_EQ(r.ui.comboSelection(), -1);
}

// The state of the controls and the exact strings that Save must write for it.
struct SaveCase {
    Controls controls;
    const char* mzfs;
    const char* wtfs;
    const char* check;
};

// Gives the three expected strings as the description of a case, such as 1_1_10110.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.mzfs << '_' << c.wtfs << '_' << c.check; }

class SaveSettings : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveSettings, WritesTheThreeKeysAndReturnsToTheMainPanel) {
    const SaveCase& c = GetParam();
    Rig r;
    r.ui.trigger = c.controls.trigger;
    r.ui.nudge = c.controls.nudge;
    r.ui.guides = c.controls.guides;
    r.ui.aim = c.controls.aim;
    // Opened first so that saving has a switch back to make; the two panel positions are checked
    // at the end.
    showSettingsPanel(r.ctx);

    saveSettings(r.ctx);

    const std::map<std::string, StoredSetting> expected = {
        {"mzfs", textValue(c.mzfs)}, {"wtfs", textValue(c.wtfs)}, {"Check", textValue(c.check)}};
    // An equal size together with the count of each expected key below proves that these three
    // keys are in the store and no others.
    ASSERT_EQ(r.desk.store.size(), expected.size());
    for (const auto& [key, value] : expected) {
        // Asserted before the lookups, because operator[] would add an empty entry for a missing
        // key and hide that it was never written.
        ASSERT_EQ(r.desk.store.count(key), 1u) << key;
        EXPECT_EQ(r.desk.store[key].kind, StoredSetting::Kind::Text) << key;
        EXPECT_EQ(r.desk.store[key].text, value.text) << key;
    }
    EXPECT_EQ(r.ui.mainX, 0);
    EXPECT_EQ(r.ui.settingsX, ParkedX);
    EXPECT_TRUE(r.desk.messages.empty());
}

// Check is a fixed 1, then guides, then aim, then a fixed 10. Guides off and aim on gives "10110",
// and guides on and aim off gives "11010".
INSTANTIATE_TEST_SUITE_P(Cases, SaveSettings,
                         ::testing::Values(SaveCase{{1, 1, false, true}, "1", "1", "10110"},
                                           SaveCase{{0, 0, true, true}, "0", "0", "11110"},
                                           SaveCase{{2, 0, true, false}, "2", "0", "11010"},
                                           SaveCase{{0, 1, false, false}, "0", "1", "10010"}));

TEST(SaveSettings, EverySavedStateLoadsBack) {
    // Runs through all 3 x 2 x 2 x 2 = 24 states, so a state that Save can write and Load refuses
    // cannot slip through.
    for (int trigger = 0; trigger < 3; ++trigger)
        for (int nudge = 0; nudge < 2; ++nudge)
            for (int guides = 0; guides < 2; ++guides)
                for (int aim = 0; aim < 2; ++aim) {
                    Rig saved;
                    saved.ui.trigger = trigger;
                    saved.ui.nudge = nudge;
                    saved.ui.guides = guides;
                    saved.ui.aim = aim;
                    saveSettings(saved.ctx);

                    Rig next;  // the next start
                    // Only the store is handed over. Whatever the second window shows must
                    // therefore have come through the saved text.
                    next.desk.store = saved.desk.store;
                    loadSettings(next.ctx);
                    // Names the saved Check text in a failure, which tells the inner states of the
                    // loops apart.
                    SCOPED_TRACE(saved.desk.store["Check"].text);
                    EXPECT_EQ(next.ui.trigger, trigger);
                    EXPECT_EQ(next.ui.nudge, nudge);
                    EXPECT_EQ(next.ui.guides, guides == 1);
                    EXPECT_EQ(next.ui.aim, aim == 1);
                }
}

// Fails the writes of the keys it is given.
class PartlyReadOnlyDesktop : public FakeDesktop {
public:
    // Keys whose writes are refused; a key not listed is written as usual.
    std::vector<std::string> failing;
    // Every key that was tried, in order, the refused ones included.
    std::vector<std::string> attempted;
    // Notes the key before deciding, so a refused try is recorded too. A refused write returns
    // false without reaching the base class, so the store stays as it was.
    bool writeSetting(const char* key, const std::string& value) override {
        attempted.push_back(key);
        for (const std::string& f : failing)
            if (f == key) return false;
        return FakeDesktop::writeSetting(key, value);
    }
};

// All three writes fail here, yet the player gets one message and not three. The panel still
// closes and the controls keep the choice.
TEST(SaveSettingsFailure, UnwritableStoreShowsOneMessageAndCarriesOn) {
    Rig r;
    r.desk.storeWritable = false;
    r.ui.trigger = TriggerHotkey;
    showSettingsPanel(r.ctx);

    saveSettings(r.ctx);

    ASSERT_EQ(r.desk.messages.size(), 1u);
    EXPECT_EQ(r.desk.messages[0].text, text::SaveFailed);
    EXPECT_EQ(r.desk.messages[0].title, text::SaveFailedTitle);
    EXPECT_EQ(r.desk.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(r.desk.messages[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(r.desk.store.empty());
    EXPECT_EQ(r.ui.trigger, TriggerHotkey) << "the choice stays in force for this run";
    EXPECT_EQ(r.ui.mainX, 0);
    EXPECT_EQ(r.ui.settingsX, ParkedX);

    // A second click tries again and tells again.
    saveSettings(r.ctx);
    // One message for each save: the first failure must not silence the next one.
    EXPECT_EQ(r.desk.messages.size(), 2u);
}

TEST(SaveSettingsFailure, OneFailingKeyStillWritesTheOthers) {
    const std::map<std::string, std::string> written = {{"mzfs", "0"}, {"wtfs", "0"}, {"Check", "11110"}};
    // Lets each of the three keys fail in turn. The map hands them out sorted, Check first, which
    // has nothing to do with the order of writing checked below.
    for (const auto& [failing, unused] : written) {
        SCOPED_TRACE(failing);
        // Rig holds a plain FakeDesktop, so the context is put together by hand around the desktop
        // that can refuse single keys. The fakes are declared before ctx, which refers to them.
        PartlyReadOnlyDesktop desk;
        desk.failing = {failing};
        FakeMainWindow ui;
        SharedState state;
        Pictures pictures;
        Context ctx{state, desk, ui, pictures};

        saveSettings(ctx);

        // All three keys are tried in this order whichever one fails, so Save does not stop at the
        // first refusal.
        EXPECT_EQ(desk.attempted, (std::vector<std::string>{"mzfs", "wtfs", "Check"}));
        for (const auto& [key, value] : written) {
            if (key == failing) {
                // count() and not operator[], which would itself create the entry whose absence is
                // checked.
                EXPECT_EQ(desk.store.count(key), 0u);
            } else {
                EXPECT_EQ(desk.store[key].text, value) << key;
            }
        }
        EXPECT_EQ(desk.messages.size(), 1u);
        EXPECT_EQ(ui.mainX, 0);
    }
}

// Keeps the order of the panel moves. The final positions, which are all that the plain fake
// shows, would be the same in either order.
class OrderedWindow : public FakeMainWindow {
public:
    std::vector<std::pair<Panel, int>> moves;
    // Records the move and then passes it on, so mainX and settingsX stay right as well.
    void setPanelX(Panel panel, int x) override {
        moves.emplace_back(panel, x);
        FakeMainWindow::setPanelX(panel, x);
    }
};

TEST(Panels, ShowParksTheMainPanelFirstAndHideParksTheSettingsPanelFirst) {
    FakeDesktop desk;
    OrderedWindow ui;
    SharedState state;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};
    using Moves = std::vector<std::pair<Panel, int>>;

    showSettingsPanel(ctx);
    // Both panels are shown at x = 0, so the visible one has to be parked before the other comes
    // in. In the opposite order both would stand in the same place for a moment.
    EXPECT_EQ(ui.moves, (Moves{{Panel::Main, ParkedX}, {Panel::Settings, 0}}));

    ui.moves.clear();
    hideSettingsPanel(ctx);  // the close button
    EXPECT_EQ(ui.moves, (Moves{{Panel::Settings, ParkedX}, {Panel::Main, 0}}));

    showSettingsPanel(ctx);
    // Drops the moves made by opening the panel, so the list compared below holds only those of
    // the save, which must be the same as those of the close button.
    ui.moves.clear();
    saveSettings(ctx);
    EXPECT_EQ(ui.moves, (Moves{{Panel::Settings, ParkedX}, {Panel::Main, 0}}));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The store names, placed by the index of the option in ui.table. The order has to follow
// TableOption: the last test here ticks table[i] and looks for TableKeys[i]. An option added
// without its name would leave a null pointer at the end of the array.
constexpr const char* TableKeys[TableOptionCount] = {"CueLine", "CueAfter",  "PotMarks",   "TwoCushion", "SmartPocket",
                                                     "Kicks",   "Combos",    "BestShots", "ScratchWarn", "KicksAlways"};

// As a vector the ten ticks can be compared in one step, and a failure prints them all.
std::vector<bool> tableOptions(const FakeMainWindow& ui) {
    return std::vector<bool>(std::begin(ui.table), std::end(ui.table));
}

TEST(TableOptionSettings, LoadTakesOnlyZeroOrOneAndLeavesTheRestOff) {
    struct Case {
        const char* name;
        std::map<std::string, StoredSetting> store;
        std::vector<bool> after;
    };
    // A valid store with the three old keys and no table option, the base that the cases add to.
    const std::map<std::string, StoredSetting> old = {
        {"mzfs", textValue("1")}, {"wtfs", textValue("0")}, {"Check", textValue("11110")}};
    // Works on a copy of the base, so cases don't affect each other. A key given in extra replaces
    // one of the same name.
    auto with = [&](std::map<std::string, StoredSetting> extra) {
        std::map<std::string, StoredSetting> s = old;
        for (auto& [k, v] : extra) s[k] = v;
        return s;
    };
    // The expected ticks stand in the order of TableKeys. In the mixed case PotMarks, SmartPocket,
    // Kicks and ScratchWarn are "1", so places 2, 4, 5 and 8 are true, counted from 0. Only the
    // exact text "1" ticks an option: "11", " 1" and "true" leave it off.
    const Case cases[] = {
        {"a key saved by an older version", old, {false, false, false, false, false, false, false, false, false, false}},
        {"all ticked",
         with({{"CueLine", textValue("1")}, {"CueAfter", textValue("1")}, {"PotMarks", textValue("1")},
               {"TwoCushion", textValue("1")}, {"SmartPocket", textValue("1")}, {"Kicks", textValue("1")},
               {"Combos", textValue("1")}, {"BestShots", textValue("1")}, {"ScratchWarn", textValue("1")},
               {"KicksAlways", textValue("1")}}),
         {true, true, true, true, true, true, true, true, true, true}},
        {"some ticked, some unticked",
         with({{"CueLine", textValue("0")}, {"PotMarks", textValue("1")}, {"SmartPocket", textValue("1")},
               {"Kicks", textValue("1")}, {"BestShots", textValue("0")}, {"ScratchWarn", textValue("1")},
               {"KicksAlways", textValue("0")}}),
         {false, false, true, false, true, true, false, false, true, false}},
        {"malformed values fall back to off",
         with({{"CueLine", textValue("2")}, {"CueAfter", textValue("")}, {"PotMarks", textValue("11")},
               {"TwoCushion", wrongType()}, {"SmartPocket", textValue(" 1")}, {"Kicks", textValue("yes")},
               {"Combos", wrongType()}, {"BestShots", textValue("10")}, {"ScratchWarn", textValue("")},
               {"KicksAlways", textValue("true")}}),
         {false, false, false, false, false, false, false, false, false, false}},
        // Save always writes mzfs: without it nothing else is read.
        {"no mzfs", {{"CueLine", textValue("1")}, {"SmartPocket", textValue("1")}}, {false, false, false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.desk.store = c.store;
        loadSettings(r.ctx);
        EXPECT_EQ(tableOptions(r.ui), c.after);
        EXPECT_EQ(r.ui.trigger, c.store.count("mzfs") ? 1 : 0);  // the old keys still load as before
    }
}

TEST(TableOptionSettings, SaveWritesAChoiceOnceTickedAndLoadsItBack) {
    // Never ticked: the key holds only what older versions write.
    Rig plain;
    saveSettings(plain.ctx);
    // Just mzfs, wtfs and Check: an option that is neither ticked nor already stored gets no key.
    EXPECT_EQ(plain.desk.store.size(), 3u);

    // Ticked ones are written as "1"; a choice stored before and unticked now as "0".
    Rig r;
    // Already in the store but not ticked in the window. Save must overwrite it with "0", or the
    // old "1" would tick it again at the next load.
    r.desk.store["TwoCushion"] = textValue("1");
    r.ui.table[static_cast<int>(TableOption::CueLine)] = true;
    r.ui.table[static_cast<int>(TableOption::SmartPocket)] = true;
    saveSettings(r.ctx);
    EXPECT_EQ(r.desk.store["CueLine"].text, "1");
    EXPECT_EQ(r.desk.store["SmartPocket"].text, "1");
    EXPECT_EQ(r.desk.store["TwoCushion"].text, "0");
    // Looked up with count(), because operator[] would add the key and spoil the store that is
    // copied for the load below.
    EXPECT_EQ(r.desk.store.count("CueAfter"), 0u);
    EXPECT_EQ(r.desk.store.count("PotMarks"), 0u);
    for (const char* key : {"CueLine", "SmartPocket", "TwoCushion"})
        EXPECT_EQ(r.desk.store[key].kind, StoredSetting::Kind::Text) << key;

    Rig next;
    next.desk.store = r.desk.store;
    loadSettings(next.ctx);
    // CueLine is place 0 and SmartPocket place 4. TwoCushion, stored as "0", comes back unticked
    // like the options that have no key.
    EXPECT_EQ(tableOptions(next.ui), (std::vector<bool>{true, false, false, false, true, false, false, false, false, false}));

    // Every single choice goes through a save and a load on its own.
    for (int i = 0; i < TableOptionCount; ++i) {
        Rig saved;
        saved.ui.table[i] = true;
        saveSettings(saved.ctx);
        // Checks the stored name as well as the round trip: two names swapped in both saving and
        // loading would cancel out and still load back correctly.
        EXPECT_EQ(saved.desk.store[TableKeys[i]].text, "1");
        Rig loaded;
        loaded.desk.store = saved.desk.store;
        loadSettings(loaded.ctx);
        // Everything off except place i, so a key that also ticked a neighbouring option would be
        // noticed.
        std::vector<bool> expected(TableOptionCount, false);
        expected[static_cast<size_t>(i)] = true;
        EXPECT_EQ(tableOptions(loaded.ui), expected) << TableKeys[i];
    }
}

}  // namespace
}  // namespace velmora
