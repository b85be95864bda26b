// Scenes for the aiming engine's benchmarks: an empty table per kind, balls at
// known centres drawn crisp or anti-aliased, and an in-memory desktop whose
// capture, cursor moves and overlay drawing cost nothing, so a benchmark times
// the rules alone.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "rules/context.h"
#include "fake/fake_desktop.h"
#include "rules/tracking/table_kind.h"

namespace velmora::bench {

constexpr float KindRadius[5] = {0.0f, 10.2f, 13.2f, 12.6f, 16.0f};

// The desktop with the costly or growing parts taken out: the capture copies
// rows of `shown` (the screen, the game window at its origin), and nothing is
// logged.
class QuietDesktop : public FakeDesktop {
public:
    QuietDesktop() : FakeDesktop(1, 1) {}
    bool captureScreen(int left, int top, int w, int h, Image& into) override {
        if (into.width != w || into.height != h) into = Image(std::max(w, 0), std::max(h, 0));
        for (int y = 0; y < into.height; ++y) {
            const int sy = top + y;
            if (sy < 0 || sy >= shown.height || left < 0 || left + w > shown.width) {
                for (int x = 0; x < w; ++x) {
                    const int32_t c = shown.pixelAt(left + x, sy);
                    into.row(y)[x] = c == PixelOutside ? 0u : static_cast<uint32_t>(c);
                }
            } else {
                std::copy(shown.row(sy) + left, shown.row(sy) + left + w, into.row(y));
            }
        }
        return true;
    }
    bool setCursorPos(int x, int y) override {
        lastCursor = Point{x, y};
        return true;
    }
    void clearOverlay() override {}
    void overlayMarks(const std::vector<Mark>&) override {}
    void showOverlay() override {}
    bool yield() override { return false; }
    Point lastCursor;
    Image shown;
};

inline uint8_t channel(uint32_t c, int shift) { return static_cast<uint8_t>((c >> shift) & 0xFF); }

// An empty table: wooden rails, a cloth whose green changes slowly across the
// table, and dark pockets, larger than a ball, at the kind's pocket centres.
inline Image emptyTable(TableKind kind) {
    const int w = kindFacts(kind).width, h = kindFacts(kind).height;
    Image img(w, h);
    const int top = kindFacts(kind).pocketY[2], bottom = kindFacts(kind).pocketY[5];
    const int left = kindFacts(kind).pocketX[1], right = kindFacts(kind).pocketX[3];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool cloth = x > left - 8 && x < right + 8 && y > top - 8 && y < bottom + 8;
            const uint32_t c = cloth ? rgb(22, static_cast<uint8_t>(96 + 24 * x / w + 8 * y / h), 44)
                                     : rgb(110, 62, static_cast<uint8_t>(24 + (x + y) % 3));
            img.set(x, y, c);
        }
    for (int s = 1; s <= 6; ++s) {
        const int px = kindFacts(kind).pocketX[s], py = kindFacts(kind).pocketY[s];
        constexpr int pr = 22;
        for (int y = py - pr; y <= py + pr; ++y)
            for (int x = px - pr; x <= px + pr; ++x)
                if ((x - px) * (x - px) + (y - py) * (y - py) <= pr * pr) img.set(x, y, rgb(12, 12, 12));
    }
    return img;
}

struct Ball {
    double x, y;  // window-relative centre
    uint32_t colour;
};

// As the table simulator draws a ball: every pixel whose centre lies within R.
inline void drawCrisp(Image& img, const Ball& b, double R) {
    for (int j = static_cast<int>(std::floor(b.y - R)); j <= static_cast<int>(std::ceil(b.y + R)); ++j)
        for (int i = static_cast<int>(std::floor(b.x - R)); i <= static_cast<int>(std::ceil(b.x + R)); ++i)
            if ((i - b.x) * (i - b.x) + (j - b.y) * (j - b.y) <= R * R) img.set(i, j, b.colour);
}

// Anti-aliased: each pixel (the square of side 1 around its centre) blends the
// ball colour over what lies beneath by the share of it the disc covers,
// measured on a 16 x 16 grid of samples.
inline void drawAntiAliased(Image& img, const Ball& b, double R) {
    constexpr int N = 16;
    for (int j = static_cast<int>(std::floor(b.y - R)) - 1; j <= static_cast<int>(std::ceil(b.y + R)) + 1; ++j)
        for (int i = static_cast<int>(std::floor(b.x - R)) - 1; i <= static_cast<int>(std::ceil(b.x + R)) + 1; ++i) {
            if (!img.contains(i, j)) continue;
            int inside = 0;
            for (int sy = 0; sy < N; ++sy)
                for (int sx = 0; sx < N; ++sx) {
                    const double px = i - 0.5 + (sx + 0.5) / N, py = j - 0.5 + (sy + 0.5) / N;
                    inside += (px - b.x) * (px - b.x) + (py - b.y) * (py - b.y) <= R * R;
                }
            if (inside == 0) continue;
            const double a = static_cast<double>(inside) / (N * N);
            const uint32_t under = static_cast<uint32_t>(img.pixelAt(i, j));
            auto mix = [&](int shift) {
                return static_cast<uint8_t>(std::lround(channel(under, shift) * (1 - a) + channel(b.colour, shift) * a));
            };
            img.set(i, j, rgb(mix(0), mix(8), mix(16)));
        }
}

// Ball colours of a pool set, all distinct from the cloth.
inline const std::vector<uint32_t>& ballColours() {
    static const std::vector<uint32_t> colours{
        rgb(240, 240, 235), rgb(250, 200, 20), rgb(20, 50, 200), rgb(210, 25, 25), rgb(110, 30, 140),
        rgb(250, 120, 20),  rgb(15, 15, 15),   rgb(130, 20, 20), rgb(240, 180, 190), rgb(60, 200, 230),
    };
    return colours;
}

// Ten balls spread over the cloth of `kind` at centres with fractional parts
// that cover the whole pixel, none touching another or a rail.
inline std::vector<Ball> tableBalls(TableKind kind) {
    const double x0 = kindFacts(kind).pocketX[1] + 60, x1 = kindFacts(kind).pocketX[3] - 60;
    const double y0 = kindFacts(kind).pocketY[2] + 50, y1 = kindFacts(kind).pocketY[5] - 50;
    const double fx[] = {0.0, 0.3, 0.5, 0.75, 0.1, 0.9, 0.45, 0.6, 0.2, 0.55};
    const double fy[] = {0.0, 0.6, 0.25, 0.5, 0.85, 0.15, 0.4, 0.95, 0.7, 0.35};
    std::vector<Ball> balls;
    for (int k = 0; k < 10; ++k) {
        const int col = k % 5, row = k / 5;
        const double x = std::floor(x0 + (x1 - x0) * (col + 0.5) / 5) + fx[k];
        const double y = std::floor(y0 + (y1 - y0) * (row + 0.5) / 2) + fy[k];
        balls.push_back(Ball{x, y, ballColours()[static_cast<size_t>(k)]});
    }
    return balls;
}

// A game window of `kind` at (0, 0) on the quiet desktop, its empty table as
// the reference picture and `capture` as what the screen shows.
struct Scene {
    SharedState state;
    QuietDesktop desk;
    FakeMainWindow ui;
    Pictures pictures;
    Context ctx{state, desk, ui, pictures};

    Scene(TableKind kind, const Image& reference, const Image& capture) {
        for (int k = 0; k < 5; ++k) state.geometry.ballRadius[k] = KindRadius[k];
        setKindAndScale(state, kind, state.scalePercent);
        state.gameWindow = GameWindow{1, 0, 0, static_cast<int16_t>(reference.width),
                                      static_cast<int16_t>(reference.height)};
        state.captureWidth = static_cast<int16_t>(capture.width);
        state.captureHeight = static_cast<int16_t>(capture.height);
        pictures.reference[kind] = reference;
        desk.shown = capture;
        // The game window itself, which an aim looks for before it copies.
        desk.addWindow(1, desk.gameTitle, Box{0, 0, reference.width, reference.height});
        for (int s = 1; s <= 6; ++s) {
            state.geometry.pocketX[s] = kindFacts(kind).pocketX[s];
            state.geometry.pocketY[s] = kindFacts(kind).pocketY[s];
        }
        // The game window itself: an aim checks that it is still there.
        desk.addWindow(state.gameWindow.processId, desk.gameTitle, Box{0, 0, reference.width, reference.height});
    }
};

}  // namespace velmora::bench
