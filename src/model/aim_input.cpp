// Equality of the aim's input records, field by field, and the one read of the
// settings panel per event.
#include "model/aim_input.h"

#include <algorithm>

namespace velmora {

// A field added to a record must be compared too: these sizes fail to compile
// until the comparison below has been looked at again.
static_assert(sizeof(TableBalls) == 172, "compare the new field of TableBalls");
static_assert(sizeof(AimSettings) == 20, "compare the new field of AimSettings");
static_assert(sizeof(ShotInput) == 276, "compare the new field of ShotInput");
static_assert(sizeof(TickInput) == 324, "compare the new field of TickInput");

bool operator==(const TableBalls& a, const TableBalls& b) {
    // Checked before the arrays: once the counts match, the single length taken from a serves both
    // records.
    if (a.scanned != b.scanned || a.count != b.count || a.cue != b.cue) return false;
    // Entries past the count are ignored, so leftovers from a fuller table don't make equal
    // records differ: with a count of 3 only indexes 0 to 2 are compared. The clamp keeps a
    // negative or oversized count from running the comparison outside 0..Max.
    const int n = std::clamp(a.count, 0, TableBalls::Max);
    return std::equal(a.x, a.x + n, b.x) && std::equal(a.y, a.y + n, b.y) &&
           std::equal(a.cueShare, a.cueShare + n, b.cueShare);
}

bool operator==(const AimSettings& a, const AimSettings& b) {
    // Covers everything readAimSettings fills in, so a change to one panel setting makes the
    // records unequal.
    return a.showGuides == b.showGuides && a.moveCursor == b.moveCursor && a.triggerMode == b.triggerMode &&
           a.table == b.table;
}

AimSettings readAimSettings(const MainWindowView& ui) {
    AimSettings s;
    s.showGuides = ui.showGuides();
    s.moveCursor = ui.moveCursor();
    s.triggerMode = ui.triggerMode();
    // The enum value doubles as the index into the table, so the options must run from 0 to
    // TableOptionCount - 1 without gaps.
    for (int i = 0; i < TableOptionCount; ++i) s.table[static_cast<size_t>(i)] = ui.tableOption(static_cast<TableOption>(i));
    return s;
}

bool operator==(const ShotInput& a, const ShotInput& b) {
    // Exact comparison without tolerance. The window's position counts too, so a moved window
    // gives a different shot even when the other fields are unchanged.
    return a.targetX == b.targetX && a.targetY == b.targetY && a.pocketX == b.pocketX && a.pocketY == b.pocketY &&
           a.aimPointX == b.aimPointX && a.aimPointY == b.aimPointY && a.slot == b.slot && a.radius == b.radius &&
           a.clothInset == b.clothInset && a.balls == b.balls && a.windowLeft == b.windowLeft &&
           a.windowTop == b.windowTop && a.nudgeX == b.nudgeX && a.nudgeY == b.nudgeY && a.settings == b.settings;
}

bool operator==(const TickInput& a, const TickInput& b) {
    // The shot goes first and brings in its balls and settings; a cursor move alone leaves the
    // shots equal but the ticks unequal.
    return a.shot == b.shot && a.cursorX == b.cursorX && a.cursorY == b.cursorY && a.processId == b.processId &&
           a.windowWidth == b.windowWidth && a.windowHeight == b.windowHeight && a.kind == b.kind &&
           a.scalePercent == b.scalePercent && a.locating == b.locating && a.aimActive == b.aimActive &&
           a.bankShotMode == b.bankShotMode && a.prevTargetX == b.prevTargetX && a.prevTargetY == b.prevTargetY &&
           a.savedAimX == b.savedAimX && a.savedAimY == b.savedAimY && a.originX == b.originX &&
           a.originY == b.originY && a.heldShot == b.heldShot && a.holdX == b.holdX &&
           a.holdY == b.holdY;
}

}  // namespace velmora
