// PNG reader over stb_image, built for PNG from memory only.
#include "assets/png.h"

#include <climits>
#include <cstring>
#include <vector>

// stb_image's declarations; its implementation is built in stb_image_build.cpp.
#define STBI_NO_STDIO
#include <stb_image.h>

namespace velmora {

namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t SignatureAndHeader = 8 + 8 + 13;  // signature, IHDR length and type, IHDR data

uint32_t be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

std::string sizeText(uint64_t w, uint64_t h) { return std::to_string(w) + "×" + std::to_string(h); }

bool refuse(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

struct StbPixels {
    stbi_uc* data = nullptr;
    ~StbPixels() { stbi_image_free(data); }
    StbPixels() = default;
    StbPixels(const StbPixels&) = delete;
    StbPixels& operator=(const StbPixels&) = delete;
};

// The file as stb reads it soundly, or empty when the file serves as it is.
// What stb would read from memory it has not filled, or take where libpng
// does not, is put right:
// - an empty IDAT chunk (valid, and meaningless) is left out: stb would copy
//   its no bytes from a buffer it has not yet made;
// - a palette of fewer than 256 entries is filled up with black: stb would
//   give a pixel whose index lies past the palette's end whatever its stack
//   held (libpng gives black);
// - a palette after the image data, out of place, is left out (libpng
//   ignores it; stb would take it).
// Checksums are not kept right: stb does not read them.
// `imageDataBytes` sums the IDAT chunks' lengths; `overrun` tells that a
// chunk before IEND claims more bytes than the file has left (stb would take
// memory for all of them before finding them missing).
std::vector<uint8_t> preparedForStb(const uint8_t* data, size_t size, uint64_t& imageDataBytes, bool& overrun) {
    constexpr uint32_t FullPalette = 256 * 3;
    std::vector<uint8_t> prepared;
    size_t at = sizeof Signature;
    size_t copiedUpTo = 0;
    bool changed = false;
    bool afterImageData = false;
    imageDataBytes = 0;
    overrun = false;
    while (size - at >= 8) {
        const uint32_t length = be32(data + at);
        const uint8_t* type = data + at + 4;
        if (size - at < 12 || length > size - at - 12) {
            overrun = true;
            break;
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;  // what follows is not read
        const size_t next = at + 12 + static_cast<size_t>(length);
        const bool imageData = std::memcmp(type, "IDAT", 4) == 0;
        const bool palette = std::memcmp(type, "PLTE", 4) == 0;
        // Left out: empty image data, and a palette after the image data (out
        // of place, and ignored by libpng).
        if ((length == 0 && imageData) || (palette && afterImageData)) {
            prepared.insert(prepared.end(), data + copiedUpTo, data + at);
            copiedUpTo = next;
            changed = true;
        } else if (palette && length > 0 && length < FullPalette && length % 3 == 0) {
            prepared.insert(prepared.end(), data + copiedUpTo, data + at);
            const uint8_t fullLength[4] = {0, 0, FullPalette >> 8, FullPalette & 0xFF};
            prepared.insert(prepared.end(), fullLength, fullLength + 4);
            prepared.insert(prepared.end(), type, type + 4 + length);
            prepared.insert(prepared.end(), FullPalette - length, 0);
            prepared.insert(prepared.end(), data + next - 4, data + next);  // the checksum, unread
            copiedUpTo = next;
            changed = true;
        }
        if (imageData) imageDataBytes += length;
        afterImageData = afterImageData || imageData;
        at = next;
    }
    if (!changed) return prepared;
    prepared.insert(prepared.end(), data + copiedUpTo, data + size);
    return prepared;
}

}  // namespace

bool looksLikePng(const uint8_t* data, size_t size) {
    return data != nullptr && size >= sizeof Signature && std::memcmp(data, Signature, sizeof Signature) == 0;
}

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string& error) {
    if (data == nullptr || size == 0) return refuse(error, "文件是空的，不是 PNG 图片");
    if (!looksLikePng(data, size)) return refuse(error, "不是 PNG 图片（文件开头不是 PNG 的标志）");
    if (size < SignatureAndHeader || std::memcmp(data + 12, "IHDR", 4) != 0)
        return refuse(error, "文件不完整或已损坏：PNG 文件头不对");
    // The size as the header states it, read before stb takes any memory.
    const uint32_t width = be32(data + 16);
    const uint32_t height = be32(data + 20);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return refuse(error, "图片尺寸无效（" + sizeText(width, height) + "）");
    if (width > PngMaxSide || height > PngMaxSide) return refuse(error, "图片尺寸过大（" + sizeText(width, height) + "）");
    if (size > INT_MAX) return refuse(error, "文件过大");

    // Deflate gives at most 1032 bytes for one it reads: image data too short
    // for the picture the header states is refused before stb takes memory
    // for that picture.
    const unsigned depth = data[24];
    const unsigned samples = data[25] == 2 ? 3 : data[25] == 4 ? 2 : data[25] == 6 ? 4 : 1;
    const uint64_t unfiltered = static_cast<uint64_t>(height) * (1 + (static_cast<uint64_t>(width) * depth * samples + 7) / 8);
    uint64_t imageDataBytes = 0;
    bool overrun = false;
    const std::vector<uint8_t> cleaned = preparedForStb(data, size, imageDataBytes, overrun);
    if (overrun) return refuse(error, "文件不完整：PNG 数据被截断");
    if (unfiltered > imageDataBytes * 1032 + 1024)
        return refuse(error, "PNG 图片无法解码（文件被截断或已损坏，或是不支持的 PNG 变体）");
    if (!cleaned.empty()) {
        data = cleaned.data();
        size = cleaned.size();
    }
    int w = 0, h = 0, channels = 0;
    StbPixels pixels;
    pixels.data = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 3);
    if (pixels.data == nullptr)
        return refuse(error, "PNG 图片无法解码（文件被截断或已损坏，或是不支持的 PNG 变体）");
    if (static_cast<uint32_t>(w) != width || static_cast<uint32_t>(h) != height)
        return refuse(error, "文件损坏：PNG 文件头不对");

    Image img(w, h);
    const stbi_uc* src = pixels.data;
    for (uint32_t& p : img.pixels) {
        p = rgb(src[0], src[1], src[2]);
        src += 3;
    }
    out = std::move(img);
    return true;
}

}  // namespace velmora
