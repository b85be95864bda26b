// Fuzzes the BMP reader with arbitrary files, as a player may put any file
// where a table picture belongs.
//
// Checked for every input:
// - no read outside the buffer (the reader gets an exact-size copy, so
//   AddressSanitizer sees the first byte past the end);
// - a refusal leaves the picture untouched and says why;
// - an accepted picture has a size within the limits, one pixel per position,
//   colours without a high byte, and its pixels are the file's bytes: writing it
//   again and reading that back gives the same picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/bmp.h"

#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "fuzz_bmp: check failed at line %d: %s\n", __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace {

using velmora::Image;

bool samePicture(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);

    // A picture that no decode produces (a 3 x 2 sentinel), to see whether a refusal touched it.
    Image out(3, 2, 0x00ABCDEF);
    const Image sentinel = out;
    std::string error = "unset";

    const bool ok = velmora::decodeBmp24(file.empty() ? nullptr : file.data(), file.size(), out, error);
    if (!ok) {
        FUZZ_CHECK(samePicture(out, sentinel));
        FUZZ_CHECK(!error.empty() && error != "unset");
        return 0;
    }
    FUZZ_CHECK(out.width > 0 && out.width <= velmora::BmpMaxSide);
    FUZZ_CHECK(out.height > 0 && out.height <= velmora::BmpMaxSide);
    FUZZ_CHECK(out.pixels.size() == static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    // Three bytes per pixel must have been there to read.
    FUZZ_CHECK(static_cast<uint64_t>(out.width) * static_cast<uint64_t>(out.height) * 3 <= size);
    for (uint32_t p : out.pixels) FUZZ_CHECK((p & 0xFF000000u) == 0);

    const std::vector<uint8_t> again = velmora::encodeBmp24(out);
    Image reread;
    std::string rereadError;
    FUZZ_CHECK(velmora::decodeBmp24(again.data(), again.size(), reread, rereadError));
    FUZZ_CHECK(samePicture(reread, out));
    return 0;
}
