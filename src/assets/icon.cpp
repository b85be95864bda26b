// Icon painter and ICO writer. Integer arithmetic only, so the committed icon
// file is reproduced exactly by any build.
#include "assets/icon.h"

#include <algorithm>

#include "assets/paint.h"

namespace velmora {

namespace {

using paint::makeColour;

// Sample positions are in 1/256 of a pixel; a pixel has 4 x 4 samples.
constexpr int Unit = 256;
constexpr int SampleOffsets[4] = {32, 96, 160, 224};

int64_t sq(int64_t v) { return v * v; }

struct IconShape {
    int64_t centre;            // both axes
    int64_t ringMid, ringHalf; // reticle ring
    int64_t tickIn, tickOut, tickHalf;
    int64_t ball, outline;     // cue ball radius and its dark outline width
    int64_t dot;               // red spot on the ball; 0 for none
};

// Proportions of the 48-pixel design, with strokes kept at least about a pixel
// wide so the small sizes stay crisp.
IconShape shapeFor(int size) {
    const int64_t s = static_cast<int64_t>(size) * Unit;  // size in sample units
    IconShape k;
    k.centre = s / 2;
    k.ringHalf = std::max<int64_t>(s * 32 / 1000, Unit * 5 / 8);
    k.ringMid = s / 2 - k.ringHalf - s * 45 / 1000;
    k.tickHalf = std::max<int64_t>(k.ringHalf, Unit);  // two whole pixels wide when small: crisp
    k.tickIn = s * 300 / 1000;
    k.tickOut = s / 2 - Unit / 4;
    k.ball = s * 270 / 1000;
    k.outline = std::max<int64_t>(s * 22 / 1000, Unit * 3 / 4);
    k.dot = size >= 32 ? s * 45 / 1000 : 0;
    return k;
}

constexpr uint32_t Reticle = makeColour(226, 52, 46);
constexpr uint32_t BallEdge = makeColour(52, 56, 64);
constexpr uint32_t Spot = makeColour(210, 40, 40);

// The colour at one sample point, or false where the icon is transparent.
bool sampleAt(const IconShape& k, int64_t x, int64_t y, uint32_t& colour) {
    const int64_t dx = x - k.centre, dy = y - k.centre;
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 <= sq(k.ball)) {
        if (k.dot > 0 && d2 <= sq(k.dot)) {
            colour = Spot;
            return true;
        }
        if (d2 > sq(k.ball - k.outline)) {
            colour = BallEdge;
            return true;
        }
        // A white sphere lit from the upper left.
        const int64_t hx = -k.ball * 35 / 100, hy = -k.ball * 40 / 100;
        const int64_t far2 = sq(k.ball * 15 / 10);
        const int64_t t = std::min<int64_t>(256, (sq(dx - hx) + sq(dy - hy)) * 256 / far2);
        const int level = 255 - static_cast<int>(t * 105 / 256);
        colour = makeColour(level, level, level + 10);
        return true;
    }
    if (d2 > sq(k.ringMid - k.ringHalf) && d2 <= sq(k.ringMid + k.ringHalf)) {
        colour = Reticle;
        return true;
    }
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const bool tickX = ay <= k.tickHalf && ax >= k.tickIn && ax <= k.tickOut;
    const bool tickY = ax <= k.tickHalf && ay >= k.tickIn && ay <= k.tickOut;
    if (tickX || tickY) {
        colour = Reticle;
        return true;
    }
    return false;
}

void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

bool encodable(const RgbaImage& img) {
    return img.width == img.height && img.width >= 1 && img.width <= 256 &&
           img.pixels.size() == static_cast<size_t>(img.width) * img.height;
}

}  // namespace

RgbaImage renderIcon(int size) {
    RgbaImage out;
    if (size < IconMinSize || size > IconMaxSize) return out;
    out.width = out.height = size;
    out.pixels.assign(static_cast<size_t>(size) * size, 0);
    const IconShape k = shapeFor(size);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int count = 0, r = 0, g = 0, b = 0;
            for (int oy : SampleOffsets) {
                for (int ox : SampleOffsets) {
                    uint32_t c;
                    if (!sampleAt(k, static_cast<int64_t>(px) * Unit + ox, static_cast<int64_t>(py) * Unit + oy, c))
                        continue;
                    ++count;
                    r += paint::channelR(c);
                    g += paint::channelG(c);
                    b += paint::channelB(c);
                }
            }
            if (count == 0) continue;
            const uint32_t alpha = static_cast<uint32_t>((count * 255 + 8) / 16);
            const uint32_t rgb = makeColour((r + count / 2) / count, (g + count / 2) / count, (b + count / 2) / count);
            out.pixels[static_cast<size_t>(py) * size + px] = rgb | (alpha << 24);
        }
    }
    return out;
}

std::vector<uint8_t> encodeIco(const std::vector<RgbaImage>& images) {
    std::vector<const RgbaImage*> kept;
    for (const RgbaImage& img : images)
        if (encodable(img)) kept.push_back(&img);

    auto andStride = [](int w) { return static_cast<uint32_t>((w + 31) / 32 * 4); };
    auto bytesOf = [&](const RgbaImage& img) {
        const uint32_t w = static_cast<uint32_t>(img.width);
        return 40 + w * w * 4 + andStride(img.width) * w;
    };

    std::vector<uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // 1 = icon
    put16(out, static_cast<uint16_t>(kept.size()));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * kept.size());
    for (const RgbaImage* img : kept) {
        out.push_back(static_cast<uint8_t>(img->width == 256 ? 0 : img->width));
        out.push_back(static_cast<uint8_t>(img->height == 256 ? 0 : img->height));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(out, 1);   // planes
        put16(out, 32);  // bits per pixel
        put32(out, bytesOf(*img));
        put32(out, offset);
        offset += bytesOf(*img);
    }
    for (const RgbaImage* img : kept) {
        const int w = img->width;
        put32(out, 40);
        put32(out, static_cast<uint32_t>(w));
        put32(out, static_cast<uint32_t>(2 * w));  // colour rows and mask rows
        put16(out, 1);
        put16(out, 32);
        put32(out, 0);  // uncompressed
        put32(out, bytesOf(*img) - 40);
        put32(out, 0);
        put32(out, 0);
        put32(out, 0);
        put32(out, 0);
        for (int y = w - 1; y >= 0; --y) {  // bottom row first
            for (int x = 0; x < w; ++x) {
                const uint32_t p = img->pixels[static_cast<size_t>(y) * w + x];
                out.push_back(static_cast<uint8_t>(p >> 16));  // blue
                out.push_back(static_cast<uint8_t>(p >> 8));   // green
                out.push_back(static_cast<uint8_t>(p));        // red
                out.push_back(static_cast<uint8_t>(p >> 24));  // alpha
            }
        }
        const uint32_t stride = andStride(w);
        for (int y = w - 1; y >= 0; --y) {
            std::vector<uint8_t> row(stride, 0);
            for (int x = 0; x < w; ++x)
                if ((img->pixels[static_cast<size_t>(y) * w + x] >> 24) == 0)
                    row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

}  // namespace velmora
