// What the system refuses the program or takes from it while it runs, told to
// the player on the notice line, and tried again where trying again can help:
// a hotkey another program holds, a mouse hook refused or removed by the
// system, a cursor move refused, a game that runs with more rights than we
// do, advanced colour (HDR) on the game's monitor, and the display-scale
// advice while it waits to be shown.
#pragma once
#include <string>

#include "rules/context.h"

namespace velmora {

// Tracking ticks the notice of a removed hook stays after it was installed again.
constexpr int HookRemovedNoticeTicks = 15;

// Whether a process with `game`'s rights runs above one with `own`: a higher
// integrity level, or, where the levels are not told, elevated while we are
// not. A token we were not let read belongs to a process above us (or to
// another user's, which only an administrator may reach either).
GameRights compareRights(const ProcessRights& game, const ProcessRights& own);

// At start-up, once the hook is installed and the hotkeys registered: our own
// rights, the hook's first count, and the notice.
void startWatching(Context& ctx);

// At every tracking tick, after the game window was looked for: registers the
// hotkeys still not held and installs a hook the system refused; a hook that
// saw no call while the cursor moved, nor for an input event sent to it then
// (the system removes a hook that was slow to answer, without a word), is
// installed again at the tick after; the game's rights are read
// once per game process and the game monitor's colour mode at every tick.
// Then the notice line tells what stands.
void refusalsTick(Context& ctx);

// The notice line's text for the state as it stands, one line per refusal;
// empty when nothing is refused.
std::string refusalNotice(const SharedState& s);

}  // namespace velmora
