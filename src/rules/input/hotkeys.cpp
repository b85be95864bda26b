// F2..F9 as system-wide hotkeys on the main window, and what each key does.
#include "rules/input/hotkeys.h"

#include <cstdint>

#include "model/numeric.h"
#include "rules/aim/overlay.h"
#include "rules/aim/shot_solver.h"
#include "rules/tracking/game_window.h"

namespace velmora {

namespace {

enum HotkeyId : int {
    KeyAim = 1,       // F2
    KeyBank = 2,      // F3
    KeyReset = 3,     // F4
    KeyLeft = 4,      // F5
    KeyUp = 5,        // F6
    KeyDown = 6,      // F7
    KeyRight = 7,     // F8
    KeyShowHide = 8,  // F9
};

// Mode 1 moves the pocket grid by this many pixels per press.
constexpr int OriginStep = 5;

void fineTune(Context& ctx, int dx, int dy) {
    SharedState& s = ctx.state;
    const int mode = ctx.ui.nudgeMode();
    // Origin and nudge sums are 16-bit; thousands of presses in one direction
    // stop at the edge of the range instead of wrapping to the other side.
    if (mode == NudgeOrigin) {
        // Takes effect when the next tracking tick rewrites the pocket table.
        s.geometry.originX = saturate16(s.geometry.originX + OriginStep * dx);
        s.geometry.originY = saturate16(s.geometry.originY + OriginStep * dy);
    }
    if (mode == NudgeAim) {
        s.aim.aimNudgeX = saturate16(s.aim.aimNudgeX + dx);
        s.aim.aimNudgeY = saturate16(s.aim.aimNudgeY + dy);
        placeCursorOnPresentGame(ctx);  // onHotkey has just seen the game window
    }
}

}  // namespace

void registerHotkey(Context& ctx, int id, int virtualKey) {
    // A key another program holds is unavailable until it lets go; the others
    // still work.
    const bool held = ctx.platform.registerHotkey(id, virtualKey);
    if (id >= 1 && id <= HotkeyCount) ctx.state.refusals.hotkeyHeld[id] = held;
}

void releaseHotkeys(Context& ctx) {
    // All eight, whatever was registered.
    for (int id = 1; id <= HotkeyCount; ++id) {
        ctx.platform.unregisterHotkey(id);
        ctx.state.refusals.hotkeyHeld[id] = false;
    }
}

namespace {

void onHotkeyAt(Context& ctx, int id, const Point* cursor) {
    // The system sends hotkey messages of its own (negative ids for the
    // print-screen keys); only ours act.
    if (id < 1 || id > HotkeyCount) return;

    SharedState& s = ctx.state;
    bool present = false;  // the game window was just seen on the desktop
    if (id == KeyAim) {
        const AimSettings settings = readAimSettings(ctx.ui);
        if (settings.triggerMode == TriggerHotkey) {
            s.deferred.aim = DeferredReads::Aim::None;
            present = aimAtCursor(ctx, settings, GamePresence::Unchecked, cursor, DeferredReads::Aim::Hotkey);
            // Its copy refused: the rest of the key's work comes with the aim.
            if (s.deferred.aim == DeferredReads::Aim::Hotkey) return;
        }
    }
    if (id == KeyShowHide) {
        ctx.ui.setVisible(s.f9Toggle);
        s.f9Toggle = !s.f9Toggle;
    }

    // Tested once: after F4 has reset the aim, the line below is still drawn
    // and the cursor put back on the aim point.
    if (!s.aim.aimActive) return;
    // An aim that outlived the game window: nothing left to tune, draw or point at.
    if (!present && !gameWindowPresent(ctx)) return;

    switch (id) {
        case KeyBank: s.aim.bankShotMode = !s.aim.bankShotMode; break;
        case KeyReset: resetAim(ctx); break;
        case KeyLeft: fineTune(ctx, -1, 0); break;
        case KeyUp: fineTune(ctx, 0, -1); break;
        case KeyDown: fineTune(ctx, 0, 1); break;
        case KeyRight: fineTune(ctx, 1, 0); break;
        default: break;
    }

    // Drawn and placed whatever the guide and cursor settings say: a key press
    // is an explicit request.
    drawChosenPocketLine(ctx);
    placeCursorOnPresentGame(ctx);
}

}  // namespace

void onHotkey(Context& ctx, int id) { onHotkeyAt(ctx, id, nullptr); }

void resumeAimKey(Context& ctx, Point cursor) { onHotkeyAt(ctx, KeyAim, &cursor); }

}  // namespace velmora
