// The game window's display scale and the advice on it.
#include "rules/tracking/display_scale.h"

#include <cmath>
#include <string>

#include "model/kinds.h"
#include "model/texts.h"

namespace velmora {

namespace {

// The DPI a window made before DPI awareness draws for.
constexpr uint32_t BaseDpi = 96;

int followed(double percent) {
    const int p = static_cast<int>(std::lround(percent));
    return p >= LowestScale && p <= HighestScale ? p : 0;
}

}  // namespace

int scaleFromDpi(const WindowDpi& dpi) {
    if (dpi.monitorDpi == 0) return 0;
    switch (dpi.awareness) {
        case DpiAwareness::PerMonitorAware:
            return NativeScale;
        case DpiAwareness::Unaware:
            return followed(100.0 * dpi.monitorDpi / BaseDpi);
        case DpiAwareness::SystemAware:
        case DpiAwareness::Unknown:
            // The DPI the window draws for says it all where the awareness is
            // not told: 96 for an unaware window, the system's for a
            // system-aware one, the monitor's for a per-monitor aware one.
            if (dpi.windowDpi == 0) return 0;
            return followed(100.0 * dpi.monitorDpi / dpi.windowDpi);
    }
    return 0;
}

int decideScale(const WindowDpi& dpi, int windowWidth) {
    const int fromDpi = scaleFromDpi(dpi);
    if (fromDpi > NativeScale) return fromDpi;
    const int fromSize = scaleOfWindowWidth(windowWidth);
    return fromSize > 0 ? fromSize : NativeScale;
}

void adviseOnScale(Context& ctx) {
    SharedState& s = ctx.state;
    if (s.scaleAdvicePending == 0) {
        const int percent = usableScale(s.scalePercent);
        if (s.scaleAdviceGiven || percent == NativeScale || !s.kindRecognised) return;
        // Set first: a tracking tick that runs while the message box is up must
        // not show a second one.
        s.scaleAdviceGiven = true;
        const StoredSetting stored = ctx.platform.readSetting(KeyScaleAdvice);
        if (stored.kind == StoredSetting::Kind::Text && stored.text == "1") return;
        s.scaleAdvicePending = static_cast<int16_t>(percent);
    }
    // A box raised while the player is in the game would take the keyboard
    // from it in the middle of a shot, or lie hidden behind it: the advice
    // waits for the main window to be the active one, and the notice line
    // says that it waits.
    if (!ctx.ui.isActive()) return;
    const int percent = s.scaleAdvicePending;
    s.scaleAdvicePending = 0;
    // Remembered before it is shown, so the player is not asked again even if
    // the program ends while the box is open. A store that cannot be written
    // only means the advice comes again at the next start.
    ctx.platform.writeSetting(KeyScaleAdvice, "1");
    ctx.platform.messageBox(text::scaleAdvice(percent), text::ScaleAdviceTitle, MessageIcon::Information,
                            MessageButtons::Ok);
}

}  // namespace velmora
