// BMP reader (24- and 32-bit) and 24-bit writer. Every read goes through the checked offsets
// below; the pixel loop runs only after the whole pixel area is known to lie
// inside the buffer.
#include "assets/bmp.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

constexpr size_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;   // BITMAPINFOHEADER
constexpr uint32_t CoreHeaderSize = 12;   // BITMAPCOREHEADER (OS/2)
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;
// Where BI_BITFIELDS keeps its red, green and blue masks: right after a
// BITMAPINFOHEADER, or at the same place inside a larger header.
constexpr size_t MasksAt = FileHeaderSize + InfoHeaderSize;
constexpr uint32_t RedMask = 0x00FF0000u, GreenMask = 0x0000FF00u, BlueMask = 0x000000FFu;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t les32(const uint8_t* p) {
    const uint32_t u = le32(p);
    int32_t s;
    std::memcpy(&s, &u, sizeof s);
    return s;
}

void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

std::string sizeText(int64_t w, int64_t h) { return std::to_string(w) + "×" + std::to_string(h); }

bool refuse(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

}  // namespace

bool decodeBmp(const uint8_t* data, size_t size, Image& out, std::string& error) {
    if (data == nullptr || size < 2) return refuse(error, "文件是空的或太短，不是 BMP 图片");
    if (data[0] != 'B' || data[1] != 'M') return refuse(error, "不是 BMP 图片（文件开头不是“BM”）");
    if (size < FileHeaderSize + 4) return refuse(error, "文件不完整：文件头被截断");

    const uint32_t infoSize = le32(data + FileHeaderSize);
    if (infoSize == CoreHeaderSize) return refuse(error, "是旧式 OS/2 格式的 BMP，只支持 Windows 格式的 24 位或 32 位 BMP");
    if (infoSize < InfoHeaderSize) return refuse(error, "文件头损坏（信息头长度 " + std::to_string(infoSize) + "）");
    if (static_cast<uint64_t>(FileHeaderSize) + infoSize > size) return refuse(error, "文件不完整：文件头被截断");

    const uint8_t* info = data + FileHeaderSize;
    const int64_t width = les32(info + 4);
    const int64_t rawHeight = les32(info + 8);
    const uint16_t bitCount = le16(info + 14);
    const uint32_t compression = le32(info + 16);
    const uint32_t pixelOffset = le32(data + 10);

    if (bitCount != 24 && bitCount != 32)
        return refuse(error, "颜色位数是 " + std::to_string(bitCount) + " 位，只支持 24 位和 32 位");
    // 32-bit pixels are B, G, R and a fourth byte (alpha or unused), which is
    // ignored; BI_BITFIELDS must name that same layout.
    size_t headerEnd = FileHeaderSize + infoSize;
    if (bitCount == 32 && compression == BiBitfields) {
        headerEnd = std::max(headerEnd, MasksAt + 12);  // after a 40-byte header the masks follow it
        if (headerEnd > size) return refuse(error, "文件不完整：文件头被截断");
        if (le32(data + MasksAt) != RedMask || le32(data + MasksAt + 4) != GreenMask ||
            le32(data + MasksAt + 8) != BlueMask)
            return refuse(error, "32 位 BMP 的颜色排列不是常见的红、绿、蓝各 8 位，无法读取");
    } else if (compression != BiRgb) {
        return refuse(error, "是压缩格式的 BMP，只支持未压缩的 24 位或 32 位 BMP");
    }

    const int64_t height = rawHeight < 0 ? -rawHeight : rawHeight;  // int64: -INT32_MIN is safe
    if (width <= 0 || height == 0) return refuse(error, "图片尺寸无效（" + sizeText(width, rawHeight) + "）");
    if (width > BmpMaxSide || height > BmpMaxSide)
        return refuse(error, "图片尺寸过大（" + sizeText(width, height) + "）");

    if (pixelOffset < headerEnd || pixelOffset > size) return refuse(error, "文件损坏：像素数据的位置不对");
    const uint64_t bytesPerPixel = bitCount / 8;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * bytesPerPixel;
    const uint64_t stride = (rowBytes + 3) & ~static_cast<uint64_t>(3);
    // The last row need not carry its padding.
    const uint64_t needed = static_cast<uint64_t>(pixelOffset) + stride * static_cast<uint64_t>(height - 1) + rowBytes;
    if (needed > size) return refuse(error, "文件不完整：像素数据被截断");

    Image img(static_cast<int>(width), static_cast<int>(height));
    const bool bottomUp = rawHeight > 0;
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* src = data + pixelOffset + stride * static_cast<uint64_t>(r);
        const int y = static_cast<int>(bottomUp ? height - 1 - r : r);
        uint32_t* dst = img.row(y);
        for (int64_t x = 0; x < width; ++x, src += bytesPerPixel) dst[x] = rgb(src[2], src[1], src[0]);
    }
    out = std::move(img);
    return true;
}

std::vector<uint8_t> encodeBmp24(const Image& image) {
    const uint32_t w = image.width > 0 ? static_cast<uint32_t>(image.width) : 0;
    const uint32_t h = image.height > 0 && w > 0 ? static_cast<uint32_t>(image.height) : 0;
    const uint32_t stride = (w * 3 + 3) & ~3u;
    const uint32_t pixelBytes = stride * h;
    const uint32_t offset = FileHeaderSize + InfoHeaderSize;
    std::vector<uint8_t> out(offset + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, offset + pixelBytes);
    put32(out, 10, offset);
    put32(out, 14, InfoHeaderSize);
    put32(out, 18, w);
    put32(out, 22, h);
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 30, BiRgb);
    put32(out, 34, pixelBytes);
    put32(out, 38, 2835);  // 72 dpi in pixels per metre, the usual default
    put32(out, 42, 2835);
    for (uint32_t r = 0; r < h; ++r) {
        const uint32_t* src = image.row(static_cast<int>(h - 1 - r));  // bottom row first
        uint8_t* dst = out.data() + offset + static_cast<size_t>(stride) * r;
        for (size_t x = 0; x < w; ++x) {
            dst[3 * x] = static_cast<uint8_t>(src[x] >> 16);
            dst[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
            dst[3 * x + 2] = static_cast<uint8_t>(src[x]);
        }
    }
    return out;
}

}  // namespace velmora
