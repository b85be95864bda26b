// The rules behind the low-level mouse hook. The hook itself (always handing
// the event on, never doing work inside the system's call) is the window
// layer's; it posts each event here through the message queue.
#include "rules/input/mouse_hook.h"

#include "rules/aim/shot_solver.h"

namespace velmora {

void onMouseEvent(Context& ctx, uint32_t message, Point at) {
    // The release of the shot ends the aim, wherever it happens on the desktop.
    if (message == MouseLeftUp) resetAim(ctx);
    // The settings, the trigger mode among them, are read once at each event,
    // so a change in the panel acts without saving. The locate starts where the
    // button was released, not where the cursor has got to by the time the
    // event is handled.
    if (message != MouseRightUp || ctx.state.aim.aimActive) return;
    const AimSettings settings = readAimSettings(ctx.ui);
    if (settings.triggerMode == TriggerRightButton)
        aimAtCursor(ctx, settings, GamePresence::Unchecked, &at, DeferredReads::Aim::Mouse);
}

}  // namespace velmora
