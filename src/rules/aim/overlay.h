// Drawing on the overlay what the keys ask for beside an aim: the bank lines
// and the chosen pocket's line. An aim's own marks are its plan's
// (rules/aim/aim_plan.h), which its handlers hand to Platform::overlayMarks.
#pragma once

#include "rules/context.h"

namespace velmora {

// The bank lines between the balls at window-relative T and Q, at the rails
// or in the pocket lines (bankMarks).
void drawBankMarks(Context& ctx, int tx, int ty, int qx, int qy, bool atRails);
// The one-cushion bank lines in the pocket lines.
void drawBankLines(Context& ctx, int tx, int ty, int qx, int qy);
// The chosen pocket's line in cyan, when a pocket is chosen.
void drawChosenPocketLine(Context& ctx);

}  // namespace velmora
