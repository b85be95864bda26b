// Turns the ball under the cursor into a shot: ghost-ball points, the chosen
// pocket, the cursor placement and the half-second aim-tracking tick.
#pragma once
#include "app/context.h"

namespace velmora {

void computeAimPoint(Context& ctx, int slot);
void aimAtCursor(Context& ctx);
void resetAim(Context& ctx);
void placeCursorOnAim(Context& ctx);
void saveAimPoint(Context& ctx);
void aimTrackingTick(Context& ctx);
// Whether the game window of the last tracking tick is still on the desktop:
// a window with the game's title, owned by the same process. The game may
// close at any moment between two tracking ticks.
bool gameWindowPresent(Context& ctx);

}  // namespace velmora
