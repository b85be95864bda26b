// The first half of the Timer1 tick: is the game running, is it minimised,
// and where is its window. The tick then hands over to the table classifier.
#include "rules/tracking/game_window.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/kinds.h"
#include "rules/tracking/display_scale.h"
#include "rules/tracking/table_kind.h"
#include "model/numeric.h"
#include "model/texts.h"

namespace velmora {

namespace {

struct Scan {
    Context* ctx;
    uint32_t processId;
    bool visited = false;  // a window of the process was met
    WindowHandle matched = 0;  // the window that qualified
    // The first window of the process as wide as a layout stretched by a
    // display scale (1000, 1280, ...): such a window's text holds neither
    // number, so it is the one to follow when no window qualifies.
    WindowHandle stretched = 0;
};

void scanStep(WindowHandle w, void* p) {
    Scan& scan = *static_cast<Scan*>(p);
    Context& ctx = *scan.ctx;
    if (ctx.platform.windowProcessId(w) != scan.processId) return;
    scan.visited = true;
    if (ctx.state.windowMatched) return;
    // The game has helper windows of its own; the one we want has the table's
    // width (or its position) in its rectangle text.
    const std::string text = readWindowRect(ctx, w);
    if (text.find("1024") != std::string::npos || text.find("800") != std::string::npos) {
        ctx.state.windowMatched = true;
        scan.matched = w;
    } else if (scan.stretched == 0 && scaleOfWindowWidth(ctx.state.gameWindow.width) > NativeScale) {
        scan.stretched = w;
    }
}

// The scale of the followed window. Asking the system for a window's DPI
// costs several trips to the window server (under Wine), and a window moved to
// another monitor, or rescaled by the system, has a new rectangle: while the
// window keeps its place and size the scale of the last tick stands, and is
// asked again only every ScaleRecheckTicks ticks.
void followScale(Context& ctx, WindowHandle followed) {
    SharedState& s = ctx.state;
    const GameWindow& gw = s.gameWindow;
    const int16_t rect[4] = {gw.left, gw.top, gw.width, gw.height};
    const bool same = s.scaleWindow == followed && std::equal(rect, rect + 4, s.scaleRect);
    if (same && ++s.scaleTicks < ScaleRecheckTicks) return;
    setKindAndScale(s, s.currentKind, decideScale(ctx.platform.windowDpi(followed), gw.width));
    s.scaleWindow = followed;
    std::copy(rect, rect + 4, s.scaleRect);
    s.scaleTicks = 0;
}

void stopTracking(Context& ctx, const char* status) {
    ctx.ui.setStatus(status);
    ctx.platform.clearOverlay();
    ctx.platform.setTimer(TimerId::Tzd, false);
}

}  // namespace

std::string rectText(int left, int top, int width, int height) {
    return " x:" + std::to_string(left) + " y:" + std::to_string(top) + " " + std::to_string(width) + " " +
           std::to_string(height) + " ";
}

Box windowRectInPixels(Platform& platform, WindowHandle w) {
    const Box r = platform.windowRect(w);
    const Point topLeft = platform.logicalToPhysical(w, Point{r.left, r.top});
    const Point bottomRight = platform.logicalToPhysical(w, Point{r.right, r.bottom});
    return Box{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

std::string readWindowRect(Context& ctx, WindowHandle w) {
    const Box r = windowRectInPixels(ctx.platform, w);
    GameWindow& gw = ctx.state.gameWindow;
    // GameWindow keeps 16-bit coordinates. A rectangle beyond that range (a huge
    // virtual desktop, or a bogus rectangle) is clamped to the nearest edge of
    // the range rather than wrapped, so a window far to the right never shows up
    // far to the left.
    gw.left = saturate16(r.left);
    gw.top = saturate16(r.top);
    gw.width = saturate16(static_cast<double>(r.right) - r.left);
    gw.height = saturate16(static_cast<double>(r.bottom) - r.top);
    // Built from the stored values, so the text always describes the rectangle
    // the rest of the program works with.
    return rectText(gw.left, gw.top, gw.width, gw.height);
}

bool isNotMinimised(Context& ctx) {
    const WindowHandle w = ctx.platform.findGameWindow();
    // Asked of the system, not read from the rectangle: a minimised window
    // lies at -32000 only as long as the shell parks it there, and a window
    // parked there by its program is not minimised. No window: not minimised.
    return w == 0 || !ctx.platform.windowMinimised(w);
}

namespace {

Scan scanWindows(Context& ctx, uint32_t processId) {
    Scan scan{&ctx, processId};
    ctx.platform.enumTopLevelWindows(&scanStep, &scan);
    return scan;
}

}  // namespace

bool scanGameProcessWindows(Context& ctx, uint32_t processId) { return scanWindows(ctx, processId).visited; }

bool gameWindowPresent(Context& ctx) {
    const uint32_t pid = ctx.state.gameWindow.processId;
    return pid != 0 && ctx.platform.windowProcessId(ctx.platform.findGameWindow()) == pid;
}

void trackingTick(Context& ctx) {
    GameWindow& gw = ctx.state.gameWindow;

    // A tick that ends before classifyTable recognises nothing.
    ctx.state.kindRecognised = false;
    gw.processId = 0;
    const WindowHandle w = ctx.platform.findGameWindow();
    if (w != 0) gw.processId = ctx.platform.windowProcessId(w);

    if (gw.processId == 0) {
        stopTracking(ctx, text::StatusNotRunning);
        return;
    }
    if (!isNotMinimised(ctx)) {
        stopTracking(ctx, text::StatusMinimised);
        return;
    }

    ctx.platform.setTimer(TimerId::Tzd, true);
    const Scan scan = scanWindows(ctx, gw.processId);
    WindowHandle followed = scan.matched;
    if (scan.visited && !ctx.state.windowMatched) {
        // No window of the game has a table's width (or position) in its
        // rectangle. A window as wide as a layout stretched by a display scale
        // is the game on a scaled display. Otherwise the game window was
        // resized to a size of no layout; the last window of the process the
        // scan met is then any helper window (every thread has a hidden
        // input-method window), so the window with the game's title is
        // followed, while it is still there.
        if (scan.stretched != 0) {
            readWindowRect(ctx, scan.stretched);
            followed = scan.stretched;
        } else if (ctx.platform.windowProcessId(w) == gw.processId) {
            readWindowRect(ctx, w);
            followed = w;
        }
    }
    ctx.state.windowMatched = false;
    // The scale is decided again at every tick that finds the window moved or
    // resized, so a game moved to a monitor of another scale is followed at the
    // next one. A tick that met no window of the game keeps the last rectangle
    // and with it the last scale.
    if (followed != 0) followScale(ctx, followed);

    classifyTable(ctx);
    layoutOverlay(ctx);
    adviseOnScale(ctx);
}

}  // namespace velmora
