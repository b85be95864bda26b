// The whole table at each aim: every ball on the cloth and which one is the
// cue ball. The pot judgments, the smarter pocket choice and the marks that
// show them are the aim's plan's (aim_plan.h).
//
// All of it is switched by the settings panel's whole-table check boxes. With
// every one of them off nothing here runs: no scan, no extra capture, no mark,
// and the aim is exactly what it was without them.
#pragma once
#include <cstdint>

#include "geometry/table_shots.h"
#include "rules/aim/ball_locator.h"
#include "rules/context.h"

namespace velmora {

// At the start of an aim, after the locate found the ball at window-relative
// (tx, ty): finds every ball on the table and tells the cue ball apart. Uses
// the locate's capture when it holds the whole game window, and takes one of
// its own otherwise.
// The layout, its cloth and its cue ball's colour are the aim's snapshot's.
void scanTable(Context& ctx, const AimSnapshot& aim, int tx, int ty);
void scanTable(Context& ctx, int tx, int ty);

// The pot towards pocket `slot` (0..6) of the current target, judged against
// the balls of the last scan; invalid (not makeable) without a scan.
PotCheck potCheck(const Context& ctx, int slot);

}  // namespace velmora
