// Form2. The marks live in an off-screen 32-bit surface; the window paints
// itself from it, so they survive repaints until cleared.
//
// Our marks must never reach the ball locator, which compares a capture of
// the screen with the picture of the empty table (a red ring left around the
// last ball would look like part of the next one). Where the system supports
// it (Windows 10 2004 and later) the overlay is excluded from captures and
// nothing else is needed. Where that is not asked for, the program finds out
// at start, and again whenever the display changes, whether copies show the
// overlay at all: a one-pixel window like it paints the sentinel colour, and
// copies of that pixel are looked at on a timer, never waited for. Windows 7
// leaves layered windows out of a copy made without CAPTUREBLT (ours are): a
// copy there, too, is taken as it stands, with no guard, no wait and no
// sentinel. Elsewhere (Windows 8, Wine) a capture sees the
// marks, and merely hiding the overlay for the read is not enough: the window
// beneath repaints the uncovered pixels when its own process gets to it, so
// for a while the screen still shows the old marks there (under X11 nothing
// repaints them but the owner). So the surface keeps a mask of every pixel at
// which the screen may show one of our marks, and before a read of a screen
// rectangle that touches the mask where the copy shows a colour painted at
// that very pixel (the game's own white is no mark where no white mark was
// painted), the marks must come off the screen, and the screen must be
// *observed* until it shows what lies beneath:
//   1. paint exactly the masked pixels in a sentinel colour, and look until the
//      screen shows the sentinel at all of them (our own paint has landed);
//   2. paint them in the key colour (transparent), and look until no masked
//      pixel shows the sentinel any more (the owner beneath has repainted).
// Step 1 turns "a mark, or a stale copy of one" into one known colour, so step
// 2 can tell when every pixel has been repainted. The user-interface thread
// never waits for either: the read that met the marks is refused (the caller
// asks again later), the paints are made, and the looks are taken one at a
// time on the overlay's own timer, between messages (a paint of ours reaches
// the screen only once the thread is back in the message loop anyway under
// Wine). When the marks are off, the owner is told, the read asked again sees
// beneath them and is kept, and the marks come back at the next look. Each
// step has a deadline, so a hung window beneath costs a short delay, never a
// hang; a game pixel that happens to have the sentinel colour only costs the
// deadline too, and the read is right anyway.
//
// Marks taken off cost a read its turn and blink on the screen, so a capture
// tries first to do without: before marks are painted, what the screen shows
// under them and in a ring around them is kept (platform/beneath_marks.h),
// read from the aim's own capture where the marks lie within its box (they
// are drawn right after it), else copied from the screen in the paint. A
// capture that shows marks gets the kept pixels put in where every visible
// pixel around them still equals what was kept. Only when that cannot be
// vouched for anywhere in the box (the game changed near a mark, or nothing
// was kept) is it refused and the marks taken off as above; what the read
// then sees is kept afresh.
#include "backend/win32/overlay_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/colours.h"
#include "platform/control_ids.h"
#include "backend/win32/handles.h"
#include "backend/win32/rect.h"
#include "backend/win32/screen_copy.h"
#include "backend/win32/timing.h"

namespace velmora::win32 {

namespace {

// 0x00BBGGRR to the surface's 0x00RRGGBB.
constexpr uint32_t toSurface(uint32_t colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}
constexpr uint32_t fromSurface(uint32_t pixel) { return toSurface(pixel & 0x00FFFFFFu); }

constexpr uint32_t KeySurface = toSurface(OverlayKeyColour);
// A colour no mark uses and a table is unlikely to hold exactly.
constexpr uint32_t SentinelColour = 0xFD01FE;  // red 254, green 1, blue 253
constexpr uint32_t SentinelSurface = toSurface(SentinelColour);

constexpr DWORD OwnPaintDeadlineMs = 250;
constexpr DWORD RepaintDeadlineMs = 500;
// Marks off the screen for a read come back after this long without one.
constexpr DWORD MarksOffDeadlineMs = 500;
// The overlay's timer that looks at the screen while marks go off.
constexpr UINT_PTR TakeOffTimer = 1;
constexpr UINT TakeOffLookMs = 10;

constexpr DWORD ExcludeFromCapture = 0x11;  // WDA_EXCLUDEFROMCAPTURE

constexpr wchar_t ProbeClass[] = L"VelmoraCopiesProbe";
constexpr UINT_PTR ProbeTimer = 1;
constexpr UINT ProbeLookMs = 20;
// Long past the time a paint takes to reach a copy where it reaches one at
// all (a frame or two of the compositor, a wait of the thread under Wine).
constexpr ULONGLONG ProbeSettledMs = 600;
constexpr unsigned long long ProbeLeastLooks = 3;
constexpr int ProbeCoveredTries = 5;

// Pixels along a line's longer axis per piece of what is kept beneath it.
constexpr int LinePieceLength = 24;

int roundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

// The window's boxes are RECTs for the desktop's calls; their arithmetic is Box's.
bool emptyRect(const RECT& r) { return boxOf(r).empty(); }
RECT intersect(const RECT& a, const RECT& b) { return toRect(boxOf(a).clippedTo(boxOf(b)).orNone()); }
RECT unite(const RECT& a, const RECT& b) { return toRect(boxOf(a).unitedWith(boxOf(b))); }

// Scratch surfaces of the capture guard: what we present, what the screen shows.
DibSurface& presentScratch() {
    static DibSurface s;
    return s;
}
DibSurface& screenScratch() {
    static DibSurface s;
    return s;
}

}  // namespace

OverlayWindow::OverlayWindow(HINSTANCE instance) : instance_(instance), ours_{KeySurface, SentinelSurface} {}

OverlayWindow::~OverlayWindow() {
    if (probe_) DestroyWindow(probe_);
    if (hwnd_) DestroyWindow(hwnd_);
}

void OverlayWindow::create() {
    if (hwnd_) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance_;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = VELMORA_OVERLAY_CLASS;
    RegisterClassExW(&wc);

    // Layered + transparent: key-coloured pixels are invisible and every click
    // falls through to the game. Tool window: no taskbar button. No-activate:
    // showing it never takes the focus from the game.
    hwnd_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW |
                                WS_EX_NOACTIVATE,
                            VELMORA_OVERLAY_CLASS, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance_,
                            this);
    if (!hwnd_) return;
    resizeSurface(1, 1);
    // Every mark colour's pen, made once here: the process's GDI objects then
    // stay the same from the first aim on.
    for (uint32_t colour : EveryMarkColour) penFor(colour);
    SetLayeredWindowAttributes(hwnd_, OverlayKeyColour, 0, LWA_COLORKEY);
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    excludeFromCapture();
    if (systemExcludes_) {
        copies_.know(OverlayInCopies::LeftOut);
        return;
    }
    // The same styles as the overlay's, one pixel of it in the sentinel
    // colour; shown only while it finds out.
    WNDCLASSEXW probeClass{};
    probeClass.cbSize = sizeof(probeClass);
    probeClass.lpfnWndProc = probeProc;
    probeClass.hInstance = instance_;
    probeClass.lpszClassName = ProbeClass;
    RegisterClassExW(&probeClass);
    probe_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
                             ProbeClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance_, this);
    if (!probe_) return;  // unknown: copies are guarded
    SetLayeredWindowAttributes(probe_, OverlayKeyColour, 0, LWA_COLORKEY);
    startProbe();
}

// Shows the probe's pixel in the sentinel colour at the middle of the primary
// monitor's top edge (the taskbar and its clock, topmost too, are mostly at
// the bottom); the timer looks at it from then on.
void OverlayWindow::startProbe() {
    if (!probe_) return;
    const OverlayInCopies before = copies_.answer();
    probeAt_ = POINT{GetSystemMetrics(SM_CXSCREEN) / 2, 0};
    probeCovered_ = 0;
    paintProbe();
    SetTimer(probe_, ProbeTimer, ProbeLookMs, nullptr);
    answerKnown(before);
}

void OverlayWindow::paintProbe() {
    SetWindowPos(probe_, HWND_TOPMOST, probeAt_.x, probeAt_.y, 1, 1, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    RedrawWindow(probe_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    copies_.painted();
    probePaintedAt_ = GetTickCount64();
}

// Whether a shown window above the probe's (another topmost one) covers its
// pixel: then a copy without the sentinel tells nothing.
bool OverlayWindow::probeCovered() const {
    for (HWND w = GetWindow(probe_, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
        if (w == hwnd_ || !IsWindowVisible(w) || IsIconic(w)) continue;
        RECT r{};
        if (GetWindowRect(w, &r) && PtInRect(&r, probeAt_)) return true;
    }
    return false;
}

void OverlayWindow::lookAtProbe() {
    if (!copies_.running()) return;
    DibSurface& screen = screenScratch();
    if (!screen.atLeast(1, 1)) return;
    copyFromScreen(screen.dc(), 0, 0, 1, 1, probeAt_.x, probeAt_.y);
    GdiFlush();
    const bool seen = (screen.bits()[0] & 0x00FFFFFFu) == SentinelSurface;
    const bool settled =
        GetTickCount64() - probePaintedAt_ >= ProbeSettledMs && copies_.looks() + 1 >= ProbeLeastLooks;
    const OverlayInCopies before = copies_.answer();
    if (!seen && settled && probeCovered()) {
        // Raised and painted again, looked at afresh; a pixel that stays
        // covered leaves the answer open, and copies guarded.
        if (++probeCovered_ >= ProbeCoveredTries) {
            KillTimer(probe_, ProbeTimer);
            ShowWindow(probe_, SW_HIDE);
            copies_.know(OverlayInCopies::Unknown);
            return;
        }
        paintProbe();
        return;
    }
    if (!copies_.look(seen, settled)) return;
    KillTimer(probe_, ProbeTimer);
    ShowWindow(probe_, SW_HIDE);
    answerKnown(before);
}

// Copies are guarded from the moment they may show the overlay: what the
// overlay shows now counts as shown, with nothing known beneath. Where they
// leave it out, nothing is kept.
void OverlayWindow::answerKnown(OverlayInCopies before) {
    const bool wasGuarded = before != OverlayInCopies::LeftOut;
    if (wasGuarded == copies_.guarded()) return;
    if (takingOff()) putBack();
    onScreen_.forgetAll();
    onScreenBox_ = RECT{0, 0, 0, 0};
    std::fill(shown_.begin(), shown_.end(), 0);
    std::fill(stamp_.begin(), stamp_.end(), 0);
    beneathIndex_.forget();
    pending_.clear();
    lastCaptureStamp_ = 0;
    if (copies_.guarded() && visible_ && bits_) {
        noteShown(RECT{0, 0, width_, height_});
        GdiFlush();
        recordBeneath(beneathLayers(), Box{0, 0, width_, height_}, nullptr, 0, 0);
    }
}

void OverlayWindow::excludeFromCapture() {
    // Before Windows 10 2004 the system takes 0x11 for WDA_MONITOR, which would
    // black the overlay out of every capture: ask only from build 19041 on.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (!rtlGetVersion || rtlGetVersion(&version) != 0) return;
    if (version.dwMajorVersion < 10 || (version.dwMajorVersion == 10 && version.dwBuildNumber < 19041)) return;

    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using SetAffinityFn = BOOL(WINAPI*)(HWND, DWORD);
    using GetAffinityFn = BOOL(WINAPI*)(HWND, DWORD*);
    auto setAffinity = reinterpret_cast<SetAffinityFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetWindowDisplayAffinity")));
    auto getAffinity = reinterpret_cast<GetAffinityFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetWindowDisplayAffinity")));
    if (!setAffinity || !getAffinity) return;
    if (!setAffinity(hwnd_, ExcludeFromCapture)) return;  // Wine: not supported
    DWORD now = 0;
    if (getAffinity(hwnd_, &now) && now == ExcludeFromCapture) {
        systemExcludes_ = true;
    } else {
        setAffinity(hwnd_, 0);  // not what we asked for: fall back to the guard
    }
}

void OverlayWindow::resizeSurface(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    DibSurface next;
    if (!next.make(width, height)) return;  // keep the old surface
    uint32_t* bits = next.bits();
    std::fill(bits, bits + static_cast<size_t>(width) * height, KeySurface);
    if (surface_) {
        GdiFlush();
        const int rows = std::min(height, height_), cols = std::min(width, width_);
        for (int y = 0; y < rows; ++y)
            std::memcpy(bits + static_cast<size_t>(y) * width, bits_ + static_cast<size_t>(y) * width_,
                        static_cast<size_t>(cols) * 4);
    }
    surface_.swap(next);
    memory_ = surface_.dc();
    bits_ = surface_.bits();
    width_ = width;
    height_ = height;
    onScreen_.resize(width, height);
    onScreenBox_ = RECT{0, 0, 0, 0};
    shown_.assign(static_cast<size_t>(width) * height, 0);
    beneath_.assign(static_cast<size_t>(width) * height, 0);
    stamp_.assign(static_cast<size_t>(width) * height, 0);
    beneathIndex_.forget();
    lastCaptureStamp_ = 0;
    // A take-off may span the whole window: its scratch surfaces, the kept
    // read and the index's room are sized with the window, not grown in the
    // middle of play.
    if (copies_.guarded()) {
        presentScratch().atLeast(width, height);
        screenScratch().atLeast(width, height);
        lastCapture_.reserve(static_cast<size_t>(width) * height);
        beneathIndex_.reserve(static_cast<size_t>(width) * height);
    }
}

BeneathLayers OverlayWindow::beneathLayers() {
    // Handed out to be changed: what the index read of them goes.
    beneathIndex_.forget();
    return layersToRead();
}

BeneathLayers OverlayWindow::layersToRead() {
    return BeneathLayers{width_,        height_,      bits_,        KeySurface, shown_.data(), beneath_.data(),
                         stamp_.data(), ours_.data(), static_cast<int>(ours_.size()), &onScreen_};
}

uint32_t OverlayWindow::nextStamp() {
    if (lastStamp_ == UINT32_MAX) {
        // Worn out: forget what was kept (captures then read the slow way).
        std::fill(stamp_.begin(), stamp_.end(), 0);
        beneathIndex_.forget();
        lastStamp_ = 0;
        lastCaptureStamp_ = 0;
    }
    return ++lastStamp_;
}

uint32_t OverlayWindow::surfacePixel(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFFu;
    GdiFlush();
    return fromSurface(bits_[static_cast<size_t>(y) * width_ + x]);
}

void OverlayWindow::invalidate(RECT box) {
    box = intersect(box, RECT{0, 0, width_, height_});
    if (emptyRect(box) || !hwnd_) return;
    noteShown(box);
    // Painted when the message loop next runs, once for all the marks of an
    // aim: painting a layered window costs far more than drawing a mark.
    InvalidateRect(hwnd_, &box, FALSE);
}

// Marks drawn in box (overlay-relative) are to be kept beneath when painted.
void OverlayWindow::notePending(RECT box) {
    if (!copies_.guarded()) return;
    box = intersect(RECT{box.left - BeneathRing, box.top - BeneathRing, box.right + BeneathRing,
                         box.bottom + BeneathRing},
                    RECT{0, 0, width_, height_});
    if (emptyRect(box)) return;
    // Boxes become one where that copies no more pixels (the rings around
    // an aim's ball); the pieces of a slanted line stay apart.
    const auto area = [](const RECT& r) {
        return static_cast<long long>(r.right - r.left) * static_cast<long long>(r.bottom - r.top);
    };
    for (size_t i = 0; i < pending_.size();) {
        if (area(unite(pending_[i], box)) > area(pending_[i]) + area(box)) {
            ++i;
            continue;
        }
        box = unite(box, pending_[i]);
        pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(i));
        i = 0;
    }
    pending_.push_back(box);
}

void OverlayWindow::noteShown(RECT box) {
    if (!copies_.guarded() || !visible_ || !bits_) return;
    box = intersect(box, RECT{0, 0, width_, height_});
    if (emptyRect(box)) return;
    GdiFlush();
    RECT found{0, 0, 0, 0};
    for (int y = box.top; y < box.bottom; ++y) {
        const uint32_t* row = bits_ + static_cast<size_t>(y) * width_;
        const size_t at = static_cast<size_t>(y) * width_;
        for (int x = box.left; x < box.right; ++x) {
            const uint32_t colour = row[x] & 0x00FFFFFFu;
            if (colour == KeySurface) continue;
            // The mark's colour, and the key it turns to when cleared or
            // taken off for a read.
            onScreen_.note(at + x, colour);
            onScreen_.note(at + x, KeySurface);
            found = unite(found, RECT{x, y, x + 1, y + 1});
        }
    }
    onScreenBox_ = unite(onScreenBox_, found);
}

void OverlayWindow::clear() {
    // The aim tick clears twice a second while the game is shown: a surface
    // with no mark on it needs neither the fill nor a repaint of the window.
    if (!bits_ || !marked_) return;
    marked_ = false;
    GdiFlush();
    std::fill(bits_, bits_ + static_cast<size_t>(width_) * height_, KeySurface);
    // Nothing to note as shown: the surface has no mark now.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void OverlayWindow::circle(float x, float y, float radius, uint32_t colour) {
    if (!memory_) return;
    const int left = roundHalfEven(x - radius), top = roundHalfEven(y - radius);
    // Ellipse leaves out its right and bottom edges: +1 keeps the circle whole.
    const int right = roundHalfEven(x + radius) + 1, bottom = roundHalfEven(y + radius) + 1;
    marked_ = true;
    {
        const Selection pen(memory_, penFor(colour));
        const Selection brush(memory_, GetStockObject(NULL_BRUSH));
        Ellipse(memory_, left, top, right, bottom);
    }
    invalidate(RECT{left - 1, top - 1, right + 1, bottom + 1});
    notePending(RECT{left - 1, top - 1, right + 1, bottom + 1});
}

void OverlayWindow::line(float x1, float y1, float x2, float y2, uint32_t colour) {
    if (!memory_) return;
    const int ax = roundHalfEven(x1), ay = roundHalfEven(y1), bx = roundHalfEven(x2), by = roundHalfEven(y2);
    marked_ = true;
    {
        const Selection pen(memory_, penFor(colour));
        MoveToEx(memory_, ax, ay, nullptr);
        LineTo(memory_, bx, by);
    }
    // LineTo leaves out the last point, and so do we: lines end on aim points,
    // where the cursor is put. HACK: under Wine's X11 driver the overlay's X
    // window takes the pointer (and, with no window manager, the keyboard) at
    // every painted pixel; the pixel under the cursor stays see-through.
    invalidate(RECT{std::min(ax, bx) - 1, std::min(ay, by) - 1, std::max(ax, bx) + 2, std::max(ay, by) + 2});
    // Kept beneath in short pieces along the line: a long slanted line's box
    // is mostly bare table, and a screen copy costs by its area.
    const int steps = std::max(1, std::max(std::abs(bx - ax), std::abs(by - ay)) / LinePieceLength + 1);
    for (int k = 0; k < steps; ++k) {
        const int x0 = ax + (bx - ax) * k / steps, y0 = ay + (by - ay) * k / steps;
        const int x1 = ax + (bx - ax) * (k + 1) / steps, y1 = ay + (by - ay) * (k + 1) / steps;
        notePending(RECT{std::min(x0, x1) - 1, std::min(y0, y1) - 1, std::max(x0, x1) + 2, std::max(y0, y1) + 2});
    }
}

HPEN OverlayWindow::penFor(uint32_t colour) {
    colour &= 0x00FFFFFFu;
    for (const auto& [c, pen] : pens_)
        if (c == colour) return pen.get();
    // A handful of mark colours: each pen is made once and kept, and its
    // colour is one the overlay may put on the screen from now on.
    pens_.emplace_back(colour, GdiObject<HPEN>(CreatePen(PS_SOLID, 1, colour)));
    ours_.push_back(toSurface(colour));
    return pens_.back().second.get();
}

void OverlayWindow::show() {
    if (!hwnd_) return;
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    // Re-asserted on every show: another topmost window, or a click on the game
    // under some window managers, may have come above us since.
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const bool wasVisible = visible_;
    visible_ = true;
    if (!wasVisible) {
        noteShown(RECT{0, 0, width_, height_});
        // Nothing has been painted while hidden: the marks reach the screen
        // by the paint, which first keeps what lies beneath them.
    }
}

void OverlayWindow::place(int left, int top, int width, int height) {
    if (!hwnd_) return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // Marks shown at the old place would stay on the screen as stale pixels
    // where no mask follows them: painted in the key colour first (the window
    // beneath repaints what the move uncovers; nothing waits for it).
    if (takingOff()) {
        KillTimer(hwnd_, TakeOffTimer);
        const bool off = takeOff_ == TakeOff::Off;
        takeOff_ = TakeOff::None;
        if (!off && marksOff_) marksOff_();
    }
    if (!emptyRect(onScreenBox_)) {
        const int w = onScreenBox_.right - onScreenBox_.left, h = onScreenBox_.bottom - onScreenBox_.top;
        const std::vector<uint32_t> key(static_cast<size_t>(w) * h, KeySurface);
        presentRect(onScreenBox_, key.data(), w);
    }
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    left_ = left;
    top_ = top;
    if (width != width_ || height != height_) resizeSurface(width, height);
    onScreen_.forgetAll();
    onScreenBox_ = RECT{0, 0, 0, 0};
    // What was kept lay under the old place. The window shows its surface at
    // the new place at once: marks there count as shown, nothing known beneath.
    std::fill(shown_.begin(), shown_.end(), 0);
    std::fill(stamp_.begin(), stamp_.end(), 0);
    beneathIndex_.forget();
    lastCaptureStamp_ = 0;
    if (copies_.guarded() && visible_ && bits_) {
        GdiFlush();
        recordBeneath(beneathLayers(), Box{0, 0, width_, height_}, nullptr, 0, 0);
    }
    invalidate(RECT{0, 0, width_, height_});
}

void OverlayWindow::paint() {
    // Marks being taken off come back with this paint, all of them: the box
    // is painted whole. While the screen may still show the sentinel there,
    // nothing is kept from it.
    const TakeOff takingOffThen = takeOff_;
    const RECT offBox = takeOffBox_;
    if (takingOffThen != TakeOff::None) {
        KillTimer(hwnd_, TakeOffTimer);
        takeOff_ = TakeOff::None;
        InvalidateRect(hwnd_, &offBox, FALSE);
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (memory_) {
        const RECT& r = ps.rcPaint;
        const bool screenUnknown = takingOffThen == TakeOff::Sentinel || takingOffThen == TakeOff::Key ||
                                   (takingOffThen == TakeOff::Off && !takeOffSeen_);
        // Every mark drawn since the last paint is pending, and its box was
        // invalidated: it lies in r. Each mark pixel the screen shows has been
        // shown (and, where the screen could be read, kept beneath) before.
        if (copies_.guarded() && visible_ && !pending_.empty()) {
            const LONGLONG began = counterNow();
            GdiFlush();  // the surface is read below
            // One stamp for the paint: the boxes' pixels are witnesses of each
            // other's marks.
            const uint32_t stamp = nextStamp();
            for (const RECT& pendingBox : pending_) {
                const RECT box = intersect(r, pendingBox);
                if (emptyRect(box) || !newMarkIn(box)) continue;
                if (screenUnknown && !emptyRect(intersect(box, offBox))) {
                    recordBeneath(beneathLayers(), boxOf(box), nullptr, 0, 0);
                    continue;
                }
                // Inside the last capture's box, what it read will do: the
                // aim's marks lie mostly there, drawn right after it.
                const RECT& c = lastCaptureBox_;
                if (lastCaptureStamp_ != 0 && box.left >= c.left && box.top >= c.top && box.right <= c.right &&
                    box.bottom <= c.bottom) {
                    const int stride = c.right - c.left;
                    recordBeneath(beneathLayers(), boxOf(box),
                                  lastCapture_.data() + static_cast<size_t>(box.top - c.top) * stride + (box.left - c.left),
                                  stride, lastCaptureStamp_);
                } else {
                    recordUnderPaint(box, stamp);
                }
            }
            keepTicks_ = counterNow() - began;
            pending_.clear();
        }
        // Where copies leave the overlay out nothing is kept beneath, so
        // nothing stays pending; where they show it, a hidden overlay's marks
        // are not shown by this paint and stay pending until it is shown.
        if (!copies_.guarded()) pending_.clear();
        if (takingOffThen != TakeOff::None && copies_.guarded() && visible_) {
            // The marks of the box not drawn anew go back on the screen with
            // nothing kept beneath them (what was, went with them).
            GdiFlush();
            recordBeneath(beneathLayers(), boxOf(offBox), nullptr, 0, 0);
        }
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory_, r.left, r.top, SRCCOPY);
        if (takingOffThen != TakeOff::None) noteShown(offBox);
    }
    EndPaint(hwnd_, &ps);
    // Marks that never got off: the reads refused for them are asked again
    // (and take them off again where they still need it).
    if ((takingOffThen == TakeOff::Sentinel || takingOffThen == TakeOff::Key) && marksOff_) marksOff_();
}

// Whether box (overlay-relative) holds a mark not shown yet: the aim tick
// draws the same marks again twice a second, and what lies beneath them was
// kept when they were first shown.
bool OverlayWindow::newMarkIn(const RECT& box) const {
    for (int y = box.top; y < box.bottom; ++y) {
        const uint32_t* row = bits_ + static_cast<size_t>(y) * width_;
        const uint8_t* shown = shown_.data() + static_cast<size_t>(y) * width_;
        for (int x = box.left; x < box.right; ++x)
            if ((row[x] & 0x00FFFFFFu) != KeySurface && !shown[x]) return true;
    }
    return false;
}

// Keeps what the screen shows in box (overlay-relative) beneath the marks
// about to be painted there. Off the aim's path: the cursor is placed before
// the marks are painted.
void OverlayWindow::recordUnderPaint(const RECT& box, uint32_t stamp) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    DibSurface& screen = screenScratch();
    GdiFlush();
    if (!screen.atLeast(w, h)) {
        recordBeneath(beneathLayers(), boxOf(box), nullptr, 0, 0);
        return;
    }
    copyFromScreen(screen.dc(), 0, 0, w, h, left_ + box.left, top_ + box.top);
    GdiFlush();
    recordBeneath(beneathLayers(), boxOf(box), screen.bits(),
                  screen.width(), stamp);
}

bool OverlayWindow::showsMarkIn(int x, int y, const uint32_t* pixels, int width) const {
    if (!copies_.guarded()) return false;
    const int ry = y - top_;
    if (ry < onScreenBox_.top || ry >= onScreenBox_.bottom) return false;
    const int from = std::max(x - left_, static_cast<int>(onScreenBox_.left));
    const int to = std::min(x - left_ + width, static_cast<int>(onScreenBox_.right));
    const size_t row = static_cast<size_t>(ry) * width_;
    for (int rx = from; rx < to; ++rx)
        if (onScreen_.shows(row + rx, pixels[rx - (x - left_)])) return true;
    return false;
}

bool OverlayWindow::capture(const RECT& screen, uint32_t* bits, int stride, const std::function<void()>& copy) {
    const RECT relative{screen.left - left_, screen.top - top_, screen.right - left_, screen.bottom - top_};
    const RECT marked = intersect(relative, onScreenBox_);
    // The part of the read over the overlay, and where it starts in bits.
    const RECT over = intersect(relative, RECT{0, 0, width_, height_});
    if (!copies_.guarded() || emptyRect(over)) {
        copy();
        return true;
    }
    uint32_t* at = bits + static_cast<ptrdiff_t>(over.top - relative.top) * stride + (over.left - relative.left);
    copy();
    GdiFlush();
    const uint32_t stamp = nextStamp();
    if (emptyRect(marked)) {
        keepCapture(over, at, stride, stamp);
        readMade(screen);
        return true;
    }
    const Box box = boxOf(over);
    // Marks on their way off, not off yet: the screen there shows the
    // sentinel, or stale marks; the read waits for its turn.
    const RECT offPart = intersect(over, takeOffBox_);
    if (goingOffIn(screen)) return false;
    // Where the copy shows the window beneath again, the mask lets go: it
    // holds what the screen may still show, not every mark of the session
    // (a take-off paints its sentinel at every masked pixel of its box).
    // Looked for until the index holds the layers for this read: aim after
    // aim at the same marks, the game has repainted what it will, and the
    // look costs more than the patch. What is let go was read by the index too.
    if (takeOff_ != TakeOff::Sentinel && takeOff_ != TakeOff::Key &&
        !beneathIndex_.holds(layersToRead(), box, boxOf(marked)) &&
        forgetRepainted(layersToRead(), onScreen_, box, at, stride, boxOf(marked)) > 0)
        beneathIndex_.forget();
    // Marks reach the screen only within onScreenBox_: only there are the
    // copy's pixels looked at. The layers change only when marks are painted
    // or taken off: between those, the captures of aim after aim read them
    // through the same index.
    const int restored = beneathIndex_.restore(layersToRead(), box, at, stride, boxOf(marked));
    if (restored < 0) {
        // The exact way: refused, the marks taken off; the read asked again
        // once they are off sees what lies beneath, and keeps it.
        ++cleanedCaptures_;
        takeOff(screen);
        return false;
    }
    if (takeOff_ == TakeOff::Off && !emptyRect(offPart)) {
        // The marks were off there: what the read saw lies beneath them.
        const uint32_t cleanStamp = nextStamp();
        if (takeOffSeen_) {
            recordBeneath(beneathLayers(), boxOf(offPart),
                          at + static_cast<ptrdiff_t>(offPart.top - over.top) * stride + (offPart.left - over.left),
                          stride, cleanStamp, true);
            keepCapture(over, at, stride, cleanStamp);
        } else {
            lastCaptureStamp_ = 0;
        }
    } else {
        if (restored > 0) ++keptCaptures_;
        keepCapture(over, at, stride, stamp);
    }
    readMade(screen);
    return true;
}

// Keeps the screen read in box (overlay-relative; what lies beneath the
// marks, as of `stamp`) for the paint of the marks the aim draws next.
void OverlayWindow::keepCapture(const RECT& box, const uint32_t* bits, int stride, uint32_t stamp) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    lastCapture_.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(lastCapture_.data() + static_cast<size_t>(y) * w, bits + static_cast<ptrdiff_t>(y) * stride,
                    static_cast<size_t>(w) * 4);
    lastCaptureBox_ = box;
    lastCaptureStamp_ = stamp;
}

// Paints box (overlay-relative) on the window straight from `bits` (a
// box-sized 0x00RRGGBB block, `stride` pixels a row), or from the surface
// when bits is null, without waiting for WM_PAINT.
void OverlayWindow::presentRect(const RECT& box, const uint32_t* bits, int stride) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0) return;
    HDC source = memory_;
    int sx = box.left, sy = box.top;
    if (bits) {
        DibSurface& scratch = presentScratch();
        if (!scratch.atLeast(w, h)) return;
        GdiFlush();
        for (int y = 0; y < h; ++y)
            std::memcpy(scratch.bits() + static_cast<size_t>(y) * scratch.width(),
                        bits + static_cast<size_t>(y) * stride, static_cast<size_t>(w) * 4);
        source = scratch.dc();
        sx = sy = 0;
    }
    {
        const WindowDc dc(hwnd_);
        BitBlt(dc.get(), box.left, box.top, w, h, source, sx, sy, SRCCOPY);
    }
    GdiFlush();
}

void OverlayWindow::takeOff(const RECT& screen) {
    if (!copies_.guarded() || !hwnd_) return;
    RECT box = intersect(RECT{screen.left - left_, screen.top - top_, screen.right - left_, screen.bottom - top_},
                         onScreenBox_);
    if (emptyRect(box)) return;
    if (takingOff()) {
        const RECT wider = unite(box, takeOffBox_);
        const bool within = wider.left == takeOffBox_.left && wider.top == takeOffBox_.top &&
                            wider.right == takeOffBox_.right && wider.bottom == takeOffBox_.bottom;
        // Under way there: its looks go on. Off, and met again: a pixel the
        // mask still holds (a mark drawn since) goes off too.
        if (within && takeOff_ != TakeOff::Off) return;
        box = wider;
    }
    takeOffBox_ = box;
    takeOffSeen_ = true;
    takeOffRead_ = false;
    ++marksTakenOff_;
    ++guardSentinels_;
    paintTakeOff(true);
    takeOff_ = TakeOff::Sentinel;
    takeOffSince_ = GetTickCount64();
    SetTimer(hwnd_, TakeOffTimer, TakeOffLookMs, nullptr);
}

// Paints the take-off's box in the key colour, with the sentinel at every
// pixel where the screen may show a mark of ours when `sentinel`.
void OverlayWindow::paintTakeOff(bool sentinel) {
    const RECT& box = takeOffBox_;
    const int w = box.right - box.left, h = box.bottom - box.top;
    std::vector<uint32_t> block(static_cast<size_t>(w) * h, KeySurface);
    if (sentinel)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y + box.top) * width_ + x + box.left;
                if (!onScreen_.any(i)) continue;
                block[static_cast<size_t>(y) * w + x] = SentinelSurface;
                // The screen may show it there until the pixel is seen
                // without our colours, whatever becomes of this take-off (a
                // paint of the overlay may end it first): a read never takes
                // it for the game's.
                onScreen_.note(i, SentinelSurface);
            }
    presentRect(box, block.data(), w);
}

bool OverlayWindow::goingOffIn(const RECT& screen) const {
    if (takeOff_ != TakeOff::Sentinel && takeOff_ != TakeOff::Key) return false;
    const RECT relative{screen.left - left_, screen.top - top_, screen.right - left_, screen.bottom - top_};
    return !emptyRect(intersect(relative, takeOffBox_));
}

void OverlayWindow::readMade(const RECT& screen) {
    if (takeOff_ != TakeOff::Off) return;
    const RECT relative{screen.left - left_, screen.top - top_, screen.right - left_, screen.bottom - top_};
    if (!emptyRect(intersect(relative, takeOffBox_))) takeOffRead_ = true;
}

void OverlayWindow::stepTakeOff() {
    const ULONGLONG now = GetTickCount64();
    const RECT& box = takeOffBox_;
    switch (takeOff_) {
        case TakeOff::None:
            KillTimer(hwnd_, TakeOffTimer);
            return;
        case TakeOff::Sentinel: {
            const bool shows = screenShows(box, true);
            if (!shows && now - takeOffSince_ < OwnPaintDeadlineMs) return;
            takeOffSeen_ = shows;
            paintTakeOff(false);
            takeOff_ = TakeOff::Key;
            takeOffSince_ = now;
            return;
        }
        case TakeOff::Key: {
            const bool clean = screenShows(box, false);
            if (!clean && now - takeOffSince_ < RepaintDeadlineMs) return;
            // Past a deadline the read goes ahead with what the screen shows.
            takeOffSeen_ = takeOffSeen_ && clean;
            const int w = box.right - box.left;
            for (int y = box.top; y < box.bottom; ++y) {
                for (int x = box.left; x < box.right; ++x) onScreen_.forget(static_cast<size_t>(y) * width_ + x);
                std::fill_n(shown_.begin() + static_cast<ptrdiff_t>(y) * width_ + box.left, w, 0);
            }
            beneathIndex_.forget();
            takeOff_ = TakeOff::Off;
            takeOffSince_ = now;
            if (marksOff_) marksOff_();
            return;
        }
        case TakeOff::Off:
            if (!takeOffRead_ && now - takeOffSince_ < MarksOffDeadlineMs) return;
            putBack();
            return;
    }
}

// The marks of the take-off's box back on the screen, nothing kept beneath
// them but what a read made while they were off saw.
void OverlayWindow::putBack() {
    KillTimer(hwnd_, TakeOffTimer);
    const TakeOff was = takeOff_;
    takeOff_ = TakeOff::None;
    if (was == TakeOff::None) return;
    const RECT box = takeOffBox_;
    GdiFlush();
    recordBeneath(beneathLayers(), boxOf(box), nullptr, 0, 0);
    presentRect(box, nullptr, 0);
    noteShown(box);
    if (was != TakeOff::Off && marksOff_) marksOff_();
}

// One read of the screen under box: whether every masked pixel shows the
// sentinel (wantSentinel) or none does.
bool OverlayWindow::screenShows(const RECT& box, bool wantSentinel) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    DibSurface& screen = screenScratch();
    if (!screen.atLeast(w, h)) return false;
    ++guardLooks_;
    // Pixels off every monitor are never shown, so never change.
    const RECT desktop = virtualScreen();
    copyFromScreen(screen.dc(), 0, 0, w, h, left_ + box.left, top_ + box.top);
    GdiFlush();
    for (int y = 0; y < h; ++y) {
        const int sy = top_ + box.top + y;
        if (sy < desktop.top || sy >= desktop.bottom) continue;
        const size_t mask = static_cast<size_t>(y + box.top) * width_ + box.left;
        const uint32_t* row = screen.bits() + static_cast<size_t>(y) * screen.width();
        for (int x = 0; x < w; ++x) {
            const int sx = left_ + box.left + x;
            if (!onScreen_.any(mask + x) || sx < desktop.left || sx >= desktop.right) continue;
            if (((row[x] & 0x00FFFFFFu) == SentinelSurface) != wantSentinel) return false;
        }
    }
    return true;
}

LRESULT CALLBACK OverlayWindow::probeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<OverlayWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
            break;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            SetPixelV(dc, 0, 0, SentinelColour);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_TIMER:
            if (self && wParam == ProbeTimer) {
                self->lookAtProbe();
                return 0;
            }
            break;
        // Another monitor layout, depth or compositor may show or leave out
        // layered windows otherwise: found out afresh.
        case WM_DISPLAYCHANGE:
        case WM_DWMCOMPOSITIONCHANGED:
            if (self) self->startProbe();
            break;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK OverlayWindow::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<OverlayWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
            break;
        }
        case WM_ERASEBKGND:
            return 1;  // the surface covers everything
        case WM_PAINT:
            if (self) {
                self->paint();
                return 0;
            }
            break;
        case WM_TIMER:
            if (self && wParam == TakeOffTimer) {
                self->stepTakeOff();
                return 0;
            }
            break;
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace velmora::win32
