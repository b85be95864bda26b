// The one record of shared state. Zero at start, passed by reference, read and
// written on the user-interface thread only.
#pragma once
#include <cstdint>

#include "model/aim_input.h"
#include "model/kinds.h"
#include "platform/platform.h"

namespace velmora {

enum TriggerMode : int {
    TriggerAutomatic = 0,
    TriggerRightButton = 1,
    TriggerHotkey = 2,
};

enum NudgeMode : int {
    NudgeOrigin = 0,  // "微调方式1": shift the pocket grid by 5 pixels
    NudgeAim = 1,     // "微调方式2": move the aim by 1 pixel
};

// Outer rectangle of the game window, 16-bit signed screen pixels.
struct GameWindow {
    uint32_t processId = 0;
    int16_t left = 0;
    int16_t top = 0;
    int16_t width = 0;
    int16_t height = 0;
};

// Pocket slots: 0 previous aim, 1 top-left, 2 top-middle, 3 top-right,
// 4 bottom-left, 5 bottom-middle, 6 bottom-right. Window-relative pixels.
struct TableGeometry {
    int16_t originX = 0;
    int16_t originY = 0;
    int16_t pocketX[7] = {};
    int16_t pocketY[7] = {};
    float ballRadius[5] = {};  // indexed by TableKind
};

struct AimState {
    int32_t targetX = 0, targetY = 0;
    int32_t prevTargetX = 0, prevTargetY = 0;
    bool aimActive = false;
    int16_t pocketIndex = 0;
    int16_t aimPointX[7] = {};
    int16_t aimPointY[7] = {};
    int16_t savedAimX = 0, savedAimY = 0;
    bool bankShotMode = false;
    // Fine-tune offset added whenever the cursor is placed on the aim point.
    int16_t aimNudgeX = 0, aimNudgeY = 0;
    // A shot found on the whole table, and the window-relative point the aim
    // tick holds it at while the cursor stays near (rules/aim/aim_plan.h).
    AimShot shot = AimShot::Pot;
    int16_t shotX = 0, shotY = 0;
};

// The aim tick's last follow step that changed nothing (rules/aim/shot_solver.cpp):
// the snapshot it was planned from, and the overlay's change count after it drew.
struct FollowMemo {
    bool valid = false;
    TickInput input;
    uint64_t overlayChanges = 0;
};

// The last few aims, for the diagnostics report: what each was pointed at,
// what the locate found and where the cursor went.
struct AimRecord {
    int32_t pointedX = 0, pointedY = 0;  // screen pixels
    bool found = false;
    int32_t centreX = 0, centreY = 0;  // window-relative, when found
    float radius = 0.0f;               // markRadius after the locate
    int16_t pocket = -1;               // the chosen slot, -1 when none
    bool cursorPlaced = false;
    int32_t cursorX = 0, cursorY = 0;  // screen pixels, when placed
    uint32_t micros = 0;               // from the trigger to the cursor (or to the end of a failed locate)
};

struct AimLog {
    static constexpr int Size = 8;
    AimRecord records[Size];
    int next = 0;   // where the next record goes
    int count = 0;  // records held, at most Size
    void add(const AimRecord& r) {
        records[next] = r;
        next = (next + 1) % Size;
        if (count < Size) ++count;
    }
    // The i-th record, oldest first.
    const AimRecord& at(int i) const { return records[(next - count + i + Size) % Size]; }
};

// Whether the game runs with more rights than the program (as administrator
// while we are not): a window of higher rights takes no cursor moves from us
// and its input is not shown to our mouse hook.
enum class GameRights : uint8_t { Unknown = 0, NotAbove, Above };

// What the system refused us or changed under us, as the tracking ticks found
// it (rules/input/refusals.h); the notice line tells the player from these.
struct Refusals {
    // By hotkey id 1..8 (F2..F9): registered by us now. [0] unused.
    bool hotkeyHeld[9] = {};
    // The hook's call count and the cursor at the last tracking tick, or where
    // the program itself last put the cursor since: a cursor that moved while
    // the hook saw no call means the system removed the hook.
    uint64_t hookCallsAtTick = 0;
    Point cursorAtTick;
    bool cursorAtTickKnown = false;
    // A cursor moved without a hook call is not proof: the cursor may have
    // been moved by another program, or by input the hook is not shown. An
    // event that changes nothing was sent at the last tick; a hook that was not
    // called for it either is gone.
    bool hookProbed = false;
    int hookReinstalls = 0;    // times the hook was found removed and installed again
    int hookRemovedTicks = 0;  // tracking ticks left to tell of the last removal
    // The last placement of the cursor was refused; refused placements since start.
    bool cursorMoveRefused = false;
    uint32_t cursorMovesRefused = 0;
    // The game's rights against ours, read once per game process.
    uint32_t rightsProcessId = 0;
    GameRights gameRights = GameRights::Unknown;
    ProcessRights gameProcessRights;
    ProcessRights ownRights;
    // Advanced colour (HDR) on the game window's monitor, at the last tick that found the window.
    AdvancedColour gameAdvancedColour = AdvancedColour::Unknown;
};

// Reads of the screen refused because they met marks of ours that could not
// be seen beneath without a wait (Platform::captureScreen): what they were for
// runs again, as it was asked, once the desktop tells the marks are off.
struct DeferredReads {
    // The trigger of an aim whose capture was refused, and where it read the
    // cursor; the newest aim supersedes it, and the shot's release drops it.
    enum class Aim : uint8_t { None, Hotkey, Mouse, Tick } aim = Aim::None;
    Point at;
    // A learning step whose copy was refused.
    bool learning = false;
    // Set by a read refused during the handling under way.
    bool refused = false;
};

struct SharedState {
    GameWindow gameWindow;
    bool windowMatched = false;
    // The layout the game shows. It, scalePercent and the facts held with them
    // below are written by setKindAndScale alone.
    TableKind currentKind = KindNone;
    // Whether the last tracking tick recognised currentKind from the probe
    // pixels (not from Combo1, not left over from an earlier tick).
    bool kindRecognised = false;
    TableGeometry geometry;
    // Display scale of the game window in percent, as the last tracking tick
    // that found the window decided it (model/kinds.h): the pocket table, the
    // ball radius and the pictures follow it. 0 until then, the game's own size.
    int16_t scalePercent = 0;
    // currentKind at scalePercent: its facts, and the ball radius of the
    // pocket table start-up made (geometry.ballRadius) at the scale, where the
    // locate's scans start. Taken as they stand by every aim's snapshot
    // (rules/aim/aim_view.h) instead of worked out anew.
    KindAtScale kindAtScale = kindFactsAt(KindNone, 0);
    float kindRadius = 0.0f;
    // The window and rectangle the scale was last asked of the system for, and
    // the tracking ticks since: while the window keeps its place and size, its
    // DPI is asked again only every ScaleRecheckTicks ticks (rules/tracking).
    uintptr_t scaleWindow = 0;
    int16_t scaleRect[4] = {0, 0, 0, 0};
    int scaleTicks = 0;
    // Whether the player has been told how to switch the system's scaling off
    // for the game (once ever: the settings store remembers it).
    bool scaleAdviceGiven = false;
    // The scale (percent) of an advice that waits for the main window to be
    // active, so that its box takes nothing from the game; 0 when none waits.
    int16_t scaleAdvicePending = 0;

    // Size of the capture box, set by the tracking tick.
    int16_t captureWidth = 0;
    int16_t captureHeight = 0;

    // Outcome of the last locate.
    bool ballFound = false;
    float markRadius = 0.0f;
    // True while a locate is running (it yields to the message loop); a trigger
    // that arrives then is dropped.
    bool locating = false;

    AimState aim;
    AimLog aimLog;
    TableBalls balls;
    FollowMemo followMemo;
    DeferredReads deferred;

    // Flips at every F9: true while F9 has hidden the main window.
    bool f9Toggle = false;
    // Whether the mouse hook is held; false when the system refused it.
    bool mouseHookHeld = false;
    Refusals refusals;
};

// The one way to change the layout or the display scale: sets currentKind and
// scalePercent, and the kind's facts at the scale beside them.
void setKindAndScale(SharedState& s, TableKind kind, int percent);

}  // namespace velmora
