// stb_image's implementation (Debian libstb-dev), built for the PNG reader
// (png.cpp) alone: its PNG decoder only, from memory only, and pictures
// wider or taller than the PNG reader's limit refused by stb too, as a second
// guard behind the reader's own header check. Third-party code: compiled
// with its folder as a system folder, and not linted (tools/tidy.sh).
#include "assets/png.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 4096
#include <stb_image.h>

static_assert(STBI_MAX_DIMENSIONS == velmora::PngMaxSide, "stb's limit and the PNG reader's are one");
