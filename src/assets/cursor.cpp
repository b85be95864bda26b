// The hand cursor, drawn cell by cell, and the CUR writer.
#include "assets/cursor.h"

#include <cstddef>

namespace velmora {

namespace {

// 'X' outline, 'o' fill, '.' transparent. Index finger up, thumb to the left.
const char* const HandArt[] = {
    ".....XX..........",
    "....XooX.........",
    "....XooX.........",
    "....XooX.........",
    "....XooX.........",
    "....XooXXX.......",
    "....XooXooXXX....",
    "....XooXooXooXXX.",
    "....XooXooXooXooX",
    ".XX.XooXooXooXooX",
    "XooXXooXooXooXooX",
    "XoooooooooooooooX",
    "XoooooooooooooooX",
    ".XooooooooooooooX",
    ".XooooooooooooooX",
    "..XoooooooooooooX",
    "..XooooooooooooX.",
    "...XoooooooooooX.",
    "...XoooooooooooX.",
    "....XoooooooooX..",
    "....XXXXXXXXXXX..",
};
constexpr int HotspotX = 5;  // the fingertip
constexpr int HotspotY = 0;
constexpr int ArtLeft = 4;   // where the art sits in the 32 x 32 cell grid
constexpr int ArtTop = 0;

void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

MonoCursor renderHandCursor() {
    MonoCursor c;
    c.width = c.height = 32;
    c.hotspotX = ArtLeft + HotspotX;
    c.hotspotY = ArtTop + HotspotY;
    c.cells.assign(size_t{32} * 32, MonoCursor::Transparent);
    int row = 0;
    for (const char* line : HandArt) {
        for (int col = 0; line[col] != '\0'; ++col) {
            const uint8_t cell = line[col] == 'X' ? MonoCursor::Black
                                 : line[col] == 'o' ? MonoCursor::White
                                                    : MonoCursor::Transparent;
            c.cells[static_cast<size_t>(ArtTop + row) * 32 + ArtLeft + col] = cell;
        }
        ++row;
    }
    return c;
}

std::vector<uint8_t> encodeCur(const MonoCursor& cursor) {
    const int w = cursor.width, h = cursor.height;
    if (w < 1 || h < 1 || w > 256 || h > 256 || cursor.cells.size() != static_cast<size_t>(w) * h) return {};
    const uint32_t stride = static_cast<uint32_t>((w + 31) / 32 * 4);
    const uint32_t maskBytes = stride * static_cast<uint32_t>(h);
    const uint32_t imageBytes = 40 + 8 + 2 * maskBytes;

    std::vector<uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 2);  // 2 = cursor
    put16(out, 1);
    out.push_back(static_cast<uint8_t>(w == 256 ? 0 : w));
    out.push_back(static_cast<uint8_t>(h == 256 ? 0 : h));
    out.push_back(2);  // colours
    out.push_back(0);
    put16(out, static_cast<uint16_t>(cursor.hotspotX));
    put16(out, static_cast<uint16_t>(cursor.hotspotY));
    put32(out, imageBytes);
    put32(out, 6 + 16);

    put32(out, 40);
    put32(out, static_cast<uint32_t>(w));
    put32(out, static_cast<uint32_t>(2 * h));  // XOR rows and AND rows
    put16(out, 1);
    put16(out, 1);
    put32(out, 0);
    put32(out, 2 * maskBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, 2);
    put32(out, 2);
    put32(out, 0x00000000);  // palette 0: black
    put32(out, 0x00FFFFFF);  // palette 1: white

    // XOR mask: 1 for white. AND mask: 1 for transparent. Bottom row first.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = h - 1; y >= 0; --y) {
            std::vector<uint8_t> row(stride, 0);
            for (int x = 0; x < w; ++x) {
                const uint8_t cell = cursor.cells[static_cast<size_t>(y) * w + x];
                const bool bit = pass == 0 ? cell == MonoCursor::White : cell == MonoCursor::Transparent;
                if (bit) row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
            }
            out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

}  // namespace velmora
