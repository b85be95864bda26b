// F2..F9: registration on the main window and what each key does.
#pragma once
#include "rules/context.h"

namespace velmora {

constexpr int HotkeyCount = 8;  // ids 1..8 are F2..F9, virtual keys 0x71..0x78
constexpr int FirstHotkeyVirtualKey = 0x70;  // id + this is the key's virtual key

// Registers the key on the main window; whether it is held is kept in
// state.refusals.hotkeyHeld, so that a key another program holds is named and
// tried again (rules/input/refusals.h).
void registerHotkey(Context& ctx, int id, int virtualKey);
void releaseHotkeys(Context& ctx);
// What a hotkey does; the main window hands over every hotkey message it gets.
void onHotkey(Context& ctx, int id);
// F2 again, its aim at `cursor`: an F2 whose aim waited for our marks to go
// off, at the point where the cursor was at the key.
void resumeAimKey(Context& ctx, Point cursor);

}  // namespace velmora
