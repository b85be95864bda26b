// At which display scale the game window is shown (model/kinds.h tells what a
// scale changes), and the one-time advice on switching the system's scaling
// off for the game.
//
// The scale comes from the system where it can tell: a window that draws for
// fewer DPI than its monitor has is stretched by the monitor's DPI over the
// window's. Where it cannot (an older Windows), or where it reports no
// stretching, the window's width decides: a layout's width times a common
// scale names that scale. Any other width is taken at the game's own size, as
// before.
#pragma once
#include "platform/platform.h"
#include "rules/context.h"

namespace velmora {

// The stretch the system applies, in percent: 100 for a window drawn one to one
// (per-monitor aware, or drawing for its monitor's DPI); 0 when the facts are
// unknown or name a scale the program does not follow.
int scaleFromDpi(const WindowDpi& dpi);

// The scale of a game window from its DPI facts and its outer width.
int decideScale(const WindowDpi& dpi, int windowWidth);

// The settings-store value that remembers the advice was given.
constexpr const char* KeyScaleAdvice = "dpiTip";

// At a recognised layout shown at a scale other than 100 %: tells the player,
// once ever, how to let the game draw itself at its own size. The store keeps
// that it was told; a store without the value (an older program's) means not yet.
// The box is raised only while the main window is active; until then the
// advice waits in state.scaleAdvicePending.
void adviseOnScale(Context& ctx);

}  // namespace velmora
