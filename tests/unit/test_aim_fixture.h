// A game window on the in-memory desktop for the aiming engine's tests: a
// synthetic empty table as the reference picture, the same table painted on the
// screen, and helpers that put foreign pixels (balls, specks) on the screen.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/colours.h"
#include "rules/aim/aim_view.h"
#include "rules/aim/overlay.h"
#include "rules/aim/shot_solver.h"
#include "rules/context.h"
#include "fake/fake_desktop.h"

namespace velmora::testing {

constexpr float KindRadius[5] = {0.0f, 10.2f, 13.2f, 12.6f, 16.0f};
constexpr int KindWidth[5] = {0, 800, 1024, 800, 1024};
constexpr int KindHeight[5] = {0, 462, 587, 464, 588};

// Green cloth whose colour varies from pixel to pixel, so a comparison in the
// wrong frame or against a single colour would see foreign pixels everywhere.
inline uint32_t clothAt(int x, int y) {
    return rgb(18, static_cast<uint8_t>(100 + (x * 3 + y * 5) % 11), static_cast<uint8_t>(40 + (x / 40) % 3));
}

inline Image clothImage(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.set(x, y, clothAt(x, y));
    return img;
}

constexpr uint32_t BallColour = 0xF0F0F0;

struct AimFixture {
    SharedState state;
    FakeDesktop desk{1600, 900, 0x303030};
    FakeMainWindow ui;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};

    // Puts the game window of `kind` at (left, top), with its empty table as the
    // reference picture and on the screen, and the capture box sized to the
    // window. The pockets stay at (0, 0) until a test sets them.
    explicit AimFixture(TableKind kind = SnookerOriginal, int left = 120, int top = 80) { setKind(kind, left, top); }

    void setKind(TableKind kind, int left, int top) {
        for (int k = 0; k < 5; ++k) state.geometry.ballRadius[k] = KindRadius[k];
        setKindAndScale(state, kind, state.scalePercent);
        const int w = KindWidth[kind], h = KindHeight[kind];
        state.gameWindow = GameWindow{4242, static_cast<int16_t>(left), static_cast<int16_t>(top),
                                      static_cast<int16_t>(w), static_cast<int16_t>(h)};
        state.captureWidth = static_cast<int16_t>(w);
        state.captureHeight = static_cast<int16_t>(h);
        // The window itself on the desktop: the engine looks for it before it
        // moves the cursor.
        desk.windows.clear();
        desk.addWindow(state.gameWindow.processId, desk.gameTitle, Box{left, top, left + w, top + h});
        pictures.reference[kind] = clothImage(w, h);
        desk.paint(pictures.reference[kind], left, top);
    }

    int left() const { return state.gameWindow.left; }
    int top() const { return state.gameWindow.top; }
    Point screen(int wx, int wy) const { return Point{wx + left(), wy + top()}; }

    // A foreign pixel at a window-relative position.
    void mark(int wx, int wy, uint32_t colour = BallColour) { desk.screen.set(wx + left(), wy + top(), colour); }
    // Back to cloth.
    void unmark(int wx, int wy) { desk.screen.set(wx + left(), wy + top(), clothAt(wx, wy)); }

    // A crisp disc as the table simulator draws it: every pixel (i, j) with
    // (i - X)^2 + (j - Y)^2 <= R^2 takes the colour.
    void disc(double X, double Y, double R, uint32_t colour = BallColour) {
        for (int j = static_cast<int>(std::floor(Y - R)); j <= static_cast<int>(std::ceil(Y + R)); ++j)
            for (int i = static_cast<int>(std::floor(X - R)); i <= static_cast<int>(std::ceil(X + R)); ++i)
                if ((i - X) * (i - X) + (j - Y) * (j - Y) <= R * R) mark(i, j, colour);
    }
    // An axis-aligned rectangle of foreign pixels, both corners included.
    void rect(int x0, int y0, int x1, int y1, uint32_t colour = BallColour) {
        for (int j = y0; j <= y1; ++j)
            for (int i = x0; i <= x1; ++i) mark(i, j, colour);
    }

    void setPockets(const int (&xs)[7], const int (&ys)[7]) {
        for (int s = 0; s < 7; ++s) {
            state.geometry.pocketX[s] = static_cast<int16_t>(xs[s]);
            state.geometry.pocketY[s] = static_cast<int16_t>(ys[s]);
        }
    }
    // The SnookerOriginal pocket table with no origin shift (slot 0 at 0, 0).
    void snookerPockets() { setPockets({0, 35, 400, 765, 35, 400, 765}, {0, 58, 50, 58, 430, 438, 430}); }

    Point locate(int wx, int wy) { return locateBall(ctx, screen(wx, wy)); }

    // Rests the cursor on a window-relative point.
    void pointAt(int wx, int wy) { desk.cursor = screen(wx, wy); }
    // A ball of the kind's radius at (wx, wy), the cursor on it, and an aim.
    void aimAt(int wx, int wy) {
        disc(wx, wy, KindRadius[state.currentKind]);
        pointAt(wx, wy);
        aimAtCursor(ctx);
    }
};

// The overlay log as readable lines, for comparing whole drawing sequences.
inline std::string colourName(uint32_t c) {
    switch (c) {
        case ColourRed: return "red";
        case ColourYellow: return "yellow";
        case ColourCyan: return "cyan";
        case ColourMagenta: return "magenta";
        default: return std::to_string(c);
    }
}

inline std::vector<std::string> describe(const std::vector<OverlayOp>& ops) {
    std::vector<std::string> out;
    char buf[160];
    for (const OverlayOp& op : ops) {
        switch (op.kind) {
            case OverlayOp::Kind::Clear: out.push_back("clear"); break;
            case OverlayOp::Kind::Show: out.push_back("show"); break;
            case OverlayOp::Kind::Place: out.push_back("place"); break;
            case OverlayOp::Kind::Circle:
                std::snprintf(buf, sizeof buf, "circle %g %g r%g %s", op.a, op.b, op.c, colourName(op.colour).c_str());
                out.push_back(buf);
                break;
            case OverlayOp::Kind::Line:
                std::snprintf(buf, sizeof buf, "line %g %g %g %g %s", op.a, op.b, op.c, op.d,
                              colourName(op.colour).c_str());
                out.push_back(buf);
                break;
        }
    }
    return out;
}

}  // namespace velmora::testing
