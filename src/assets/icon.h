// The program's icon (a cue ball inside a red target reticle) and its ICO file.
#pragma once
#include <cstdint>
#include <vector>

namespace velmora {

// A picture with an alpha channel. Pixel layout: 0xAABBGGRR (red in the lowest
// byte, as in Image, and alpha in the highest), straight alpha (not
// premultiplied; 0 is fully transparent, 255 opaque), row-major, top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

constexpr int IconMinSize = 16;
constexpr int IconMaxSize = 256;
// The sizes the icon file carries, largest first.
constexpr int IconSizes[3] = {48, 32, 16};

// The icon at size x size pixels, anti-aliased, on a transparent background.
// Sizes outside [IconMinSize, IconMaxSize] give an empty picture.
RgbaImage renderIcon(int size);

// An ICO file: one 32-bit BMP-in-ICO entry per picture (square, 1..256 pixels),
// each with its AND mask (set where alpha is 0). Pictures that are not square
// or out of range are left out.
std::vector<uint8_t> encodeIco(const std::vector<RgbaImage>& images);

}  // namespace velmora
