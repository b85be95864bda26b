// The main panel's skin, the icon, the hand cursor, and their committed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "assets/cursor.h"
#include "assets/icon.h"
#include "assets/skin.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

int luminance(int32_t c) { return ((c & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + ((c >> 16) & 0xFF)) / 10; }

bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool inside(const Box& inner, const Box& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Brightest and darkest luminance in a rectangle.
std::pair<int, int> lumaRange(const Image& img, const Box& r) {
    int lo = 255, hi = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            lo = std::min(lo, luminance(img.pixelAt(x, y)));
            hi = std::max(hi, luminance(img.pixelAt(x, y)));
        }
    return {lo, hi};
}

// --- skin ---

TEST(Skin, PlacesNothingOnTopOfAnotherArea) {
    const Box panel = Box::at(0, 0, SkinWidth, SkinHeight);
    const struct {
        const char* name;
        Box r;
    } areas[] = {
        {"minimise", SkinMinimiseButton}, {"close", SkinCloseButton},   {"settings", SkinSettingsButton},
        {"logo", SkinLogo},               {"title", SkinTitleText},     {"status", SkinStatusField},
        {"emblem", SkinEmblem},           {"hint 1", SkinHintBoxes[0]}, {"hint 2", SkinHintBoxes[1]},
    };
    for (const auto& a : areas) {
        EXPECT_TRUE(inside(a.r, panel)) << a.name;
        for (const auto& b : areas) {
            if (&a == &b) continue;
            EXPECT_FALSE(overlap(a.r, b.r)) << a.name << " overlaps " << b.name;
        }
    }
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(inside(SkinHintTexts[i], SkinHintBoxes[i])) << "hint " << i;
    EXPECT_TRUE(inside(SkinSettingsText, SkinSettingsButton));
    // The status line starts at (108, 60), one text line high.
    EXPECT_TRUE(inside(Box::at(108, 60, 200, 14), SkinStatusField));
}

TEST(Skin, TextAreasAreCalmAndDarkSoLightTextReads) {
    const Image skin = renderSkin();
    ASSERT_EQ(skin.width, SkinWidth);
    ASSERT_EQ(skin.height, SkinHeight);
    const struct {
        const char* name;
        Box r;
    } areas[] = {
        {"status line", Box::at(104, 56, 280, 20)},
        {"hint 1 text", SkinHintTexts[0]},
        {"hint 2 text", SkinHintTexts[1]},
        {"title text", SkinTitleText},
        {"settings text", Box::at(SkinSettingsText.left + 2, SkinSettingsText.top + 3, SkinSettingsText.width() - 6, 9)},
    };
    for (const auto& a : areas) {
        const auto [lo, hi] = lumaRange(skin, a.r);
        EXPECT_LE(hi, 100) << a.name << " is too bright for light text";
        EXPECT_LE(hi - lo, 24) << a.name << " is busy";
        EXPECT_GE(luminance(SkinStatusTextColour) - hi, 100) << a.name;
    }
}

TEST(Skin, PaintsAButtonWithItsGlyphUnderEachHotspot) {
    const Image skin = renderSkin();
    const struct {
        const char* name;
        Box button;
        Box glyph;  // where the glyph is drawn
    } buttons[] = {
        {"minimise", SkinMinimiseButton, Box::at(SkinMinimiseButton.left + 8, SkinMinimiseButton.top + 4, 13, 6)},
        {"close", SkinCloseButton, Box::at(SkinCloseButton.left + 9, SkinCloseButton.top + 2, 11, 9)},
        {"settings", SkinSettingsButton, Box::at(SkinSettingsButton.left + 2, SkinSettingsButton.top + 2, 14, 11)},
    };
    for (const auto& b : buttons) {
        const Box& r = b.button;
        // The face differs from the panel just outside the button.
        const int32_t face = skin.pixelAt(r.left + 3, r.top + r.height() - 3);
        const int32_t outside = skin.pixelAt(r.left + r.width() / 2, r.top + r.height() + 2);
        EXPECT_NE(face, outside) << b.name;
        EXPECT_GE(std::abs(luminance(face) - luminance(outside)), 15) << b.name;
        // A light glyph stands out from the face.
        EXPECT_GE(lumaRange(skin, b.glyph).second, 180) << b.name;
    }
}

TEST(Skin, IsTheSameOnEveryRender) { EXPECT_TRUE(renderSkin().pixels == renderSkin().pixels); }

// --- icon ---

uint32_t alphaAt(const RgbaImage& img, int x, int y) { return img.pixels[static_cast<size_t>(y) * img.width + x] >> 24; }

TEST(Icon, IsACueBallInAReticleOnATransparentGround) {
    for (int size : IconSizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        const RgbaImage icon = renderIcon(size);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        ASSERT_EQ(icon.pixels.size(), static_cast<size_t>(size) * size);
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(alphaAt(icon, x, y), 0u) << "corner " << x << "," << y;
        // The ball: opaque and light, a little off the centre (the centre may carry a spot).
        const uint32_t ball = icon.pixels[static_cast<size_t>(size / 2 - size / 8) * size + size / 2 - size / 8];
        EXPECT_EQ(ball >> 24, 255u);
        EXPECT_GE(luminance(static_cast<int32_t>(ball & 0xFFFFFF)), 180);
        // Red reticle marks on the axes near the edge.
        bool red = false;
        for (int x = 0; x < size / 6; ++x) {
            const uint32_t p = icon.pixels[static_cast<size_t>(size / 2) * size + x];
            if ((p >> 24) > 128 && (p & 0xFF) > 180 && ((p >> 8) & 0xFF) < 100) red = true;
        }
        EXPECT_TRUE(red);
        // Smooth edges: some pixels are partly transparent.
        const size_t partial = std::count_if(icon.pixels.begin(), icon.pixels.end(), [](uint32_t p) {
            return (p >> 24) > 0 && (p >> 24) < 255;
        });
        EXPECT_GT(partial, static_cast<size_t>(size));
    }
    EXPECT_TRUE(renderIcon(IconMinSize - 1).pixels.empty());
    EXPECT_TRUE(renderIcon(IconMaxSize + 1).pixels.empty());
}

// --- ICO and CUR files, read back by a small independent reader ---

uint16_t rd16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
uint32_t rd32(const Bytes& b, size_t at) { return rd16(b, at) | (static_cast<uint32_t>(rd16(b, at + 2)) << 16); }
bool maskBit(const Bytes& b, size_t rowStart, int x) { return (b.at(rowStart + x / 8) >> (7 - x % 8)) & 1; }

TEST(IconFile, HoldsEachSizeWithItsPixelsAndMask) {
    std::vector<RgbaImage> icons;
    for (int size : IconSizes) icons.push_back(renderIcon(size));
    const Bytes ico = encodeIco(icons);
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(rd16(ico, 0), 0);
    EXPECT_EQ(rd16(ico, 2), 1);  // icon
    ASSERT_EQ(rd16(ico, 4), 3);
    size_t expectedOffset = 6 + 16 * 3;
    for (int i = 0; i < 3; ++i) {
        const RgbaImage& icon = icons[i];
        const int w = icon.width;
        SCOPED_TRACE("size " + std::to_string(w));
        const size_t entry = 6 + 16 * i;
        EXPECT_EQ(ico[entry], w);
        EXPECT_EQ(ico[entry + 1], w);
        EXPECT_EQ(rd16(ico, entry + 4), 1);
        EXPECT_EQ(rd16(ico, entry + 6), 32);
        const uint32_t bytes = rd32(ico, entry + 8), at = rd32(ico, entry + 12);
        EXPECT_EQ(at, expectedOffset);
        expectedOffset += bytes;
        ASSERT_LE(static_cast<size_t>(at) + bytes, ico.size());
        EXPECT_EQ(rd32(ico, at), 40u);
        EXPECT_EQ(rd32(ico, at + 4), static_cast<uint32_t>(w));
        EXPECT_EQ(rd32(ico, at + 8), static_cast<uint32_t>(2 * w));
        EXPECT_EQ(rd16(ico, at + 14), 32);
        const size_t pixels = at + 40, mask = pixels + static_cast<size_t>(w) * w * 4;
        const size_t maskStride = (w + 31) / 32 * 4;
        EXPECT_EQ(bytes, 40 + static_cast<size_t>(w) * w * 4 + maskStride * w);
        for (int y = 0; y < w; ++y) {
            const int fileRow = w - 1 - y;  // stored bottom row first
            for (int x = 0; x < w; ++x) {
                const uint32_t p = icon.pixels[static_cast<size_t>(y) * w + x];
                const size_t q = pixels + (static_cast<size_t>(fileRow) * w + x) * 4;
                ASSERT_EQ(ico[q], (p >> 16) & 0xFF) << x << "," << y;  // blue
                ASSERT_EQ(ico[q + 1], (p >> 8) & 0xFF);                 // green
                ASSERT_EQ(ico[q + 2], p & 0xFF);                        // red
                ASSERT_EQ(ico[q + 3], p >> 24);                         // alpha
                ASSERT_EQ(maskBit(ico, mask + fileRow * maskStride, x), (p >> 24) == 0) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(expectedOffset, ico.size());
}

TEST(IconFile, LeavesOutPicturesItCannotHold) {
    RgbaImage notSquare;
    notSquare.width = 4;
    notSquare.height = 3;
    notSquare.pixels.assign(12, 0xFF000000u);
    const Bytes ico = encodeIco({notSquare, renderIcon(16), RgbaImage{}});
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(rd16(ico, 4), 1);
    EXPECT_EQ(ico[6], 16);
}

TEST(HandCursor, PointsWithTheFingertipAndHasAClosedOutline) {
    const MonoCursor c = renderHandCursor();
    ASSERT_EQ(c.width, 32);
    ASSERT_EQ(c.height, 32);
    ASSERT_EQ(c.cells.size(), 32u * 32u);
    auto at = [&](int x, int y) -> uint8_t {
        if (x < 0 || y < 0 || x >= 32 || y >= 32) return MonoCursor::Transparent;
        return c.cells[y * 32 + x];
    };
    // The hotspot is a black tip pixel on the hand's topmost row.
    EXPECT_EQ(at(c.hotspotX, c.hotspotY), MonoCursor::Black);
    int topRow = 32;
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; ++x)
            if (at(x, y) != MonoCursor::Transparent) topRow = y;
    EXPECT_EQ(c.hotspotY, topRow);
    // The white fill never touches transparency: the outline is closed, so
    // the hand reads on a white background too.
    int white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (at(x, y) != MonoCursor::White) continue;
            ++white;
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                EXPECT_NE(at(x + dx, y + dy), MonoCursor::Transparent) << "white at " << x << "," << y;
        }
    EXPECT_GT(white, 100);
}

TEST(CursorFile, HoldsTheHandAndItsHotspot) {
    const MonoCursor c = renderHandCursor();
    const Bytes cur = encodeCur(c);
    ASSERT_GE(cur.size(), 22u);
    EXPECT_EQ(rd16(cur, 2), 2);  // cursor
    EXPECT_EQ(rd16(cur, 4), 1);
    EXPECT_EQ(cur[6], 32);
    EXPECT_EQ(cur[7], 32);
    EXPECT_EQ(rd16(cur, 10), c.hotspotX);
    EXPECT_EQ(rd16(cur, 12), c.hotspotY);
    const uint32_t bytes = rd32(cur, 14), at = rd32(cur, 18);
    ASSERT_EQ(static_cast<size_t>(at) + bytes, cur.size());
    EXPECT_EQ(rd32(cur, at + 8), 64u);   // XOR and AND rows
    EXPECT_EQ(rd16(cur, at + 14), 1);    // 1 bit per pixel
    EXPECT_EQ(rd32(cur, at + 40), 0u);   // palette: black
    EXPECT_EQ(rd32(cur, at + 44), 0xFFFFFFu);  // white
    const size_t xorMask = at + 48, andMask = xorMask + 32 * 4;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const size_t row = static_cast<size_t>(31 - y) * 4;
            const bool andBit = maskBit(cur, andMask + row, x), xorBit = maskBit(cur, xorMask + row, x);
            const uint8_t cell = andBit ? (xorBit ? 255 : MonoCursor::Transparent)
                                        : (xorBit ? MonoCursor::White : MonoCursor::Black);
            ASSERT_EQ(cell, c.cells[y * 32 + x]) << x << "," << y;
        }
}

TEST(CursorFile, RefusesACursorWhoseCellsDoNotMatchItsSize) {
    MonoCursor c = renderHandCursor();
    c.cells.pop_back();
    EXPECT_TRUE(encodeCur(c).empty());
    c = renderHandCursor();
    c.width = 0;
    EXPECT_TRUE(encodeCur(c).empty());
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(CommittedAssets, MatchWhatThePaintersMakeNow) {
    // Regenerate with: gen_assets assets
    std::vector<RgbaImage> icons;
    for (int size : IconSizes) icons.push_back(renderIcon(size));
    const Bytes ico = readFile(std::string(VELMORA_ASSETS_DIR) + "/velmora.ico");
    const Bytes cur = readFile(std::string(VELMORA_ASSETS_DIR) + "/hand.cur");
    ASSERT_FALSE(ico.empty()) << "assets/velmora.ico is missing";
    ASSERT_FALSE(cur.empty()) << "assets/hand.cur is missing";
    EXPECT_TRUE(ico == encodeIco(icons)) << "assets/velmora.ico is out of date: run gen_assets assets";
    EXPECT_TRUE(cur == encodeCur(renderHandCursor())) << "assets/hand.cur is out of date: run gen_assets assets";
}

}  // namespace
}  // namespace velmora
