// Drawing on the overlay: a plan's marks, the bank lines, the chosen pocket's line.
#include "rules/aim/overlay.h"

#include "rules/aim/shot_solver.h"

namespace velmora {

void drawMarks(Platform& platform, const std::vector<Mark>& marks) {
    for (const Mark& m : marks) {
        if (m.kind == Mark::Kind::Circle)
            platform.overlayCircle(m.a, m.b, m.c, m.colour);
        else
            platform.overlayLine(m.a, m.b, m.c, m.d, m.colour);
    }
}

void drawBankMarks(Context& ctx, int tx, int ty, int qx, int qy, bool atRails) {
    const Spot t{static_cast<double>(tx), static_cast<double>(ty)};
    const Spot q{static_cast<double>(qx), static_cast<double>(qy)};
    drawMarks(ctx.platform, bankMarks(shotInputOf(ctx, AimSettings{}), t, q, atRails));
}

void drawBankLines(Context& ctx, int tx, int ty, int qx, int qy) { drawBankMarks(ctx, tx, ty, qx, qy, false); }

void drawChosenPocketLine(Context& ctx) {
    const TableGeometry& g = ctx.state.geometry;
    const AimState& aim = ctx.state.aim;
    const int pi = aim.pocketIndex;
    if (pi < 0 || pi > 6) return;
    ctx.platform.overlayLine(g.pocketX[pi], g.pocketY[pi], aim.aimPointX[pi], aim.aimPointY[pi], ColourCyan);
}

}  // namespace velmora
