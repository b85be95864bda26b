// What one aim sees. The ball locator copies the part of the game window
// around a screen point that a locate can read, hands it with the picture of
// the empty table to the core (vision/locator.h), and publishes the outcome in
// ballFound and markRadius, which it owns; the whole-table scan hands the copy
// of the whole table to vision/ball_scan.h and keeps what it finds in
// state.balls.
#include "rules/aim/aim_view.h"

#include <algorithm>
#include <cstdint>

#include "model/kinds.h"
#include "vision/ball_scan.h"

namespace velmora {

namespace {

const Image& referenceOf(const Pictures& pictures, int kind) {
    static const Image none;
    return isTableKind(kind) ? pictures.reference[static_cast<size_t>(kind)] : none;
}

// The snapshot's facts alone, for a capture box asked of the state as it stands.
AimSnapshot factsOf(const SharedState& state) {
    AimSnapshot aim;
    aim.processId = state.gameWindow.processId;
    aim.kind = state.currentKind;
    aim.window = Point{state.gameWindow.left, state.gameWindow.top};
    aim.captureArea = Box{0, 0, state.captureWidth, state.captureHeight};
    // The ball's size and the scan limits at the display scale the pictures and
    // the pocket table are taken at, as the state holds them with the kind.
    const KindAtScale& at = state.kindAtScale;
    aim.facts = at.facts;
    aim.outwardCeiling = at.outwardCeiling;
    aim.radiusCeiling = at.radiusCeiling;
    aim.kindRadius = state.kindRadius;
    return aim;
}

// Clears the in-progress flag on every way out of a locate.
struct LocatingFlag {
    bool& flag;
    explicit LocatingFlag(bool& f) : flag(f) { flag = true; }
    ~LocatingFlag() { flag = false; }
    LocatingFlag(const LocatingFlag&) = delete;
    LocatingFlag& operator=(const LocatingFlag&) = delete;
};

}  // namespace

bool radiusInBand(int kind, float r, int percent) {
    if (!isTableKind(kind)) return false;
    const RadiusBand band = kindFactsAt(kind, percent).facts.band;
    return r >= band.low && r <= band.high;
}

AimSnapshot aimSnapshotOf(const SharedState& state, const Pictures& pictures) {
    AimSnapshot aim = factsOf(state);
    aim.reference = &referenceOf(pictures, aim.kind);
    return aim;
}

Box captureBoxFor(const AimSnapshot& aim, Point start) {
    const Box reach = locateReach(start, aim.outwardCeiling, aim.radiusCeiling);
    // Beyond the capture area a read is off-picture anyway: nothing to copy there.
    const Box box = reach.clippedTo(aim.captureArea);
    return box.empty() ? Box{} : box;
}

Box captureBoxFor(const SharedState& state, Point start) { return captureBoxFor(factsOf(state), start); }

bool captureGameWindow(Context& ctx, const AimSnapshot& aim, Point start) {
    Box box = captureBoxFor(aim, start);
    if (ctx.pictures.wholeTableCapture && aim.reference != nullptr)
        box = Box::at(0, 0, aim.reference->width, aim.reference->height).clippedTo(aim.captureArea).orNone();
    const bool sound = ctx.platform.captureScreen(aim.window.x + box.left, aim.window.y + box.top, box.width(),
                                                  box.height(), ctx.pictures.capture);
    ctx.pictures.captureOrigin = Point{box.left, box.top};
    ctx.pictures.captureWindow = aim.window;
    return sound;
}

bool captureGameWindow(Context& ctx, Point start) { return captureGameWindow(ctx, factsOf(ctx.state), start); }

bool matchesReference(Context& ctx, int px, int py) {
    const Pictures& p = ctx.pictures;
    const int wx = px - p.captureWindow.x;
    const int wy = py - p.captureWindow.y;
    return p.capture.pixelAt(wx - p.captureOrigin.x, wy - p.captureOrigin.y) ==
           referenceOf(p, ctx.state.currentKind).pixelAt(wx, wy);
}

Point locateBall(Context& ctx, Point screen) {
    return locateBall(ctx, aimSnapshotOf(ctx.state, ctx.pictures), screen).centre;
}

Located locateBall(Context& ctx, const AimSnapshot& aim, Point screen) {
    SharedState& state = ctx.state;
    // The caller never starts a second locate while one yields; should one get
    // here anyway it leaves the running locate's capture and results alone.
    if (state.locating) return Located{screen};
    LocatingFlag running(state.locating);

    // Everything the locate compares with is the snapshot's, taken before the
    // capture (AimSnapshot).
    const int left = aim.window.x;
    const int top = aim.window.y;
    const Point start{screen.x - left, screen.y - top};
    if (!captureGameWindow(ctx, aim, start)) {
        // Our marks in the way: the aim runs again once they are off.
        state.deferred.refused = true;
        return Located{screen};
    }

    LocateInput in;
    in.box = &ctx.pictures.capture;
    in.boxOrigin = ctx.pictures.captureOrigin;
    in.reference = aim.reference;
    in.start = start;
    in.kindRadius = aim.kindRadius;
    in.band = aim.facts.band;
    in.outwardCeiling = aim.outwardCeiling;
    in.radiusCeiling = aim.radiusCeiling;
    // The size check runs only for the automatic trigger, read when it is made:
    // there a locate starts whenever the cursor rests anywhere on the table.
    in.bandApplies = [&ctx] { return ctx.ui.triggerMode() == TriggerAutomatic; };
    bool yielded = false;
    in.yield = [&ctx, &yielded] {
        if (ctx.platform.yield()) yielded = true;
    };
    // markRadius itself is the working value, so whoever reads it during a
    // yield sees the measurement in progress.
    in.workingRadius = &state.markRadius;

    state.ballFound = true;
    const LocateResult got = locateInBox(in);
    state.ballFound = got.found;
    switch (got.outcome) {
        case LocateOutcome::OnTable: return Located{screen, yielded};
        case LocateOutcome::NoEdge: return Located{Point{0, 0}, yielded};
        default: return Located{Point{got.centre.x + left, got.centre.y + top}, yielded};
    }
}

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
    balls.cue = cueBallOf(balls, tx, ty, state.markRadius);
    balls.scanned = true;
}

}  // namespace velmora
