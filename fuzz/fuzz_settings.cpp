// Fuzzes the settings store: loadSettings over arbitrary stored values of
// every key the program reads (mzfs, wtfs, Check and the five whole-table
// choices CueLine, CueAfter, PotMarks, TwoCushion, SmartPocket, and dpiTip,
// which remembers the display-scale advice), each absent,
// of the wrong type, a value Save writes, one spoiled a little (a character
// added, a sign, a blank, a byte above 0x7F in Check) or any text, from any
// valid state of the controls; then Save and the next start.
//
// The state every control must end in is worked out here, key by key, from
// the rules of the store, and compared with what loadSettings left:
// - an absent or empty mzfs changes nothing at all;
// - mzfs and wtfs are taken only as a single digit in range; anything else
//   leaves its control as it was (an absent or empty wtfs selects mode 0);
// - Check is used only when it is five ASCII characters; then its second and
//   third characters each set their box when "0" or "1" and leave it alone
//   otherwise;
// - a whole-table choice is ticked by exactly "1"; anything else leaves it off;
// - the display-scale advice is shown once, at a scale other than 100 % with
//   the layout recognised, unless dpiTip is exactly "1", and then dpiTip is "1".
// Also checked: loading writes nothing and shows no message; a second load
// changes nothing; Save writes clean values (and a whole-table key only once
// ticked or already there), which the next start, from other controls, loads
// back to the same state; a store that refuses the writes costs one message
// and changes nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "rules/context.h"
#include "fake/fake_desktop.h"
#include "model/kinds.h"
#include "rules/settings/settings.h"
#include "rules/tracking/display_scale.h"

#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "fuzz_settings: check failed at line %d: %s\n", __LINE__, #cond); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

namespace {

using namespace velmora;

constexpr const char* TableKeys[TableOptionCount] = {"CueLine",     "CueAfter", "PotMarks", "TwoCushion", "SmartPocket",
                                                      "Kicks",       "Combos",   "BestShots", "ScratchWarn",
                                                      "KicksAlways"};

struct Rig {
    FakeDesktop desk{64, 64};
    FakeMainWindow ui;
    SharedState state;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};
};

struct Controls {
    int trigger = 0;
    int nudge = 0;
    bool guides = true;
    bool aim = true;
    bool table[TableOptionCount] = {};
    bool operator==(const Controls& o) const {
        if (trigger != o.trigger || nudge != o.nudge || guides != o.guides || aim != o.aim) return false;
        for (int i = 0; i < TableOptionCount; ++i)
            if (table[i] != o.table[i]) return false;
        return true;
    }
};

Controls readControls(FuzzedDataProvider& in) {
    Controls c;
    c.trigger = in.ConsumeIntegralInRange(0, 2);
    c.nudge = in.ConsumeIntegralInRange(0, 1);
    c.guides = in.ConsumeBool();
    c.aim = in.ConsumeBool();
    for (bool& t : c.table) t = in.ConsumeBool();
    return c;
}

void setControls(FakeMainWindow& ui, const Controls& c) {
    ui.trigger = c.trigger;
    ui.nudge = c.nudge;
    ui.guides = c.guides;
    ui.aim = c.aim;
    for (int i = 0; i < TableOptionCount; ++i) ui.table[i] = c.table[i];
}

Controls controlsOf(const FakeMainWindow& ui) {
    Controls c{ui.trigger, ui.nudge, ui.guides, ui.aim, {}};
    for (int i = 0; i < TableOptionCount; ++i) c.table[i] = ui.table[i];
    return c;
}

StoredSetting text(std::string t) { return StoredSetting{StoredSetting::Kind::Text, std::move(t)}; }

// A clean value spoiled a little: the spoilings a careless hand edit or
// another tool makes, and the ones a loose parser lets through.
std::string spoiled(FuzzedDataProvider& in, std::string clean) {
    const auto at = in.ConsumeIntegralInRange<size_t>(0, clean.size());
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: clean.insert(at, 1, static_cast<char>(in.ConsumeIntegral<uint8_t>())); break;  // one more byte
        case 1: clean.insert(0, 1, in.PickValueInArray({' ', '+', '-', '0', '\t'})); break;
        case 2: clean.push_back(in.PickValueInArray({' ', 'x', '0', '\0', '\n'})); break;
        case 3:
            if (!clean.empty()) clean[at % clean.size()] = static_cast<char>(in.ConsumeIntegralInRange(0x80, 0xFF));
            break;
        case 4:
            if (!clean.empty()) clean[at % clean.size()] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
            break;
        default:
            if (!clean.empty()) clean.erase(at % clean.size(), 1);
            break;
    }
    return clean;
}

// Absent, the wrong type, a value Save writes, one spoiled, or any text.
StoredSetting readStored(FuzzedDataProvider& in, const std::string& clean) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: return StoredSetting{};
        case 1: return StoredSetting{StoredSetting::Kind::WrongType, ""};
        case 2: return text(clean);
        case 3:
        case 4: return text(spoiled(in, clean));
        default: return text(in.ConsumeRandomLengthString(8));
    }
}

std::string cleanChecks(FuzzedDataProvider& in) {
    std::string c = "1";
    c += in.ConsumeBool() ? '1' : '0';
    c += in.ConsumeBool() ? '1' : '0';
    c += "10";
    return c;
}

bool isText(const StoredSetting& v, const std::string& t) { return v.kind == StoredSetting::Kind::Text && v.text == t; }
bool absentOrEmpty(const StoredSetting& v) {
    return v.kind == StoredSetting::Kind::Absent || (v.kind == StoredSetting::Kind::Text && v.text.empty());
}

// The index of an option group when the value is one digit below `count`.
bool cleanIndex(const StoredSetting& v, int count, int& index) {
    if (v.kind != StoredSetting::Kind::Text || v.text.size() != 1) return false;
    const int d = static_cast<unsigned char>(v.text[0]) - '0';
    if (d < 0 || d >= count) return false;
    index = d;
    return true;
}

struct Store {
    StoredSetting mzfs, wtfs, check;
    StoredSetting table[TableOptionCount];
};

// What loadSettings must leave, worked out from the store's rules.
Controls expectedAfterLoad(const Controls& start, const Store& s) {
    if (absentOrEmpty(s.mzfs)) return start;
    Controls c = start;
    int index = 0;
    if (cleanIndex(s.mzfs, 3, index)) c.trigger = index;
    if (absentOrEmpty(s.wtfs)) c.nudge = 0;
    else if (cleanIndex(s.wtfs, 2, index)) c.nudge = index;
    bool ascii = s.check.kind == StoredSetting::Kind::Text && s.check.text.size() == 5;
    for (size_t i = 0; ascii && i < s.check.text.size(); ++i) ascii = static_cast<unsigned char>(s.check.text[i]) < 0x80;
    if (ascii) {
        if (s.check.text[1] == '0' || s.check.text[1] == '1') c.guides = s.check.text[1] == '1';
        if (s.check.text[2] == '0' || s.check.text[2] == '1') c.aim = s.check.text[2] == '1';
    }
    for (int i = 0; i < TableOptionCount; ++i) c.table[i] = isText(s.table[i], "1");
    return c;
}

void putStored(FakeDesktop& desk, const char* key, const StoredSetting& v) {
    if (v.kind != StoredSetting::Kind::Absent) desk.store[key] = v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);

    const Controls start = readControls(in);
    Store s;
    s.mzfs = readStored(in, std::to_string(in.ConsumeIntegralInRange(0, 2)));
    s.wtfs = readStored(in, std::to_string(in.ConsumeIntegralInRange(0, 1)));
    s.check = readStored(in, cleanChecks(in));
    for (StoredSetting& t : s.table) t = readStored(in, in.ConsumeBool() ? "1" : "0");
    const Controls nextStart = readControls(in);
    const bool writable = in.ConsumeIntegralInRange(0, 7) != 0;
    const StoredSetting dpiTip = readStored(in, "1");
    const int percent = in.PickValueInArray({100, 125, 150, 175, 200, 0, 99, 301});
    const bool recognised = in.ConsumeBool();
    const bool adviceGiven = in.ConsumeBool();

    // The display-scale advice and its key, on a store of its own.
    {
        Rig advice;
        putStored(advice.desk, "dpiTip", dpiTip);
        advice.desk.storeWritable = writable;
        setKindAndScale(advice.state, advice.state.currentKind, percent);
        advice.state.kindRecognised = recognised;
        advice.state.scaleAdviceGiven = adviceGiven;
        adviseOnScale(advice.ctx);
        adviseOnScale(advice.ctx);  // a later tick never shows it again
        const bool due = !adviceGiven && usableScale(percent) != NativeScale && recognised;
        const bool shown = due && !isText(dpiTip, "1");
        FUZZ_CHECK(advice.desk.messages.size() == (shown ? 1u : 0u));
        FUZZ_CHECK(advice.state.scaleAdviceGiven == (adviceGiven || due));
        const auto it = advice.desk.store.find("dpiTip");
        if (shown && writable) {
            FUZZ_CHECK(it != advice.desk.store.end() && isText(it->second, "1"));
        } else {
            FUZZ_CHECK((it != advice.desk.store.end()) == (dpiTip.kind != StoredSetting::Kind::Absent));
            if (it != advice.desk.store.end()) FUZZ_CHECK(it->second.kind == dpiTip.kind && it->second.text == dpiTip.text);
        }
        FUZZ_CHECK(advice.desk.store.size() <= 1);
    }

    Rig rig;
    setControls(rig.ui, start);
    putStored(rig.desk, "mzfs", s.mzfs);
    putStored(rig.desk, "wtfs", s.wtfs);
    putStored(rig.desk, "Check", s.check);
    for (int i = 0; i < TableOptionCount; ++i) putStored(rig.desk, TableKeys[i], s.table[i]);
    const auto storeBefore = rig.desk.store;

    loadSettings(rig.ctx);
    const Controls loaded = controlsOf(rig.ui);
    FUZZ_CHECK(loaded == expectedAfterLoad(start, s));
    FUZZ_CHECK(rig.desk.messages.empty());
    FUZZ_CHECK(rig.desk.store.size() == storeBefore.size());  // loading writes nothing

    // Loading is a function of the store and the controls: a second load of
    // the same store changes nothing more.
    loadSettings(rig.ctx);
    FUZZ_CHECK(controlsOf(rig.ui) == loaded);

    // Save.
    rig.desk.storeWritable = writable;
    saveSettings(rig.ctx);
    FUZZ_CHECK(controlsOf(rig.ui) == loaded);
    FUZZ_CHECK(rig.ui.mainX == 0 && rig.ui.settingsX == ParkedX);
    if (!writable) {
        FUZZ_CHECK(rig.desk.messages.size() == 1);
        FUZZ_CHECK(rig.desk.store.size() == storeBefore.size());
        for (const auto& [key, value] : storeBefore) {
            FUZZ_CHECK(rig.desk.store[key].kind == value.kind);
            FUZZ_CHECK(rig.desk.store[key].text == value.text);
        }
        return 0;
    }
    FUZZ_CHECK(rig.desk.messages.empty());
    const std::string wantChecks = std::string("1") + (loaded.guides ? '1' : '0') + (loaded.aim ? '1' : '0') + "10";
    FUZZ_CHECK(isText(rig.desk.store["mzfs"], std::to_string(loaded.trigger)));
    FUZZ_CHECK(isText(rig.desk.store["wtfs"], std::to_string(loaded.nudge)));
    FUZZ_CHECK(isText(rig.desk.store["Check"], wantChecks));
    size_t keys = 3;
    for (int i = 0; i < TableOptionCount; ++i) {
        const bool wasThere = storeBefore.count(TableKeys[i]) != 0;
        const auto it = rig.desk.store.find(TableKeys[i]);
        if (loaded.table[i] || wasThere) {
            FUZZ_CHECK(it != rig.desk.store.end() && isText(it->second, loaded.table[i] ? "1" : "0"));
            ++keys;
        } else {
            FUZZ_CHECK(it == rig.desk.store.end());
        }
    }
    FUZZ_CHECK(rig.desk.store.size() == keys);

    // The next start, from other controls, restores the saved state (the
    // whole-table choices included, which start-up leaves off without a key).
    Rig next;
    setControls(next.ui, nextStart);
    next.desk.store = rig.desk.store;
    loadSettings(next.ctx);
    FUZZ_CHECK(controlsOf(next.ui) == loaded);
    return 0;
}
