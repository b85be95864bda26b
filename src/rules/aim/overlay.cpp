// Drawing on the overlay: the bank lines, the chosen pocket's line.
#include "rules/aim/overlay.h"

#include "model/colours.h"
#include "rules/aim/aim_plan.h"
#include "rules/aim/shot_solver.h"

namespace velmora {

void drawBankMarks(Context& ctx, int tx, int ty, int qx, int qy, bool atRails) {
    const Spot t{static_cast<double>(tx), static_cast<double>(ty)};
    const Spot q{static_cast<double>(qx), static_cast<double>(qy)};
    ctx.platform.overlayMarks(bankMarks(shotInputOf(ctx, AimSettings{}), t, q, atRails));
}

void drawBankLines(Context& ctx, int tx, int ty, int qx, int qy) { drawBankMarks(ctx, tx, ty, qx, qy, false); }

void drawChosenPocketLine(Context& ctx) {
    const TableGeometry& g = ctx.state.geometry;
    const AimState& aim = ctx.state.aim;
    const int pi = aim.pocketIndex;
    if (pi < 0 || pi > 6) return;
    const Mark line{Mark::Kind::Line, static_cast<float>(g.pocketX[pi]), static_cast<float>(g.pocketY[pi]),
                    static_cast<float>(aim.aimPointX[pi]), static_cast<float>(aim.aimPointY[pi]), ColourCyan};
    ctx.platform.overlayMarks({line});
}

}  // namespace velmora
