// Drawing on the overlay: the marks of an aim's plan (rules/aim/aim_plan.h),
// and the bank lines and the chosen pocket's line that the keys ask for. The
// overlay's draw operations are called here and nowhere else in the rules.
#pragma once
#include <vector>

#include "model/colours.h"
#include "rules/aim/aim_plan.h"
#include "rules/context.h"

namespace velmora {

// Draws the marks, in order, over what the overlay shows.
void drawMarks(Platform& platform, const std::vector<Mark>& marks);
// The bank lines between the balls at window-relative T and Q, at the rails
// or in the pocket lines (bankMarks).
void drawBankMarks(Context& ctx, int tx, int ty, int qx, int qy, bool atRails);
// The one-cushion bank lines in the pocket lines.
void drawBankLines(Context& ctx, int tx, int ty, int qx, int qy);
// The chosen pocket's line in cyan, when a pocket is chosen.
void drawChosenPocketLine(Context& ctx);

}  // namespace velmora
