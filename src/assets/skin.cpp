// Paints the main panel: a dark gradient with a header and a footer, a thin
// frame, the emblem, the status field, the hint boxes and the three buttons.
#include "assets/skin.h"

#include "assets/icon.h"
#include "assets/paint.h"

namespace velmora {

namespace {

using namespace paint;

constexpr int HeaderBottom = 22;  // header band rows [0, 22), then its edge
constexpr int FooterTop = 218;

void verticalGradient(Image& img, int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom) {
    const int span = y1 - y0 - 1 > 0 ? y1 - y0 - 1 : 1;
    for (int y = y0; y < y1; ++y) fillRect(img, x0, y, x1, y + 1, mix(bottom, top, y - y0, span));
}

// Straight-alpha picture over the panel at (left, top).
void compose(Image& img, const RgbaImage& pic, int left, int top) {
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            const uint32_t p = pic.pixels[static_cast<size_t>(y) * pic.width + x];
            if (!img.contains(left + x, top + y) || (p >> 24) == 0) continue;
            uint32_t& under = img.row(top + y)[left + x];
            under = mix(p & 0x00FFFFFFu, under, static_cast<int>(p >> 24), 255);
        }
    }
}

void button(Image& img, const Box& r, uint32_t face, uint32_t edge) {
    fillRoundRect(img, r.left, r.top, r.width(), r.height(), 3, face);
    fillRect(img, r.left + 3, r.top + 1, r.left + r.width() - 3, r.top + 2, mix(White, face, 40, 256));  // lit top
    strokeRoundRect(img, r.left, r.top, r.width(), r.height(), 3, edge);
}

// A gear of eight teeth: a disc, four bars through its centre, and a hole.
void gear(Image& img, int cx8, int cy8, uint32_t colour, uint32_t hole) {
    const int body = 30, tooth = 44, half = 7;
    fillDisc(img, cx8, cy8, body, colour);
    fillSegment(img, cx8 - tooth + half, cy8, cx8 + tooth - half, cy8, half, colour);
    fillSegment(img, cx8, cy8 - tooth + half, cx8, cy8 + tooth - half, half, colour);
    const int d = (tooth - half) * 7 / 10;  // the diagonal bars, same length
    fillSegment(img, cx8 - d, cy8 - d, cx8 + d, cy8 + d, half, colour);
    fillSegment(img, cx8 - d, cy8 + d, cx8 + d, cy8 - d, half, colour);
    fillDisc(img, cx8, cy8, 12, hole);
}

void hintBox(Image& img, const Box& box, bool warning) {
    fillRoundRect(img, box.left, box.top, box.width(), box.height(), 8, rgb(30, 36, 47));
    strokeRoundRect(img, box.left, box.top, box.width(), box.height(), 8, rgb(62, 74, 94));
    // A badge at the left: an amber "!" for the shadow option, a green tick for the cloth.
    const int cx8 = 8 * (box.left + 17) + 4, cy8 = 8 * (box.top + box.height() / 2);
    if (warning) {
        fillDisc(img, cx8, cy8, 80, rgb(232, 170, 52));
        const uint32_t mark = rgb(44, 32, 12);
        fillSegment(img, cx8, cy8 - 44, cx8, cy8 + 10, 10, mark);
        fillDisc(img, cx8, cy8 + 36, 11, mark);
    } else {
        fillDisc(img, cx8, cy8, 80, rgb(46, 158, 86));
        const uint32_t mark = rgb(246, 250, 246);
        fillSegment(img, cx8 - 38, cy8 + 2, cx8 - 10, cy8 + 30, 10, mark);
        fillSegment(img, cx8 - 10, cy8 + 30, cx8 + 40, cy8 - 28, 10, mark);
    }
}

}  // namespace

Image renderSkin() {
    Image img(SkinWidth, SkinHeight);
    const uint32_t edgeDark = rgb(12, 14, 19);
    const uint32_t edgeLight = rgb(60, 71, 90);

    // Body, header and footer bands.
    verticalGradient(img, 0, 0, SkinWidth, SkinHeight, rgb(34, 40, 52), rgb(19, 23, 30));
    verticalGradient(img, 0, 0, SkinWidth, HeaderBottom, rgb(52, 61, 78), rgb(38, 45, 58));
    fillRect(img, 0, HeaderBottom, SkinWidth, HeaderBottom + 1, edgeDark);
    fillRect(img, 0, HeaderBottom + 1, SkinWidth, HeaderBottom + 2, rgb(44, 52, 66));
    verticalGradient(img, 0, FooterTop, SkinWidth, SkinHeight, rgb(26, 31, 40), rgb(22, 26, 34));
    fillRect(img, 0, FooterTop, SkinWidth, FooterTop + 1, edgeDark);
    fillRect(img, 0, FooterTop + 1, SkinWidth, FooterTop + 2, rgb(40, 47, 60));

    // Frame: a dark outer line and a light inner line at the top and left.
    fillRect(img, 0, 0, SkinWidth, 1, edgeDark);
    fillRect(img, 0, SkinHeight - 1, SkinWidth, SkinHeight, edgeDark);
    fillRect(img, 0, 0, 1, SkinHeight, edgeDark);
    fillRect(img, SkinWidth - 1, 0, SkinWidth, SkinHeight, edgeDark);
    fillRect(img, 1, 1, SkinWidth - 1, 2, edgeLight);
    fillRect(img, 1, 1, 2, SkinHeight - 1, mix(edgeLight, rgb(30, 36, 46), 1, 2));

    // Emblems: the small one in the header, the large one on a round plate.
    compose(img, renderIcon(SkinLogo.width()), SkinLogo.left, SkinLogo.top);
    const int plateX8 = 8 * (SkinEmblem.left + SkinEmblem.width() / 2), plateY8 = 8 * (SkinEmblem.top + SkinEmblem.height() / 2);
    fillDisc(img, plateX8, plateY8, 8 * 37, rgb(44, 53, 68));
    fillDisc(img, plateX8, plateY8, 8 * 36, rgb(24, 29, 38));
    compose(img, renderIcon(SkinEmblem.width()), SkinEmblem.left, SkinEmblem.top);

    // The status field: flat and dark, so the light status text reads well.
    const Box& s = SkinStatusField;
    fillRoundRect(img, s.left, s.top, s.width(), s.height(), 6, rgb(13, 16, 22));
    strokeRoundRect(img, s.left, s.top, s.width(), s.height(), 6, rgb(58, 69, 88));

    hintBox(img, SkinHintBoxes[0], true);
    hintBox(img, SkinHintBoxes[1], false);

    // Minimise and close buttons with their glyphs.
    const Box& m = SkinMinimiseButton;
    button(img, m, rgb(60, 71, 90), rgb(98, 113, 138));
    fillRect(img, m.left + 10, m.top + 6, m.left + m.width() - 10, m.top + 8, rgb(232, 236, 242));
    const Box& c = SkinCloseButton;
    button(img, c, rgb(178, 54, 54), rgb(222, 110, 106));
    const int cx8 = 8 * (c.left + c.width() / 2) + 4, cy8 = 8 * (c.top + c.height() / 2) + 4, arm = 26;
    fillSegment(img, cx8 - arm, cy8 - arm, cx8 + arm, cy8 + arm, 7, rgb(250, 244, 244));
    fillSegment(img, cx8 - arm, cy8 + arm, cx8 + arm, cy8 - arm, 7, rgb(250, 244, 244));

    // Settings button: a gear at the left, room for its text at the right.
    const Box& b = SkinSettingsButton;
    button(img, b, rgb(52, 62, 80), rgb(90, 105, 130));
    gear(img, 8 * (b.left + 9) + 4, 8 * (b.top + b.height() / 2) + 4, rgb(214, 222, 234), rgb(52, 62, 80));
    return img;
}

}  // namespace velmora
