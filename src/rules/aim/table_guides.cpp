// The whole-table scan.
#include "rules/aim/table_guides.h"

#include "geometry/ghost_ball.h"
#include "model/kinds.h"
#include "rules/aim/aim_plan.h"
#include "rules/aim/shot_solver.h"
#include "vision/ball_scan.h"

namespace velmora {

void scanTable(Context& ctx, int tx, int ty) { scanTable(ctx, aimSnapshotOf(ctx.state, ctx.pictures), tx, ty); }

void scanTable(Context& ctx, const AimSnapshot& aim, int tx, int ty) {
    SharedState& state = ctx.state;
    TableBalls& balls = state.balls;
    balls = TableBalls{};
    const int kind = aim.kind;
    if (!isTableKind(kind)) return;
    const uint32_t cueColour = aim.facts.cueBallColour;
    const Image& reference = *aim.reference;

    // The locate's own copy serves when it is of the whole table, taken at
    // this aim with the window where it is now (Pictures::wholeTableCapture);
    // otherwise (a copy of less, or the window moved while the locate let
    // other messages run) the scan takes one of the whole table.
    const Pictures& pictures = ctx.pictures;
    const GameWindow& gw = state.gameWindow;
    const Image* capture = &pictures.capture;
    if (capture->width < reference.width || capture->height < reference.height || pictures.captureOrigin.x != 0 ||
        pictures.captureOrigin.y != 0 || pictures.captureWindow.x != gw.left || pictures.captureWindow.y != gw.top) {
        if (!ctx.platform.captureScreen(gw.left, gw.top, reference.width, reference.height,
                                        ctx.pictures.tableCapture)) {
            // Our marks in the way: the aim runs again once they are off.
            state.deferred.refused = true;
            return;
        }
        capture = &ctx.pictures.tableCapture;
    }

    // The cloth of the current pocket grid: the first and last cloth pixels.
    const TableGeometry& g = state.geometry;
    const int inset = aim.facts.clothInset;
    const BallScanInput in{Box::spanning(g.pocketX[1] + inset, g.pocketY[1] + inset, g.pocketX[3] - inset,
                                         g.pocketY[4] - inset),
                           state.markRadius, cueColour, CueBallTolerance};
    scanBalls(*capture, reference, in, balls);

    // The cue ball: the whitest ball that is not the one aimed at.
    int best = -1;
    for (int i = 0; i < balls.count; ++i) {
        if (distance(balls.x[i], balls.y[i], tx, ty) < static_cast<double>(state.markRadius)) continue;
        if (balls.cueShare[i] < CueShareNeeded) continue;
        if (best < 0 || balls.cueShare[i] > balls.cueShare[best]) best = i;
    }
    balls.cue = best;
    balls.scanned = true;
}

PotCheck potCheck(const Context& ctx, int slot) { return potCheckOf(shotInputOf(ctx, AimSettings{}), slot); }

}  // namespace velmora
