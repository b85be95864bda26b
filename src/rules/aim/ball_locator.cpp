// The ball locator: copies the part of the game window around a screen point
// that a locate can read, hands it with the picture of the empty table to the
// core (vision/locator.h), and publishes the outcome in ballFound and
// markRadius, which it owns.
#include "rules/aim/ball_locator.h"

#include <algorithm>
#include <cstdint>

#include "model/kinds.h"

namespace velmora {

namespace {

const Image& referenceOf(Context& ctx, int kind) {
    static const Image none;
    return isTableKind(kind) ? ctx.pictures.reference[static_cast<size_t>(kind)] : none;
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

PixelBox captureBoxFor(const SharedState& state, Point start) {
    // The scan limits at the display scale the pictures are taken at.
    const KindAtScale at = kindFactsAt(state.currentKind, state.scalePercent);
    const PixelBox reach = locateReach(start, at.outwardCeiling, at.radiusCeiling);
    // Beyond the capture area a read is off-picture anyway: nothing to copy there.
    PixelBox box{std::max(reach.left, 0), std::max(reach.top, 0),
                 std::min(reach.right, static_cast<int>(state.captureWidth)),
                 std::min(reach.bottom, static_cast<int>(state.captureHeight))};
    if (box.empty()) box = PixelBox{};
    return box;
}

void captureGameWindow(Context& ctx, Point start) {
    const GameWindow& gw = ctx.state.gameWindow;
    PixelBox box = captureBoxFor(ctx.state, start);
    if (ctx.pictures.wholeTableCapture) {
        const Image& whole = referenceOf(ctx, ctx.state.currentKind);
        box = PixelBox{0, 0, std::min(whole.width, static_cast<int>(ctx.state.captureWidth)),
                       std::min(whole.height, static_cast<int>(ctx.state.captureHeight))};
    }
    ctx.platform.captureScreen(gw.left + box.left, gw.top + box.top, box.width(), box.height(),
                               ctx.pictures.capture);
    ctx.pictures.captureOrigin = Point{box.left, box.top};
    ctx.pictures.captureWindow = Point{gw.left, gw.top};
}

bool matchesReference(Context& ctx, int px, int py) {
    const Pictures& p = ctx.pictures;
    const int wx = px - p.captureWindow.x;
    const int wy = py - p.captureWindow.y;
    return p.capture.pixelAt(wx - p.captureOrigin.x, wy - p.captureOrigin.y) ==
           referenceOf(ctx, ctx.state.currentKind).pixelAt(wx, wy);
}

Point locateBall(Context& ctx, Point screen) {
    SharedState& state = ctx.state;
    // The caller never starts a second locate while one yields; should one get
    // here anyway it leaves the running locate's capture and results alone.
    if (state.locating) return screen;
    LocatingFlag running(state.locating);

    // Everything the locate compares with is taken once, with the capture: a
    // tracking tick that runs during a yield and moves the window or changes
    // the kind must not shift the frame or swap the reference under the scans.
    const int kind = state.currentKind;
    const int left = state.gameWindow.left;
    const int top = state.gameWindow.top;
    const Point start{screen.x - left, screen.y - top};
    captureGameWindow(ctx, start);

    LocateInput in;
    in.box = &ctx.pictures.capture;
    in.boxOrigin = ctx.pictures.captureOrigin;
    in.reference = &referenceOf(ctx, kind);
    in.start = start;
    // The ball's size and the scan limits at the display scale the pictures and
    // the pocket table are taken at; the very values of the game's own size at 100 %.
    const int percent = state.scalePercent;
    const KindAtScale at = kindFactsAt(kind, percent);
    in.kindRadius = isTableKind(kind) ? scaledLength(state.geometry.ballRadius[kind], percent) : 0.0f;
    in.band = at.facts.band;
    in.outwardCeiling = at.outwardCeiling;
    in.radiusCeiling = at.radiusCeiling;
    // The size check runs only for the automatic trigger, read when it is made:
    // there a locate starts whenever the cursor rests anywhere on the table.
    in.bandApplies = [&ctx] { return ctx.ui.triggerMode() == TriggerAutomatic; };
    state.locateYieldedToMessages = false;
    in.yield = [&ctx] {
        if (ctx.platform.yield()) ctx.state.locateYieldedToMessages = true;
    };
    // markRadius itself is the working value, so whoever reads it during a
    // yield sees the measurement in progress.
    in.workingRadius = &state.markRadius;

    state.ballFound = true;
    const LocateResult got = locateInBox(in);
    state.ballFound = got.found;
    switch (got.outcome) {
        case LocateOutcome::OnTable: return screen;
        case LocateOutcome::NoEdge: return Point{0, 0};
        default: return Point{got.centre.x + left, got.centre.y + top};
    }
}

}  // namespace velmora
