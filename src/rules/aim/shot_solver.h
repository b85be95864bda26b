// Turns the ball under the cursor into a shot: ghost-ball points, the chosen
// pocket, the cursor placement and the half-second aim-tracking tick.
#pragma once
#include "rules/context.h"

namespace velmora {

void computeAimPoint(Context& ctx, int slot);
void aimAtCursor(Context& ctx);
// Whether the caller has just found the game window on the desktop.
enum class GamePresence { Unchecked, Checked };
// The aim action for a caller that may have checked the game window already;
// true when the game window was found present (whether or not a ball was).
// `cursor`, when given, is where the caller has just read the cursor.
bool aimAtCursor(Context& ctx, GamePresence presence, const Point* cursor = nullptr);
void resetAim(Context& ctx);
// Does nothing once the game window has closed.
void placeCursorOnAim(Context& ctx);
// For a caller that has just found the game window present.
void placeCursorOnPresentGame(Context& ctx);
void saveAimPoint(Context& ctx);
void aimTrackingTick(Context& ctx);

}  // namespace velmora
