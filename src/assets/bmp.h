// Reading uncompressed 24- and 32-bit BMP files, writing 24-bit ones.
//
// The reader takes files a player may put beside the program, so it trusts
// nothing: every size and offset is checked against the bytes actually there
// before a pixel is read, and a refusal comes with a message for the player
// (Chinese, UTF-8).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"

namespace velmora {

// Largest width or height the reader accepts; far above any game window.
constexpr int BmpMaxSide = 16384;

// Decodes an uncompressed BMP (BITMAPINFOHEADER or a larger info header,
// bottom-up or top-down rows) of 24 bits a pixel, or of 32 (BI_RGB, or
// BI_BITFIELDS with red, green and blue masks of 8 bits each in the usual
// places; the fourth byte, alpha or unused, is ignored). On success fills
// `out` and returns true; on refusal leaves `out` untouched, sets `error` and
// returns false.
bool decodeBmp(const uint8_t* data, size_t size, Image& out, std::string& error);
// The same reader, under the name older callers know.
inline bool decodeBmp24(const uint8_t* data, size_t size, Image& out, std::string& error) {
    return decodeBmp(data, size, out, error);
}

// A bottom-up 24-bit BMP with a BITMAPINFOHEADER, rows padded to 4 bytes.
std::vector<uint8_t> encodeBmp24(const Image& image);

}  // namespace velmora
