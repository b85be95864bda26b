// A 32-bit picture in memory: colours 0x00BBGGRR, row-major, top row first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

// What a read outside the picture gives; no colour equals it.
constexpr int32_t PixelOutside = -1;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(int w, int h, uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    int32_t pixelAt(int x, int y) const {
        if (!contains(x, y)) return PixelOutside;
        return static_cast<int32_t>(pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFFu);
    }

    void set(int x, int y, uint32_t colour) {
        if (contains(x, y)) pixels[static_cast<size_t>(y) * width + x] = colour & 0x00FFFFFFu;
    }

    uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

// 0x00BBGGRR from red, green, blue.
constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// A colour 0x00BBGGRR to the desktop's 0x00RRGGBB (a DIB section's, a screen
// copy's) and back: red and blue change places, the fourth byte is dropped.
constexpr uint32_t swapRedBlue(uint32_t c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }

}  // namespace velmora
