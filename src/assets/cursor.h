// The pointing-hand cursor of the settings hotspot, and its CUR file.
#pragma once
#include <cstdint>
#include <vector>

namespace velmora {

// A two-colour cursor: one cell per pixel, row-major, top row first.
struct MonoCursor {
    enum Cell : uint8_t { Transparent = 0, Black = 1, White = 2 };
    int width = 0;
    int height = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    std::vector<uint8_t> cells;
};

// 32 x 32: a white hand with a black outline, index finger up; the hotspot is
// the tip of that finger.
MonoCursor renderHandCursor();

// A CUR file with one monochrome image (1 bit per pixel, black and white
// palette, XOR and AND masks). Transparent cells have AND 1 and XOR 0. An
// empty vector for a cursor whose size is not 1..256 or whose cells do not
// match its size.
std::vector<uint8_t> encodeCur(const MonoCursor& cursor);

}  // namespace velmora
