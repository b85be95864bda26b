// What an aim is planned from: the settings panel's choices as one record read
// once per event, the table as the aim sees it, and the snapshot of everything
// the aim-tracking tick reads. The plans themselves (rules/aim/aim_plan.h) read
// nothing else, so two equal snapshots make two equal plans.
#pragma once
#include <array>
#include <cstdint>

#include "platform/main_window_view.h"

namespace velmora {

// The balls on the table as the last aim's whole-table scan found them, with
// window-relative centres. Only filled while a whole-table guide or the
// smarter pocket choice is switched on; `scanned` is false otherwise.
struct TableBalls {
    static constexpr int Max = 32;
    bool scanned = false;
    int count = 0;
    int16_t x[Max] = {};
    int16_t y[Max] = {};
    // Percent of the pixels near the centre that have the cue ball's colour.
    uint8_t cueShare[Max] = {};
    int cue = -1;  // index of the cue ball, -1 when none was told apart
};
// A ball holding at least this percent of cue-ball pixels near its centre may be the cue ball.
constexpr int CueShareNeeded = 60;
bool operator==(const TableBalls& a, const TableBalls& b);

// What an aim put the cursor on: the pot's ghost-ball point, or one of the
// shots found on the whole table (the first cushion point of a kick, the
// target's ghost-ball point of a combination, or nothing moved: the table's
// easiest pots shown around the cue ball).
enum class AimShot : uint8_t { Pot = 0, Kick = 1, Combination = 2, TableShots = 3 };

// The settings panel's choices an aim uses.
struct AimSettings {
    bool showGuides = true;  // Check2
    bool moveCursor = true;  // Check3
    int triggerMode = 0;     // Option1
    std::array<bool, TableOptionCount> table{};
    bool option(TableOption o) const { return table[static_cast<size_t>(o)]; }
    // Whether the aim needs the whole table: any whole-table choice is on.
    bool anyTableOption() const {
        for (bool on : table)
            if (on) return true;
        return false;
    }
};
bool operator==(const AimSettings& a, const AimSettings& b);
AimSettings readAimSettings(const MainWindowView& ui);

// The table as one aim sees it, window-relative.
struct ShotInput {
    int32_t targetX = 0, targetY = 0;  // the object ball's centre
    std::array<int16_t, 7> pocketX{}, pocketY{};  // slot 0 is the previous aim
    // The aim points as they stand: a pocket the ball lies on has no direction
    // and keeps its point.
    std::array<int16_t, 7> aimPointX{}, aimPointY{};
    int16_t slot = 0;       // the pocket chosen so far
    float radius = 0.0f;    // markRadius
    int16_t clothInset = 0;  // the cushions' noses inside the corner pockets
    TableBalls balls;
    int16_t windowLeft = 0, windowTop = 0;  // the game window on the screen
    int16_t nudgeX = 0, nudgeY = 0;         // the fine-tune offset of the cursor
    AimSettings settings;
};
bool operator==(const ShotInput& a, const ShotInput& b);

// Everything the aim-tracking tick reads: the shot, the cursor and the rest of
// the state its steps look at.
struct TickInput {
    ShotInput shot;
    int32_t cursorX = 0, cursorY = 0;  // screen pixels
    uint32_t processId = 0;
    int16_t windowWidth = 0, windowHeight = 0;
    uint8_t kind = 0;
    int16_t scalePercent = 0;
    bool locating = false;
    bool aimActive = false;
    bool bankShotMode = false;
    int32_t prevTargetX = 0, prevTargetY = 0;
    int16_t savedAimX = 0, savedAimY = 0;
    int16_t originX = 0, originY = 0;
    AimShot heldShot = AimShot::Pot;
    int16_t holdX = 0, holdY = 0;
};
bool operator==(const TickInput& a, const TickInput& b);

}  // namespace velmora
