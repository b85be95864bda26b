// Balls, lit cloth, aiming line and cue stick, in integer arithmetic.
//
// Positions are rounded once to sixteenths of a pixel (std::llround of an
// exact multiple, the same on every compiler); everything after that is
// integer, so every build paints the same bytes. Alphas are in 256ths.
#include "ball_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "assets/paint.h"
#include "assets/table_art.h"
#include "model/kinds.h"

namespace velmora {

namespace {

using namespace paint;

constexpr int64_t Sub = 16;  // sub-pixel units a pixel

int64_t fixed(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -1.0e7, 1.0e7);  // keeps every square inside 64 bits
    return std::llround(v * Sub);
}

// Floor of the square root of v >= 0.
int64_t isqrt(int64_t v) {
    if (v <= 0) return 0;
    uint64_t n = static_cast<uint64_t>(v), root = 0, bit = uint64_t{1} << 62;
    while (bit > n) bit >>= 2;
    while (bit != 0) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<int64_t>(root);
}

int clamp256(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 256)); }

// Whole-pixel range [lo, hi] of centres within [c - r, c + r] (sixteenths), clipped to [0, size).
void pixelRange(int64_t c, int64_t r, int size, int& lo, int& hi) {
    const int64_t a = c - r, b = c + r;
    int64_t l = a >= 0 ? (a + Sub - 1) / Sub : -((-a) / Sub);   // ceil(a / Sub)
    int64_t h = b >= 0 ? b / Sub : -((-b + Sub - 1) / Sub);      // floor(b / Sub)
    lo = static_cast<int>(std::max<int64_t>(l, 0));
    hi = static_cast<int>(std::min<int64_t>(h, size - 1));
}

// --- balls ---

constexpr uint32_t NumberCircle = 0xF2F6F8;  // rgb(248, 246, 242)
constexpr uint32_t NumberInk = 0x202020;
constexpr uint32_t StripeWhite = 0xEEF4F6;   // rgb(246, 244, 238)

// Digits 0..9 in a 3 x 5 font, one row a nibble (bit 2 is the left column).
constexpr uint8_t Digits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Whether pixel (i, j) is ink of `number` written centred on pixel (ci, cj).
bool numberInk(int number, int i, int j, int ci, int cj) {
    int digits[2];
    int count = 0;
    if (number >= 10) digits[count++] = (number / 10) % 10;
    digits[count++] = number % 10;
    const int width = 4 * count - 1;
    const int left = ci - (width - 1) / 2, top = cj - 2;
    const int dx = i - left, dy = j - top;
    if (dx < 0 || dy < 0 || dx >= width || dy >= 5) return false;
    if (dx % 4 == 3) return false;
    const int glyph = digits[dx / 4];
    return ((Digits[glyph][dy] >> (2 - dx % 4)) & 1) != 0;
}

// The simulator's flat disc, unchanged from the first scene painter.
void paintPlainBall(Image& img, const BallDrawing& b) {
    const double radius = b.radius;
    const double r2 = radius * radius;
    const int x0 = std::max(0, static_cast<int>(std::floor(b.x - radius)));
    const int x1 = std::min(img.width - 1, static_cast<int>(std::ceil(b.x + radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(b.y - radius)));
    const int y1 = std::min(img.height - 1, static_cast<int>(std::ceil(b.y + radius)));
    for (int j = y0; j <= y1; ++j) {
        const double dy = j - b.y;
        for (int i = x0; i <= x1; ++i) {
            const double dx = i - b.x;
            if (dx * dx + dy * dy <= r2) img.set(i, j, b.colour);
        }
    }
}

}  // namespace

void paintBall(Image& img, const BallDrawing& ball) {
    if (ball.look == BallLook::Plain) {
        paintPlainBall(img, ball);
        return;
    }
    const int64_t cx = fixed(ball.x), cy = fixed(ball.y);
    // Rounded down, less the centre's rounding (at most 0.71 sixteenths), so every
    // pixel painted lies within the radius of the centre as given.
    if (!(ball.radius > 0)) return;
    const int64_t r = static_cast<int64_t>(std::floor(std::min(ball.radius, 4096.0) * Sub)) - 1;
    if (r <= 0) return;
    int i0, i1, j0, j1;
    pixelRange(cx, r, img.width, i0, i1);
    pixelRange(cy, r, img.height, j0, j1);

    const bool striped = ball.look == BallLook::Striped;
    int number = ball.number;
    if (ball.look == BallLook::Eight && number <= 0) number = 8;
    if (ball.look == BallLook::Cue) number = 0;
    const bool circle = number > 0 || striped;
    number = std::clamp(number, 0, 99);
    const uint32_t colour = ball.colour & 0xFFFFFFu;

    const int64_t r2 = r * r;
    const int64_t band = r * 9 / 16;            // the stripe's half height
    const int64_t circleR = r / 2;              // the number circle
    const bool writeNumber = number > 0 && circleR >= 4 * Sub;
    // Centre pixel of the number: the pixel nearest the ball's centre.
    const int ci = static_cast<int>((cx >= 0 ? cx + Sub / 2 : cx - Sub / 2 + 1) / Sub);
    const int cj = static_cast<int>((cy >= 0 ? cy + Sub / 2 : cy - Sub / 2 + 1) / Sub);
    // The highlight: a soft spot up and to the left of the centre.
    const int64_t hx = -r * 6 / 16, hy = -r * 7 / 16, hr = std::max<int64_t>(r * 5 / 16, Sub);
    const int64_t hr2 = hr * hr;
    // The light: from the top left and in front, unit length in 1024ths.
    constexpr int64_t Lx = -410, Ly = -512, Lz = 755;

    for (int j = j0; j <= j1; ++j) {
        const int64_t dy = Sub * j - cy;
        uint32_t* row = img.row(j);
        for (int i = i0; i <= i1; ++i) {
            const int64_t dx = Sub * i - cx;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 > r2) continue;
            const int64_t d = isqrt(d2);
            // The rim fades over its outer pixel to nothing at the radius.
            const int alpha = clamp256((r - d) * 256 / Sub);
            if (alpha == 0) continue;

            uint32_t surface = colour;
            if (striped) {
                const int64_t ady = dy < 0 ? -dy : dy;
                surface = mix(colour, StripeWhite, clamp256((band - ady) * 256 / Sub + 128), 256);
            }
            if (circle) {
                surface = mix(NumberCircle, surface, clamp256((circleR - d) * 256 / Sub + 128), 256);
                if (writeNumber && d < circleR && numberInk(number, i, j, ci, cj)) surface = NumberInk;
            }

            // Lambert shading of a sphere seen from above.
            const int64_t nx = dx * 1024 / r, ny = dy * 1024 / r;
            const int64_t nz = isqrt(std::max<int64_t>(0, int64_t{1024} * 1024 - nx * nx - ny * ny));
            const int64_t dot = std::max<int64_t>(0, (nx * Lx + ny * Ly + nz * Lz) / 1024);
            const int shade = static_cast<int>(110 + dot * 160 / 1024);
            uint32_t c = scaled(surface, shade);

            const int64_t ex = dx - hx, ey = dy - hy;
            const int64_t e2 = ex * ex + ey * ey;
            if (e2 < hr2) {
                const int64_t w = 256 - e2 * 256 / hr2;  // 1 at the spot's centre, 0 at its edge
                c = mix(White, c, static_cast<int>(w * w * 236 / int64_t{65536}), 256);
            }
            row[i] = mix(c, row[i], alpha, 256);
        }
    }
}

// --- cloth ---

namespace {

struct ClothFacts {
    std::vector<uint8_t> mask;  // openClothMask
    Image builtIn;              // renderEmptyTable
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounding box of the open cloth, inclusive
};

const ClothFacts& clothFacts(TableKind kind) {
    static const std::array<ClothFacts, LastKind + 1> all = [] {
        std::array<ClothFacts, LastKind + 1> facts;
        for (int k = FirstKind; k <= LastKind; ++k) {
            ClothFacts& f = facts[static_cast<size_t>(k)];
            const auto kind = static_cast<TableKind>(k);
            f.mask = openClothMask(kind);
            f.builtIn = renderEmptyTable(kind);
            f.x0 = f.builtIn.width;
            f.y0 = f.builtIn.height;
            f.x1 = f.y1 = -1;
            for (int y = 0; y < f.builtIn.height; ++y)
                for (int x = 0; x < f.builtIn.width; ++x)
                    if (f.mask[static_cast<size_t>(y) * f.builtIn.width + x]) {
                        f.x0 = std::min(f.x0, x);
                        f.x1 = std::max(f.x1, x);
                        f.y0 = std::min(f.y0, y);
                        f.y1 = std::max(f.y1, y);
                    }
        }
        return facts;
    }();
    return all[isTableKind(kind) ? static_cast<size_t>(kind) : 0];
}


}  // namespace

void lightCloth(Image& table, TableKind kind, uint32_t seed) {
    if (!isTableKind(kind)) return;
    const ClothFacts& f = clothFacts(kind);
    if (table.width != f.builtIn.width || table.height != f.builtIn.height || f.x1 < f.x0) return;

    // The lamp: its centre a little off the middle, its strength and reach from the seed.
    const int64_t halfW = std::max(1, (f.x1 - f.x0 + 1) / 2), halfH = std::max(1, (f.y1 - f.y0 + 1) / 2);
    const uint32_t h = hash2(17, 31, seed);
    const int64_t lampX = (f.x0 + f.x1) / 2 + static_cast<int64_t>(h % 13) * halfW / 100 - halfW * 6 / 100;
    const int64_t lampY = (f.y0 + f.y1) / 2 + static_cast<int64_t>((h >> 8) % 11) * halfH / 100 - halfH * 5 / 100;
    const int64_t bright = 30 + static_cast<int64_t>((h >> 16) % 11);  // +12 % to +16 % under the lamp
    const int64_t fall = 80 + static_cast<int64_t>((h >> 24) % 21);      // how fast it darkens
    const uint32_t mottleSeed = seed * 0x9E3779B9u + 0x51u, grainSeed = seed ^ 0xC1074u;

    for (int y = f.y0; y <= f.y1; ++y) {
        uint32_t* row = table.row(y);
        const uint8_t* mask = f.mask.data() + static_cast<size_t>(y) * table.width;
        const uint32_t* ref = f.builtIn.row(y);
        const int64_t v = (y - lampY) * 1024 / halfH;
        for (int x = f.x0; x <= f.x1; ++x) {
            if (!mask[x]) continue;
            const int64_t u = (x - lampX) * 1024 / halfW;
            const int64_t q = (u * u + v * v) / 1024;  // 0 under the lamp, about 1024 at a rail
            int light = static_cast<int>(std::max<int64_t>(bright - fall * q / 1024, -58));
            light += valueNoise(x, y, 40, 6, mottleSeed);
            light += static_cast<int>((hash2(x / 3, y, grainSeed ^ 0x77u) >> 24) % 5) - 2;  // the nap
            light += static_cast<int>((hash2(x, y, grainSeed) >> 24) % 7) - 3;           // the grain
            if (light > -8 && light < 8) light = light < 0 ? -8 : 8;
            uint32_t c = scaled(row[x], 256 + light);
            if (c == ref[x]) {  // a woven pixel the light turned back: keep it apart
                const int d = light < 0 ? -3 : 3;
                c = makeColour(channelR(c) + d, channelG(c) + d, channelB(c) + d);
            }
            row[x] = c;
        }
    }
}

// --- the player's drawing ---

void paintLine(Image& img, double x1, double y1, double x2, double y2, uint32_t colour, double width) {
    const int64_t ax = fixed(x1), ay = fixed(y1), bx = fixed(x2), by = fixed(y2);
    const int64_t hw = std::clamp<int64_t>(fixed(width) / 2, 0, 64 * Sub);
    if (hw == 0) return;
    const int64_t reach = hw + Sub;
    int i0, i1, j0, j1;
    pixelRange((ax + bx) / 2, (std::max(ax, bx) - std::min(ax, bx)) / 2 + reach + Sub, img.width, i0, i1);
    pixelRange((ay + by) / 2, (std::max(ay, by) - std::min(ay, by)) / 2 + reach + Sub, img.height, j0, j1);
    const int64_t dx = bx - ax, dy = by - ay;
    const int64_t len2 = dx * dx + dy * dy, len = isqrt(len2);
    colour &= 0xFFFFFFu;
    for (int j = j0; j <= j1; ++j) {
        uint32_t* row = img.row(j);
        for (int i = i0; i <= i1; ++i) {
            const int64_t px = Sub * i - ax, py = Sub * j - ay;
            const int64_t t = px * dx + py * dy;
            int64_t d;
            if (len == 0 || t <= 0) {
                d = isqrt(px * px + py * py);
            } else if (t >= len2) {
                const int64_t qx = Sub * i - bx, qy = Sub * j - by;
                d = isqrt(qx * qx + qy * qy);
            } else {
                const int64_t cross = px * dy - py * dx;
                d = (cross < 0 ? -cross : cross) / len;
            }
            if (d >= reach) continue;
            const int alpha = clamp256((hw - d) * 256 / Sub + 128);
            if (alpha) row[i] = mix(colour, row[i], alpha, 256);
        }
    }
}

void paintRing(Image& img, double x, double y, double radius, uint32_t colour, double width) {
    const int64_t cx = fixed(x), cy = fixed(y);
    const int64_t r = std::clamp<int64_t>(fixed(radius), 0, 4096 * Sub);
    const int64_t hw = std::clamp<int64_t>(fixed(width) / 2, 0, 64 * Sub);
    if (hw == 0 || r == 0) return;
    const int64_t reach = hw + Sub;
    int i0, i1, j0, j1;
    pixelRange(cx, r + reach + Sub, img.width, i0, i1);
    pixelRange(cy, r + reach + Sub, img.height, j0, j1);
    colour &= 0xFFFFFFu;
    for (int j = j0; j <= j1; ++j) {
        uint32_t* row = img.row(j);
        const int64_t dy = Sub * j - cy;
        for (int i = i0; i <= i1; ++i) {
            const int64_t dx = Sub * i - cx;
            const int64_t off = isqrt(dx * dx + dy * dy) - r;
            const int64_t d = off < 0 ? -off : off;
            if (d >= reach) continue;
            const int alpha = clamp256((hw - d) * 256 / Sub + 128);
            if (alpha) row[i] = mix(colour, row[i], alpha, 256);
        }
    }
}

void paintCue(Image& img, double tipX, double tipY, double buttX, double buttY) {
    const int64_t ax = fixed(tipX), ay = fixed(tipY), bx = fixed(buttX), by = fixed(buttY);
    const int64_t dx = bx - ax, dy = by - ay;
    const int64_t len = isqrt(dx * dx + dy * dy);
    if (len < Sub) return;
    const int64_t tipHalf = Sub * 5 / 2, buttHalf = Sub * 11 / 2;
    const int64_t reach = buttHalf + Sub;
    int i0, i1, j0, j1;
    pixelRange((ax + bx) / 2, (std::max(ax, bx) - std::min(ax, bx)) / 2 + reach, img.width, i0, i1);
    pixelRange((ay + by) / 2, (std::max(ay, by) - std::min(ay, by)) / 2 + reach, img.height, j0, j1);

    const uint32_t chalk = rgb(70, 104, 160), ferrule = rgb(238, 234, 220), maple = rgb(224, 190, 132),
                   ring = rgb(196, 196, 204), butt = rgb(98, 50, 24), cap = rgb(24, 22, 22);
    const int64_t jointAt = len * 56 / 100, capAt = len - std::min<int64_t>(len / 20, 3 * Sub);

    for (int j = j0; j <= j1; ++j) {
        uint32_t* row = img.row(j);
        for (int i = i0; i <= i1; ++i) {
            const int64_t px = Sub * i - ax, py = Sub * j - ay;
            const int64_t along = (px * dx + py * dy) / len;   // from the tip towards the butt
            const int64_t across = (px * dy - py * dx) / len;  // signed, across the stick
            if (along < -Sub || along > len + Sub) continue;
            const int64_t a = std::clamp<int64_t>(along, 0, len);
            const int64_t half = tipHalf + (buttHalf - tipHalf) * a / len;
            const int64_t off = across < 0 ? -across : across;
            if (off >= half + Sub) continue;
            const int sideAlpha = clamp256((half - off) * 256 / Sub + 128);
            const int endAlpha = clamp256(std::min(along, len - along) * 256 / Sub + 128);
            const int alpha = sideAlpha * endAlpha / 256;
            if (alpha == 0) continue;

            uint32_t c = a < 3 * Sub ? chalk
                         : a < 9 * Sub ? ferrule
                         : a < jointAt ? maple
                         : a < jointAt + 2 * Sub ? ring
                         : a < capAt ? butt
                                     : cap;
            // A cylinder lit from one side: brightest a third of the way out, dark at the edges.
            const int64_t s = (across + half / 3) * 256 / std::max<int64_t>(half, 1);
            const int shade = static_cast<int>(std::max<int64_t>(118, 280 - s * s * 150 / int64_t{65536}));
            c = scaled(c, shade);
            row[i] = mix(c, row[i], alpha, 256);
        }
    }
}

// --- sets ---

uint32_t PoolBallColour(int n) {
    static const uint32_t set[9] = {
        rgb(246, 244, 236),  // 0 cue ball
        rgb(250, 196, 22),   // 1 yellow
        rgb(24, 64, 188),    // 2 blue
        rgb(214, 32, 30),    // 3 red
        rgb(96, 40, 140),    // 4 purple
        rgb(246, 118, 24),   // 5 orange
        rgb(8, 106, 62),     // 6 green, close to the cloth
        rgb(122, 26, 34),    // 7 maroon
        rgb(18, 18, 20),     // 8 black
    };
    if (n < 0 || n > 15) return set[0];
    return set[n > 8 ? n - 8 : n];
}

uint32_t SnookerBallColour(SnookerBall ball) {
    switch (ball) {
    case SnookerBall::Red: return rgb(196, 22, 26);
    case SnookerBall::Yellow: return rgb(244, 208, 34);
    case SnookerBall::Green: return rgb(10, 104, 58);  // close to the cloth
    case SnookerBall::Brown: return rgb(112, 64, 28);
    case SnookerBall::Blue: return rgb(28, 66, 196);
    case SnookerBall::Pink: return rgb(238, 138, 160);
    case SnookerBall::Black: return rgb(14, 14, 16);
    case SnookerBall::White: return rgb(246, 244, 236);
    }
    return rgb(246, 244, 236);
}

BallLook PoolBallLook(int n) {
    if (n <= 0 || n > 15) return BallLook::Cue;
    if (n == 8) return BallLook::Eight;
    return n < 8 ? BallLook::Solid : BallLook::Striped;
}

}  // namespace velmora
