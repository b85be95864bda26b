// Reading PNG files, the format the common screenshot tools save.
//
// The decoding itself is stb_image's (the single-header decoder Debian ships
// as libstb-dev), built for PNG only. As with BMP the file is a player's and
// trusted in nothing: its stated size is checked before any pixel memory is
// taken, and a refusal comes with a message for the player (Chinese, UTF-8).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image.h"

namespace velmora {

// Largest width or height the PNG reader decodes. A PNG's pixels are
// compressed, so a small file may claim a huge picture: the sides are
// refused from the header, before decoding, far above any game window.
constexpr int PngMaxSide = 4096;

// Whether the bytes begin with the PNG signature.
bool looksLikePng(const uint8_t* data, size_t size);

// Decodes a PNG of any colour type and bit depth into 8-bit RGB: grey is
// spread to the three channels, a palette looked up, 16-bit samples cut to
// their high byte, interlacing undone, alpha and transparency ignored; an
// index past the end of the palette gives black. On
// success fills `out` and returns true; on refusal leaves `out` untouched,
// sets `error` and returns false.
bool decodePng(const uint8_t* data, size_t size, Image& out, std::string& error);

}  // namespace velmora
