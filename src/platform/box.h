// The one rectangle of pixels every layer uses: a window on the screen, the
// part of a window a locate copies, the playing area, a hidden part of a copy.
//
// Left and top are the first column and row inside; right and bottom the first
// outside (as the desktop's own rectangles are), so width = right - left and a
// box with right <= left or bottom <= top holds no pixel. Which frame the four
// numbers are in (screen or window-relative) is the user's to say.
#pragma once
#include <cstdint>

namespace velmora {

struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    // The box of w x h pixels whose first pixel is (x, y).
    static constexpr Box at(int32_t x, int32_t y, int32_t w, int32_t h) { return Box{x, y, x + w, y + h}; }
    // The box from the first pixel (x0, y0) to the last (x1, y1), both inside.
    static constexpr Box spanning(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return Box{x0, y0, x1 + 1, y1 + 1};
    }

    constexpr int32_t width() const { return right > left ? right - left : 0; }
    constexpr int32_t height() const { return bottom > top ? bottom - top : 0; }
    constexpr long long pixels() const { return static_cast<long long>(width()) * height(); }
    constexpr bool empty() const { return width() == 0 || height() == 0; }
    constexpr bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    // The same box seen from a frame whose origin lies at (dx, dy) of this one's.
    constexpr Box shifted(int32_t dx, int32_t dy) const { return Box{left + dx, top + dy, right + dx, bottom + dy}; }
    // The part inside `o` (an empty box may keep right < left: ask empty()).
    constexpr Box clippedTo(const Box& o) const {
        return Box{left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
                   bottom < o.bottom ? bottom : o.bottom};
    }
    // The box itself, or the box of no pixels at the origin when it is empty.
    constexpr Box orNone() const { return empty() ? Box{} : *this; }
    // The smallest box holding both (an empty one adds nothing).
    constexpr Box unitedWith(const Box& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return Box{left < o.left ? left : o.left, top < o.top ? top : o.top, right > o.right ? right : o.right,
                   bottom > o.bottom ? bottom : o.bottom};
    }
    constexpr bool operator==(const Box& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    constexpr bool operator!=(const Box& o) const { return !(*this == o); }
};

}  // namespace velmora
