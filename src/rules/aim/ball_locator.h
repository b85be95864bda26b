// Finds the centre of the ball under a screen point by comparing a capture of
// the game window around it with the picture of the empty table.
#pragma once
#include "rules/context.h"
#include "vision/locator.h"

namespace velmora {

// The window-relative box a locate from window-relative `start` captures: what
// the locate can read, clipped to the capture area of the window.
PixelBox captureBoxFor(const SharedState& state, Point start);
// Copies that box of the game window from the screen into the capture picture
// (or, while Pictures::wholeTableCapture is set, the table picture's whole
// rectangle, clipped alike).
void captureGameWindow(Context& ctx, Point start);
// Whether the capture and the reference agree at a screen position, in the
// frame of the last capture.
bool matchesReference(Context& ctx, int px, int py);
// Whether a measured radius passes the automatic trigger's size check for a
// kind at a display scale (percent; the game's own size by default).
bool radiusInBand(int kind, float r, int percent = 100);
// Screen point in, screen point out; ballFound tells whether it is a ball centre.
Point locateBall(Context& ctx, Point screen);

}  // namespace velmora
