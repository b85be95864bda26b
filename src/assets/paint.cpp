// Integer painter: solid rectangles and anti-aliased shapes by sample counting.
#include "assets/paint.h"

#include <algorithm>

namespace velmora::paint {

namespace {

constexpr int SampleOffsets[4] = {1, 3, 5, 7};

// Paints `colour` over the pixels of the box [x0, x1) x [y0, y1) (whole pixels)
// weighted by how many of the 16 sample points `inside` accepts.
template <class Inside>
void cover(Image& img, int x0, int y0, int x1, int y1, uint32_t colour, Inside inside) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, img.width);
    y1 = std::min(y1, img.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int count = 0;
            for (int sy : SampleOffsets)
                for (int sx : SampleOffsets)
                    if (inside(8 * x + sx, 8 * y + sy)) ++count;
            if (count) blendPixel(img, x, y, colour, count);
        }
    }
}

int64_t square(int64_t v) { return v * v; }

// Whole-pixel box around a circle of radius r8 eighths.
int lowPixel(int c8, int r8) { return (c8 - r8) / 8 - 1; }
int highPixel(int c8, int r8) { return (c8 + r8) / 8 + 2; }

}  // namespace

void fillRect(Image& img, int x0, int y0, int x1, int y1, uint32_t colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, img.width);
    y1 = std::min(y1, img.height);
    colour &= 0x00FFFFFFu;
    for (int y = y0; y < y1; ++y) std::fill(img.row(y) + x0, img.row(y) + std::max(x0, x1), colour);
}

void blendPixel(Image& img, int x, int y, uint32_t colour, int coverage16) {
    if (!img.contains(x, y) || coverage16 <= 0) return;
    uint32_t& p = img.row(y)[x];
    p = coverage16 >= 16 ? (colour & 0x00FFFFFFu) : mix(colour, p, coverage16, 16);
}

void fillDisc(Image& img, int cx8, int cy8, int r8, uint32_t colour) {
    const int64_t r2 = square(r8);
    cover(img, lowPixel(cx8, r8), lowPixel(cy8, r8), highPixel(cx8, r8), highPixel(cy8, r8), colour,
          [&](int sx, int sy) { return square(sx - cx8) + square(sy - cy8) <= r2; });
}

void fillRing(Image& img, int cx8, int cy8, int rIn8, int rOut8, uint32_t colour, int half) {
    const int64_t in2 = square(rIn8), out2 = square(rOut8);
    cover(img, lowPixel(cx8, rOut8), lowPixel(cy8, rOut8), highPixel(cx8, rOut8), highPixel(cy8, rOut8),
          colour, [&](int sx, int sy) {
              if (half < 0 && sx > cx8) return false;
              if (half > 0 && sx < cx8) return false;
              const int64_t d2 = square(sx - cx8) + square(sy - cy8);
              return d2 > in2 && d2 <= out2;
          });
}

void fillSegment(Image& img, int x1_8, int y1_8, int x2_8, int y2_8, int hw8, uint32_t colour) {
    const int64_t dx = x2_8 - x1_8, dy = y2_8 - y1_8;
    const int64_t len2 = dx * dx + dy * dy;
    const int64_t hw2 = square(hw8);
    cover(img, std::min(x1_8, x2_8) / 8 - hw8 / 8 - 2, std::min(y1_8, y2_8) / 8 - hw8 / 8 - 2,
          std::max(x1_8, x2_8) / 8 + hw8 / 8 + 3, std::max(y1_8, y2_8) / 8 + hw8 / 8 + 3, colour,
          [&](int sx, int sy) {
              const int64_t px = sx - x1_8, py = sy - y1_8;
              const int64_t t = px * dx + py * dy;
              if (len2 == 0 || t <= 0) return px * px + py * py <= hw2;
              if (t >= len2) return square(sx - x2_8) + square(sy - y2_8) <= hw2;
              const int64_t cross = px * dy - py * dx;
              return cross * cross <= hw2 * len2;
          });
}

void fillRhombus(Image& img, int cx8, int cy8, int a8, int b8, uint32_t colour) {
    const int64_t ab = static_cast<int64_t>(a8) * b8;
    cover(img, lowPixel(cx8, a8), lowPixel(cy8, b8), highPixel(cx8, a8), highPixel(cy8, b8), colour,
          [&](int sx, int sy) {
              const int64_t ax = sx > cx8 ? sx - cx8 : cx8 - sx;
              const int64_t ay = sy > cy8 ? sy - cy8 : cy8 - sy;
              return ax * b8 + ay * a8 <= ab;
          });
}

namespace {

bool insideRoundRect(int sx, int sy, int x, int y, int w, int h, int r) {
    if (w <= 0 || h <= 0) return false;
    if (sx < 8 * x || sy < 8 * y || sx >= 8 * (x + w) || sy >= 8 * (y + h)) return false;
    if (r <= 0) return true;
    const int cx = std::clamp(sx, 8 * (x + r), 8 * (x + w - r));
    const int cy = std::clamp(sy, 8 * (y + r), 8 * (y + h - r));
    return square(sx - cx) + square(sy - cy) <= square(int64_t{8} * r);
}

}  // namespace

void fillRoundRect(Image& img, int x, int y, int w, int h, int r, uint32_t colour) {
    r = std::min({r, w / 2, h / 2});
    cover(img, x, y, x + w, y + h, colour,
          [&](int sx, int sy) { return insideRoundRect(sx, sy, x, y, w, h, r); });
}

void strokeRoundRect(Image& img, int x, int y, int w, int h, int r, uint32_t colour) {
    r = std::min({r, w / 2, h / 2});
    cover(img, x, y, x + w, y + h, colour, [&](int sx, int sy) {
        return insideRoundRect(sx, sy, x, y, w, h, r) &&
               !insideRoundRect(sx, sy, x + 1, y + 1, w - 2, h - 2, std::max(r - 1, 0));
    });
}

}  // namespace velmora::paint
