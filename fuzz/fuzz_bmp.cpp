// Fuzzes the picture readers (BMP, 24 and 32 bits, and PNG) with arbitrary
// files, as a player may put any file where a table picture belongs, and
// checks every decoded pixel against an independent decode of the same bytes:
// - BMP: a reference reader below, written from the format's definition
//   (headers, row order, stride, masks) and not from ours: it must accept
//   exactly the files ours accepts, with the same pixels;
// - PNG: libpng (Debian libpng-dev, linked into this harness only), told to
//   turn every colour type and depth into 8-bit RGB as ours promises and to
//   overlook checksums as stb does: where both decode, the pixels agree.
//
// Also checked for every input: no read outside the buffer (each reader gets
// an exact-size copy, so AddressSanitizer sees the first byte past the end);
// a refusal leaves the picture untouched and says why; an accepted picture
// has a size within the limits and colours without a high byte; the reader
// that picks the format by content gives what the format's own reader gives.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/bmp.h"
#include "assets/png.h"
#include "assets/reference_pictures.h"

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

// --- the reference BMP reader ---
//
// BITMAPFILEHEADER (14 bytes): "BM", file size, two reserved words, the
// offset of the pixel array. BITMAPINFOHEADER and its longer versions: size,
// width, height (negative: the first stored row is the top one), planes, bits
// per pixel, compression (0 BI_RGB, 3 BI_BITFIELDS), ... Rows are stored
// from the bottom up unless the height is negative, each padded to a whole
// number of 32-bit words: ((width * bits + 31) / 32) * 4 bytes. A 24-bit pixel
// is blue, green, red; a 32-bit one a little-endian word whose colours the
// masks (BI_BITFIELDS) or the default X8R8G8B8 layout (BI_RGB) give. The masks
// lie at byte 54 of the file: in the longer headers, or in the 12 bytes after
// a 40-byte one. Accepted here exactly what the program reads: 24 bits BI_RGB,
// 32 bits BI_RGB or BI_BITFIELDS with red 00FF0000, green 0000FF00 and blue
// 000000FF, sides up to the limit, the pixel array after the headers and
// masks, and every byte of every pixel inside the file.
struct Reference {
    const uint8_t* d;
    size_t n;

    bool has(uint64_t at, uint64_t len) const { return at <= n && len <= n - at; }
    uint32_t u32(size_t at) const {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | d[at + static_cast<size_t>(i)];
        return v;
    }
    int32_t s32(size_t at) const { return static_cast<int32_t>(u32(at)); }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }

    static uint32_t channel(uint32_t word, uint32_t mask) {
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        return (word & mask) >> shift;
    }

    bool read(Image& out) const {
        if (!has(0, 14 + 4) || d[0] != 'B' || d[1] != 'M') return false;
        const uint32_t headerSize = u32(14);
        if (headerSize < 40 || !has(14, headerSize)) return false;
        const int64_t width = s32(18);
        const int64_t storedHeight = s32(22);
        const unsigned bits = u16(28);
        const uint32_t compression = u32(30);
        if (bits != 24 && bits != 32) return false;
        uint64_t headersEnd = 14 + static_cast<uint64_t>(headerSize);
        uint32_t red = 0x00FF0000u, green = 0x0000FF00u, blue = 0x000000FFu;
        if (compression == 3 && bits == 32) {
            if (headersEnd < 66) headersEnd = 66;
            if (!has(0, headersEnd)) return false;
            red = u32(54);
            green = u32(58);
            blue = u32(62);
            if (red != 0x00FF0000u || green != 0x0000FF00u || blue != 0x000000FFu) return false;
        } else if (compression != 0) {
            return false;
        }
        const bool topDown = storedHeight < 0;
        const int64_t height = topDown ? -storedHeight : storedHeight;
        if (width < 1 || height < 1 || width > velmora::BmpMaxSide || height > velmora::BmpMaxSide) return false;
        const uint64_t pixelArray = u32(10);
        if (pixelArray < headersEnd) return false;
        const uint64_t rowSize = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
        const uint64_t pixelSize = bits / 8;
        // The last byte of the last stored row's last pixel.
        if (!has(pixelArray + rowSize * static_cast<uint64_t>(height - 1) + pixelSize * static_cast<uint64_t>(width - 1),
                 pixelSize))
            return false;

        Image img(static_cast<int>(width), static_cast<int>(height));
        for (int64_t y = 0; y < height; ++y) {
            const int64_t storedRow = topDown ? y : height - 1 - y;
            for (int64_t x = 0; x < width; ++x) {
                const uint64_t at = pixelArray + rowSize * static_cast<uint64_t>(storedRow) + pixelSize * static_cast<uint64_t>(x);
                uint32_t r, g, b;
                if (bits == 24) {
                    b = d[at];
                    g = d[at + 1];
                    r = d[at + 2];
                } else {
                    const uint32_t word = u32(static_cast<size_t>(at));
                    r = channel(word, red);
                    g = channel(word, green);
                    b = channel(word, blue);
                }
                img.pixels[static_cast<size_t>(y * width + x)] = r | (g << 8) | (b << 16);
            }
        }
        out = std::move(img);
        return true;
    }
};

// --- libpng as the PNG oracle ---

struct PngInput {
    const uint8_t* d;
    size_t n;
    size_t at;
};

void readBytes(png_structp png, png_bytep into, png_size_t len) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (len > in->n - in->at) png_error(png, "past the end");
    std::memcpy(into, in->d + in->at, len);
    in->at += len;
}
void quietError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }
void quietWarning(png_structp, png_const_charp) {}

// True when libpng decodes the file. A palette index past the palette's end
// gives black, as libpng's own palette expansion gives it.
bool libpngRead(const uint8_t* data, size_t size, Image& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    PngInput in{data, size, 0};
    std::vector<uint8_t> samples;
    std::vector<png_bytep> rows;
    bool ok = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &in, readBytes);
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        png_set_user_limits(png, velmora::PngMaxSide, velmora::PngMaxSide);
        png_set_chunk_malloc_max(png, size + 1);  // no chunk is longer than the file
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        const int colourType = png_get_color_type(png, info);
        const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
        png_colorp entries = nullptr;
        int entryCount = 0;
        if (palette) png_get_PLTE(png, info, &entries, &entryCount);
        // Palette indices as they are (looked up below), grey spread to RGB,
        // 16-bit samples cut to their high byte, alpha dropped.
        // (libpng's grey expansion would expand a palette too.)
        if (palette) {
            png_set_packing(png);
        } else {
            png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        const size_t channels = png_get_channels(png, info);
        FUZZ_CHECK(channels == (palette ? 1u : 3u));
        samples.assign(rowBytes * h, 0);
        rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = samples.data() + rowBytes * y;
        png_read_image(png, rows.data());
        Image img(static_cast<int>(w), static_cast<int>(h));
        for (png_uint_32 y = 0; y < h; ++y)
            for (png_uint_32 x = 0; x < w; ++x) {
                const uint8_t* s = rows[y] + x * channels;
                uint32_t c = 0;
                if (!palette) c = velmora::rgb(s[0], s[1], s[2]);
                else if (s[0] < entryCount) c = velmora::rgb(entries[s[0]].red, entries[s[0]].green, entries[s[0]].blue);
                img.pixels[static_cast<size_t>(y) * w + x] = c;
            }
        out = std::move(img);
        ok = true;
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return ok;
}

void checkAccepted(const Image& out, int maxSide) {
    FUZZ_CHECK(out.width > 0 && out.width <= maxSide);
    FUZZ_CHECK(out.height > 0 && out.height <= maxSide);
    FUZZ_CHECK(out.pixels.size() == static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (uint32_t p : out.pixels) FUZZ_CHECK((p & 0xFF000000u) == 0);
}

void checkRefused(const Image& out, const Image& sentinel, const std::string& error) {
    FUZZ_CHECK(samePicture(out, sentinel));
    FUZZ_CHECK(!error.empty() && error != "unset");
}

uint32_t be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    const uint8_t* bytes = file.empty() ? nullptr : file.data();

    // A picture that no decode produces (a 3 x 2 sentinel), to see whether a refusal touched it.
    const Image sentinel(3, 2, 0x00ABCDEF);

    // BMP against the reference reader.
    Image bmp = sentinel;
    std::string error = "unset";
    const bool bmpOk = velmora::decodeBmp(bytes, size, bmp, error);
    Image expected;
    const bool referenceOk = bytes != nullptr && Reference{bytes, size}.read(expected);
    FUZZ_CHECK(bmpOk == referenceOk);
    if (bmpOk) {
        checkAccepted(bmp, velmora::BmpMaxSide);
        FUZZ_CHECK(samePicture(bmp, expected));
    } else {
        checkRefused(bmp, sentinel, error);
    }

    // PNG against libpng.
    Image png = sentinel;
    error = "unset";
    const bool pngOk = velmora::decodePng(bytes, size, png, error);
    if (pngOk) {
        checkAccepted(png, velmora::PngMaxSide);
        FUZZ_CHECK(size >= 24 && velmora::looksLikePng(bytes, size));
        FUZZ_CHECK(static_cast<uint32_t>(png.width) == be32(bytes + 16));
        FUZZ_CHECK(static_cast<uint32_t>(png.height) == be32(bytes + 20));
    } else {
        checkRefused(png, sentinel, error);
    }
    {
        // Only what ours decoded is compared: libpng takes the memory a
        // chunk's stated length asks for before it reads it.
        Image oracle;
        if (pngOk && libpngRead(bytes, size, oracle)) FUZZ_CHECK(samePicture(png, oracle));
    }

    // The reader that goes by content, under one name or the other.
    {
        const char* name = size % 2 == 0 ? "table3.bmp" : "table3.png";
        Image byContent = sentinel;
        std::string reason;
        const bool ok = velmora::decodePictureFile(name, file, byContent, reason);
        if (velmora::looksLikePng(bytes, size)) {
            FUZZ_CHECK(ok == pngOk);
            if (ok) FUZZ_CHECK(samePicture(byContent, png));
        } else if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
            FUZZ_CHECK(ok == bmpOk);
            if (ok) FUZZ_CHECK(samePicture(byContent, bmp));
        } else {
            FUZZ_CHECK(!ok);
        }
        if (!ok) checkRefused(byContent, sentinel, reason);
    }
    return 0;
}
