// Copying a rectangle of the screen that may reach past its edges.
#pragma once
#include <windows.h>

#include <algorithm>

namespace velmora::win32 {

// The bounding rectangle of all monitors, in screen coordinates; its left and
// top are negative when a monitor lies left of or above the primary one.
// Asked of the system at most once a second: under Wine the four metrics cost
// more than copying an aim's box, and monitors seldom change.
inline RECT virtualScreen() {
    static RECT cached{0, 0, 0, 0};
    static ULONGLONG askedAt = 0;
    const ULONGLONG now = GetTickCount64();
    if (askedAt == 0 || now - askedAt >= 1000) {
        const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
        cached = RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        askedAt = now == 0 ? 1 : now;
    }
    return cached;
}

// Copies the w x h screen rectangle at (sx, sy) to (dx, dy) of dst, one to one.
// Only the part on the screen goes to BitBlt: given a rectangle that crosses
// the screen's edge, Wine copies nothing but black, not even the part that is
// on the screen. Pixels off every monitor become black (0). `screenDc` is the
// screen's device context, taken by the caller (several copies may share one).
inline void copyFromScreen(HDC dst, int dx, int dy, int w, int h, int sx, int sy, HDC screenDc) {
    if (w <= 0 || h <= 0) return;
    const RECT screen = virtualScreen();
    const int left = std::max(sx, static_cast<int>(screen.left)), top = std::max(sy, static_cast<int>(screen.top));
    const int right = std::min(sx + w, static_cast<int>(screen.right));
    const int bottom = std::min(sy + h, static_cast<int>(screen.bottom));
    const bool whole = left == sx && top == sy && right == sx + w && bottom == sy + h;
    if (!whole) PatBlt(dst, dx, dy, w, h, BLACKNESS);
    if (right <= left || bottom <= top) return;
    BitBlt(dst, dx + (left - sx), dy + (top - sy), right - left, bottom - top, screenDc, left, top, SRCCOPY);
}

// The same with the screen's device context taken for this one copy.
inline void copyFromScreen(HDC dst, int dx, int dy, int w, int h, int sx, int sy) {
    if (w <= 0 || h <= 0) return;
    HDC dc = GetDC(nullptr);
    copyFromScreen(dst, dx, dy, w, h, sx, sy, dc);
    ReleaseDC(nullptr, dc);
}

}  // namespace velmora::win32
