// Finds the game window by its title every tracking tick and keeps its outer
// rectangle in GameWindow.
#pragma once
#include <string>

#include "rules/context.h"

namespace velmora {

// Tracking ticks between two questions for the DPI of a game window that has
// kept its place and size.
constexpr int ScaleRecheckTicks = 8;

// The window's outer rectangle in screen pixels, also where the system reports
// it in logical coordinates (a stretched window on Windows before 8.1).
Box windowRectInPixels(Platform& platform, WindowHandle w);
// " x:L y:T W H " for a rectangle.
std::string rectText(int left, int top, int width, int height);
// Writes GameWindow's rectangle from the window's outer rectangle; returns its rectText.
std::string readWindowRect(Context& ctx, WindowHandle w);
bool isNotMinimised(Context& ctx);
// True when the enumeration met a window of the process.
bool scanGameProcessWindows(Context& ctx, uint32_t processId);
// Whether the game window of the last tracking tick is still on the desktop:
// a window with the game's title, owned by the same process. The game may
// close at any moment between two tracking ticks.
bool gameWindowPresent(Context& ctx);
// The whole Timer1 tick: the game window, then classifyTable and layoutOverlay.
void trackingTick(Context& ctx);

}  // namespace velmora
