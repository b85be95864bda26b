// The second half of the Timer1 tick: which of the four table layouts the game
// shows, where its pockets are, and where the capture box and the overlay go.
#include "rules/tracking/table_kind.h"

#include <cmath>
#include <cstdint>

#include "model/numeric.h"
#include "model/texts.h"

namespace velmora {

namespace {

// Probe colours that are close to a known layout without being one: they leave
// the last decision standing instead of falling back to the manual choice.
constexpr uint32_t ColourIgnored[] = {0x1F1716, 0x415D92, 0x425C94};

// A recognised layout: publish it and write its pockets at the display scale,
// shifted by the origin as it stands now.
void recognise(Context& ctx, TableKind kind) {
    SharedState& s = ctx.state;
    setKindAndScale(s, kind, s.scalePercent);
    s.kindRecognised = true;
    ctx.ui.setStatus(s.kindAtScale.status);
    TableGeometry& g = s.geometry;
    // Pocket sums are 16-bit; an origin shifted thousands of fine-tune steps
    // away clamps at the edge of the range instead of wrapping to the other side.
    const KindFacts& facts = s.kindAtScale.facts;
    for (int slot = 1; slot <= 6; ++slot) {
        g.pocketX[slot] = saturate16(int32_t{g.originX} + facts.pocketX[slot]);
        g.pocketY[slot] = saturate16(int32_t{g.originY} + facts.pocketY[slot]);
    }
}

// The probe points of the game's own pixels, read together where the display
// scale shows them: one small copy of the screen, not a read per point. The
// probe areas of the table pictures are uniform well beyond the points, so
// the system's smoothing leaves the colours there exactly as the game drew them.
struct Probes {
    uint32_t kind, poolConfirm, titleBar;
};

// False when the read was refused for our marks in the way.
bool readProbes(Context& ctx, Probes& probes) {
    const GameWindow& gw = ctx.state.gameWindow;
    const ProbePoint own[3] = {KindProbe, PoolEnlargedProbe, TitleBarProbe};
    Point points[3];
    for (int i = 0; i < 3; ++i) {
        const ProbePoint p = scaledProbe(own[i], ctx.state.scalePercent);
        points[i] = Point{gw.left + p.x, gw.top + p.y};
    }
    uint32_t colours[3] = {};
    const bool sound = ctx.platform.screenPixels(points, 3, colours);
    probes = Probes{colours[0], colours[1], colours[2]};
    return sound;
}

}  // namespace

void classifyTable(Context& ctx) {
    // Only a branch that recognises the layout at this tick sets it again.
    ctx.state.kindRecognised = false;
    Probes probes{};
    // Our marks over a probe point: the layout stays as it was, not
    // recognised at this tick (learning skips it); the next tick reads again.
    if (!readProbes(ctx, probes)) return;
    const uint32_t c = probes.kind;
    switch (c) {
        case ColourSnookerOriginal:
            recognise(ctx, SnookerOriginal);
            return;
        case ColourSnookerEnlarged:
            recognise(ctx, SnookerEnlarged);
            return;
        case ColourPoolOriginal:
            recognise(ctx, PoolOriginal);
            return;
        case ColourPoolEnlarged:
            // A dark colour that is not proof on its own: a second point
            // confirms the layout, and without it nothing changes.
            if (probes.poolConfirm == ColourPoolEnlargedConfirm) recognise(ctx, PoolEnlarged);
            return;
        default:
            break;
    }
    for (uint32_t ignored : ColourIgnored)
        if (c == ignored) return;

    // Not recognised: tell a covered window from an unknown layout by the
    // title bar, and let the user's choice in Combo1 decide the kind. The
    // pocket table keeps the last recognised layout.
    const bool titleBarVisible = probes.titleBar == ColourTitleBar;
    ctx.ui.setStatus(titleBarVisible ? text::StatusUnknownLayout : text::StatusCovered);
    const int selection = ctx.ui.comboSelection();
    // Only the four entries map to a kind; anything else (no selection, or an
    // index the list does not have) means no kind, so nothing indexes the
    // per-kind tables out of range.
    setKindAndScale(ctx.state, selection >= 0 && selection <= 3 ? static_cast<TableKind>(selection + 1) : KindNone,
                    ctx.state.scalePercent);
}

void layoutOverlay(Context& ctx) {
    SharedState& s = ctx.state;
    const GameWindow& gw = s.gameWindow;

    s.captureWidth = gw.width;
    s.captureHeight = gw.height;

    // Down to two pixels below the lowest point of a guide circle around the
    // bottom-middle pocket. markRadius has tenths; the height is rounded to the
    // nearest pixel, a half to even, like every other computed position. A
    // pocket grid shifted far up cannot make the height negative.
    const double bottom = static_cast<double>(s.geometry.pocketY[5]) + static_cast<double>(s.markRadius) + 2.0;
    double height = std::nearbyint(bottom);
    if (!(height > 0.0)) height = 0.0;
    ctx.platform.placeOverlay(gw.left, gw.top, gw.width, static_cast<int>(height));
}

}  // namespace velmora
