// Paints the four empty tables. Layers, back to front: window frame and title
// bar, the dark trim around the table, the wooden rail, the cushions with their
// pocket jaws, the cloth, the markings, the rail diamonds, and the pockets.
#include "assets/table_art.h"

#include <algorithm>

#include "assets/paint.h"
#include "model/kinds.h"
#include "platform/box.h"

namespace velmora {

namespace {

using namespace paint;

constexpr int TitleBarHeight = 24;
constexpr int FrameWidth = 4;

// The leather round each pocket, which also lines the gaps between the cushions.
constexpr uint32_t PocketLiner = rgb(52, 44, 38);
constexpr uint32_t PocketRim = rgb(86, 76, 66);

struct TableLayout {
    int pocketRadius;            // whole pixels; larger than the kind's ball
    int cushion;                 // cushion width
    int trim;                    // dark band between the window frame and the rail
    uint32_t rail, trimColour, cloth;
    bool snooker;
    uint32_t seed;
    // From the kind's facts when a table is painted.
    int width = 0, height = 0;
    int pocketX[6] = {}, pocketY[6] = {};  // slots 1..6, window-relative pixel centres
    int inset = 0;  // the cloth's edge lies this far inside the corner-pocket centres
};

// Size and pocket centres come from the kind's facts; the probe points then fall on
// the title bar (10, 15), on the rail or the dark trim (400, 30) and, for the
// large pool table, on the left rail (36, 150).
const TableLayout Layouts[5] = {
    {},
    {15, 8, 2,
     ColourSnookerOriginal, 0x0E1A24, rgb(30, 128, 52), true, 0x5EED0001u},
    {19, 10, 2,
     ColourSnookerEnlarged, 0x262A40, rgb(30, 128, 52), true, 0x5EED0002u},
    {18, 10, 2,
     ColourPoolOriginal, 0x1C2840, rgb(26, 122, 74), false, 0x5EED0003u},
    {22, 12, 10,
     ColourPoolEnlargedConfirm, ColourPoolEnlarged, rgb(26, 122, 74), false, 0x5EED0004u},
};

struct Frame {
    Box client, rail, cushionBack, cloth;
};

Frame frameOf(const TableLayout& t) {
    Frame f;
    f.client = {FrameWidth, TitleBarHeight, t.width - FrameWidth, t.height - FrameWidth};
    f.rail = {f.client.left + t.trim, f.client.top + t.trim, f.client.right - t.trim, f.client.bottom - t.trim};
    // The cloth's first and last column lie `inset` inside the corner-pocket
    // centres on both sides, so it is as symmetric as the pockets are.
    f.cloth = {t.pocketX[0] + t.inset, t.pocketY[0] + t.inset, t.pocketX[2] - t.inset + 1,
               t.pocketY[3] - t.inset + 1};
    f.cushionBack = {f.cloth.left - t.cushion, f.cloth.top - t.cushion, f.cloth.right + t.cushion,
                     f.cloth.bottom + t.cushion};
    return f;
}

// --- window frame and title bar ---

void paintWindowFrame(Image& img) {
    const uint32_t title = ColourTitleBar;
    const uint32_t border = scaled(title, 190);
    fillRect(img, 0, 0, img.width, img.height, border);
    // The outermost pixel line is darker, as on a themed window.
    for (int x = 0; x < img.width; ++x) {
        img.set(x, img.height - 1, scaled(title, 120));
    }
    for (int y = 0; y < img.height; ++y) {
        img.set(0, y, scaled(title, 120));
        img.set(img.width - 1, y, scaled(title, 120));
    }
    // Title bar: a lighter top edge, a flat body, a darker foot.
    fillRect(img, 1, 0, img.width - 1, 1, mix(White, title, 90, 256));
    fillRect(img, 1, 1, img.width - 1, 2, mix(White, title, 45, 256));
    fillRect(img, 1, 2, img.width - 1, TitleBarHeight - 2, title);
    fillRect(img, 1, TitleBarHeight - 2, img.width - 1, TitleBarHeight - 1, scaled(title, 220));
    fillRect(img, 1, TitleBarHeight - 1, img.width - 1, TitleBarHeight, scaled(title, 170));

    // Caption buttons: minimise, maximise, close.
    const int size = 18, top = 3, gap = 2;
    const int closeX = img.width - FrameWidth - 2 - size;
    const int maxX = closeX - gap - size;
    const int minX = maxX - gap - size;
    const uint32_t face = mix(White, title, 40, 256);
    const uint32_t edge = mix(White, title, 150, 256);
    const uint32_t glyph = 0xFFFFFF;
    for (int bx : {minX, maxX}) {
        fillRoundRect(img, bx, top, size, size, 3, face);
        strokeRoundRect(img, bx, top, size, size, 3, edge);
    }
    const uint32_t closeFace = rgb(200, 72, 52);
    fillRoundRect(img, closeX, top, size, size, 3, closeFace);
    strokeRoundRect(img, closeX, top, size, size, 3, mix(White, closeFace, 120, 256));
    // Minimise: a bar near the foot.
    fillRect(img, minX + 5, top + 12, minX + size - 5, top + 14, glyph);
    // Maximise: a square with a heavier top edge.
    fillRect(img, maxX + 5, top + 4, maxX + size - 5, top + 6, glyph);
    fillRect(img, maxX + 5, top + 6, maxX + 6, top + size - 5, glyph);
    fillRect(img, maxX + size - 6, top + 6, maxX + size - 5, top + size - 5, glyph);
    fillRect(img, maxX + 5, top + size - 6, maxX + size - 5, top + size - 5, glyph);
    // Close: a cross.
    const int c0 = 8 * (closeX + 5), c1 = 8 * (closeX + size - 5);
    const int r0 = 8 * (top + 5), r1 = 8 * (top + size - 5);
    fillSegment(img, c0, r0, c1, r1, 9, glyph);
    fillSegment(img, c0, r1, c1, r0, 9, glyph);
}

// --- rail ---

void paintRail(Image& img, const TableLayout& t, const Frame& f) {
    fillRect(img, f.client.left, f.client.top, f.client.right, f.client.bottom, t.trimColour);
    for (int y = f.rail.top; y < f.rail.bottom; ++y) {
        for (int x = f.rail.left; x < f.rail.right; ++x) {
            if (f.cushionBack.contains(x, y)) continue;
            // Distance (0 = adjacent) to the cushions, and to each outer edge.
            const int in = std::max({f.cushionBack.left - 1 - x, x - f.cushionBack.right, f.cushionBack.top - 1 - y,
                                     y - f.cushionBack.bottom});
            const int top = y - f.rail.top, left = x - f.rail.left;
            const int bottom = f.rail.bottom - 1 - y, right = f.rail.right - 1 - x;
            uint32_t c = t.rail;
            if (in < 2) {
                c = scaled(t.rail, in == 0 ? 150 : 205);  // the cushion's shadow on the wood
            } else if (in == 5 || in == 6) {
                c = in == 5 ? mix(White, t.rail, 34, 256) : scaled(t.rail, 222);  // an inlaid stripe
            } else if (std::min(top, left) < 2 && std::min(top, left) <= std::min(bottom, right)) {
                c = mix(White, t.rail, std::min(top, left) == 0 ? 80 : 40, 256);  // lit outer edge
            } else if (std::min(bottom, right) < 2) {
                c = scaled(t.rail, std::min(bottom, right) == 0 ? 165 : 215);
            }
            img.row(y)[x] = c;
        }
    }
}

// --- cushions ---

uint32_t cushionColour(const TableLayout& t, int depth) {
    // depth 1 is the face beside the cloth, t.cushion the back against the rail.
    // Lit from above: the face is in shade, the rounded nose catches the light,
    // the top darkens slightly towards the rail.
    if (depth == 1) return scaled(t.cloth, 165);
    if (depth == 2) return mix(White, t.cloth, 44, 256);
    if (depth == t.cushion) return scaled(t.cloth, 190);
    return scaled(t.cloth, 250 - (depth - 3) * 36 / t.cushion);
}

void paintCushions(Image& img, const TableLayout& t, const Frame& f) {
    const uint32_t throat = PocketLiner;
    fillRect(img, f.cushionBack.left, f.cushionBack.top, f.cushionBack.right, f.cushionBack.bottom, throat);

    const int r = t.pocketRadius;
    const int cornerJaw = r / 3, middleJaw = r / 5;
    const int x1 = t.pocketX[0], x2 = t.pocketX[1], x3 = t.pocketX[2];
    const int x5 = t.pocketX[4];
    const int y1 = t.pocketY[0], y4 = t.pocketY[3];
    // Nose spans [a, b) of the six cushions; the back of each is longer by one
    // pixel per pixel of depth, which gives the angled pocket jaws.
    struct Span { int a, b; };
    const Span topSpans[2] = {{x1 + r + cornerJaw, x2 - r - middleJaw + 1},
                              {x2 + r + middleJaw, x3 - r - cornerJaw + 1}};
    const Span bottomSpans[2] = {{x1 + r + cornerJaw, x5 - r - middleJaw + 1},
                                 {x5 + r + middleJaw, x3 - r - cornerJaw + 1}};
    const Span side = {y1 + r + cornerJaw, y4 - r - cornerJaw + 1};

    for (int depth = 1; depth <= t.cushion; ++depth) {
        const uint32_t c = cushionColour(t, depth);
        const int grow = depth - 1;
        for (const Span& s : topSpans) fillRect(img, s.a - grow, f.cloth.top - depth, s.b + grow, f.cloth.top - depth + 1, c);
        for (const Span& s : bottomSpans) fillRect(img, s.a - grow, f.cloth.bottom + depth - 1, s.b + grow, f.cloth.bottom + depth, c);
        fillRect(img, f.cloth.left - depth, side.a - grow, f.cloth.left - depth + 1, side.b + grow, c);
        fillRect(img, f.cloth.right + depth - 1, side.a - grow, f.cloth.right + depth, side.b + grow, c);
    }
}

// --- cloth ---


// The woven cloth's shift of every channel at (x, y): 3 to 6 levels, lighter
// and darker in alternating diagonal bands three pixels wide. Never 0, and the
// cloth's channels lie well inside 6..249, so every woven pixel differs.
int weave(int x, int y) {
    const int depth = 3 + (((x + 2 * y) >> 1) & 3);
    return ((x + y) / 3) % 2 == 0 ? depth : -depth;
}

// How the cloth is painted: the built-in felt, the woven variant, or flat
// black or white, which find the pixels nothing else touches.
enum class Cloth { Felt, Woven, FlatBlack, FlatWhite };

void paintCloth(Image& img, const TableLayout& t, const Frame& f, Cloth cloth) {
    const Box& c = f.cloth;
    if (cloth == Cloth::FlatBlack || cloth == Cloth::FlatWhite) {
        fillRect(img, c.left, c.top, c.right, c.bottom, cloth == Cloth::FlatBlack ? Black : White);
        return;
    }
    const bool woven = cloth == Cloth::Woven;
    const int64_t w = c.right - c.left, h = c.bottom - c.top;
    for (int y = c.top; y < c.bottom; ++y) {
        uint32_t* row = img.row(y);
        const int64_t dy = 2 * y - (c.top + c.bottom - 1);
        const int64_t qy = dy * dy * 1024 / (h * h);
        for (int x = c.left; x < c.right; ++x) {
            const int64_t dx = 2 * x - (c.left + c.right - 1);
            const int64_t q = dx * dx * 1024 / (w * w) + qy;
            // A lamp above the middle of the table: brighter centre, darker corners.
            int factor = 266 - static_cast<int>(q * 24 / 1024);
            // The felt: a soft mottle and a fine grain with a little horizontal nap.
            factor += valueNoise(x, y, 28, 4, t.seed);
            factor += static_cast<int>((hash2(x / 2, y, t.seed ^ 0xA5A5u) >> 24) % 5) - 2;
            factor += static_cast<int>((hash2(x, y, t.seed) >> 24) % 5) - 2;
            // The cushions' shadow falls on the cloth next to them.
            const int edge = std::min({x - c.left, c.right - 1 - x, y - c.top, c.bottom - 1 - y});
            if (edge < 4) factor -= (4 - edge) * 10;
            row[x] = scaled(t.cloth, factor);
            if (woven) {
                const int d = weave(x, y);
                row[x] = makeColour(channelR(row[x]) + d, channelG(row[x]) + d, channelB(row[x]) + d);
            }
        }
    }
}

// --- markings ---

void paintSnookerMarkings(Image& img, const TableLayout& t, const Frame& f) {
    const uint32_t line = mix(White, t.cloth, 140, 256);
    const Box& c = f.cloth;
    const int length = c.right - c.left, breadth = c.bottom - c.top;
    const int midY = (c.top + c.bottom - 1) / 2;
    // Baulk line at 29 inches of a 140.5-inch bed; the D's radius is 11.5 of 70 inches.
    const int baulkX = c.left + length * 290 / 1405;
    const int dRadius = breadth * 115 / 700;
    fillRect(img, baulkX, c.top + 4, baulkX + 1, c.bottom - 4, line);
    fillRing(img, 8 * baulkX + 4, 8 * midY + 4, 8 * dRadius - 4, 8 * dRadius + 4, line, -1);
    const int spotR8 = 16 + 4 * (t.pocketRadius / 18);
    const int spotsX[6] = {baulkX, baulkX, baulkX, (c.left + c.right - 1) / 2, c.left + length * 3 / 4,
                           c.right - 1 - length * 128 / 1405};
    const int spotsY[6] = {midY, midY - dRadius, midY + dRadius, midY, midY, midY};
    for (int i = 0; i < 6; ++i) fillDisc(img, 8 * spotsX[i] + 4, 8 * spotsY[i] + 4, spotR8, line);
}

void paintPoolMarkings(Image& img, const TableLayout& t, const Frame& f) {
    const uint32_t line = mix(White, t.cloth, 80, 256);
    const uint32_t spot = mix(White, t.cloth, 150, 256);
    const Box& c = f.cloth;
    const int length = c.right - c.left;
    const int midY = (c.top + c.bottom - 1) / 2;
    const int headX = c.left + length / 4;
    const int footX = c.left + length * 3 / 4;
    fillRect(img, headX, c.top + 4, headX + 1, c.bottom - 4, line);
    const int spotR8 = 12 + 4 * (t.pocketRadius / 20);
    fillDisc(img, 8 * headX + 4, 8 * midY + 4, spotR8, spot);
    fillDisc(img, 8 * footX + 4, 8 * midY + 4, spotR8, spot);
}

void paintDiamonds(Image& img, const TableLayout& t, const Frame& f) {
    const uint32_t inlay = rgb(238, 228, 204);
    const uint32_t seat = scaled(t.rail, 150);
    const Box& c = f.cloth;
    const int length = c.right - c.left, breadth = c.bottom - c.top;
    const int along8 = 8 * t.pocketRadius / 4 + 8, across8 = 8 * t.pocketRadius / 6 + 4;
    auto diamond = [&](int cx8, int cy8, bool horizontal) {
        const int a = horizontal ? along8 : across8, b = horizontal ? across8 : along8;
        fillRhombus(img, cx8, cy8, a + 6, b + 6, seat);
        fillRhombus(img, cx8, cy8, a, b, inlay);
    };
    // Centre lines of the rails, in eighths.
    const int topY8 = 4 * (f.rail.top + 2 + f.cushionBack.top);
    const int bottomY8 = 4 * (f.cushionBack.bottom + f.rail.bottom - 2);
    const int leftX8 = 4 * (f.rail.left + 2 + f.cushionBack.left);
    const int rightX8 = 4 * (f.cushionBack.right + f.rail.right - 2);
    for (int k : {1, 2, 3, 5, 6, 7}) {
        const int x8 = 8 * c.left + 8 * length * k / 8;
        diamond(x8, topY8, true);
        diamond(x8, bottomY8, true);
    }
    for (int k : {1, 2, 3}) {
        const int y8 = 8 * c.top + 8 * breadth * k / 4;
        diamond(leftX8, y8, false);
        diamond(rightX8, y8, false);
    }
}

// --- pockets ---

void paintPockets(Image& img, const TableLayout& t) {
    const int r8 = 8 * t.pocketRadius;
    for (int i = 0; i < 6; ++i) {
        const int cx8 = 8 * t.pocketX[i] + 4, cy8 = 8 * t.pocketY[i] + 4;
        fillDisc(img, cx8, cy8, r8 + 20, PocketRim);
        fillDisc(img, cx8, cy8, r8 + 12, PocketLiner);
        fillDisc(img, cx8, cy8, r8, PocketColour);
    }
}

Image paintTable(TableKind kind, Cloth cloth) {
    if (!isTableKind(kind)) return Image();
    TableLayout t = Layouts[kind];
    const KindFacts& facts = kindFacts(kind);
    t.width = facts.width;
    t.height = facts.height;
    t.inset = facts.clothInset;
    for (int i = 0; i < 6; ++i) {
        t.pocketX[i] = facts.pocketX[i + 1];
        t.pocketY[i] = facts.pocketY[i + 1];
    }
    const Frame f = frameOf(t);
    Image img(t.width, t.height);
    paintWindowFrame(img);
    paintRail(img, t, f);
    paintCushions(img, t, f);
    paintCloth(img, t, f, cloth);
    if (t.snooker) {
        paintSnookerMarkings(img, t, f);
    } else {
        paintPoolMarkings(img, t, f);
        paintDiamonds(img, t, f);
    }
    paintPockets(img, t);
    return img;
}

}  // namespace

Image renderEmptyTable(TableKind kind) { return paintTable(kind, Cloth::Felt); }

Image renderWovenTable(TableKind kind) { return paintTable(kind, Cloth::Woven); }

std::vector<uint8_t> openClothMask(TableKind kind) {
    // A pixel any marking, pocket or cushion touches, even by one sample of
    // sixteen, is not black over a black cloth or not white over a white one.
    const Image black = paintTable(kind, Cloth::FlatBlack);
    const Image white = paintTable(kind, Cloth::FlatWhite);
    std::vector<uint8_t> mask(black.pixels.size(), 0);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = black.pixels[i] == Black && white.pixels[i] == White ? 1 : 0;
    return mask;
}

}  // namespace velmora
