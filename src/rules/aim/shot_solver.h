// The aim's handlers: an aim at the ball under the cursor, the half-second
// aim-tracking tick that follows the cursor, switches pockets and ends the
// aim, and the cursor placement. Each takes its snapshot once (aim_plan.h),
// plans, then puts the cursor where the plan says and hands its marks to the
// overlay (Platform::overlayMarks).
#pragma once
#include "geometry/table_shots.h"
#include "model/aim_input.h"
#include "rules/context.h"

namespace velmora {

// The table as the aim sees it now, with the settings given; the cloth inset
// is the layout's at the display scale, or the one given.
ShotInput shotInputOf(const Context& ctx, const AimSettings& settings);
ShotInput shotInputOf(const SharedState& state, int clothInset, const AimSettings& settings);
// Everything the aim-tracking tick reads, with the cursor where it was read.
TickInput tickInputOf(const Context& ctx, const AimSettings& settings, Point cursor);

void computeAimPoint(Context& ctx, int slot);
// The pot towards pocket `slot` (0..6) of the current target, judged against
// the balls of the last scan; invalid (not makeable) without a scan.
PotCheck potCheck(const Context& ctx, int slot);
// Whether the caller has just found the game window on the desktop.
enum class GamePresence { Unchecked, Checked };
// The aim action, with the settings its event's handler has read (once per
// event, aim_input.h), for a caller that may have checked the game window
// already; true when the game window was found present (whether or not a ball
// was). `cursor`, when given, is where the caller has just read the cursor. An
// aim whose copy of the screen is refused changes nothing and waits in
// state.deferred as `trigger` until the marks in the way are off.
bool aimAtCursor(Context& ctx, const AimSettings& settings, GamePresence presence, const Point* cursor = nullptr,
                 DeferredReads::Aim trigger = DeferredReads::Aim::Tick);
// The aim action as an event of its own: the settings read now, the game
// window looked for, the cursor read.
void aimAtCursor(Context& ctx);
// The aim ends: its marks go, the bank-shot mode ends, its point becomes the
// previous-aim slot.
void endAim(Context& ctx);
// The shot or F4: the aim ends, and an aim still waiting for our marks to go
// off is dropped with it.
void resetAim(Context& ctx);
// Does nothing once the game window has closed.
void placeCursorOnAim(Context& ctx);
// For a caller that has just found the game window present.
void placeCursorOnPresentGame(Context& ctx);
void saveAimPoint(Context& ctx);
void aimTrackingTick(Context& ctx);

}  // namespace velmora
