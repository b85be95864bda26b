/*
 * Plays the desktop in memory for tests: windows, screen pixels, the overlay, files, settings and
 * input are fields a test sets, while counters and logs record what the program asked for. A
 * screen read lays the overlay surface over the screen in copiedPixel; once the copies probe says
 * guarded, a read that meets a colour noted in markColours goes through takeMarksOff. With lagging
 * paints such a read is refused until calls to settle() have moved the take-off step on. Slow disk
 * operations and later jobs wait in queues in the same way, until releaseDisk() or runWork() is
 * called.
 */
#include "fake/fake_desktop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/colours.h"
#include "model/texts.h"

namespace velmora {

FakeDesktop::FakeDesktop(int screenWidth, int screenHeight, uint32_t fill)
    : screen(screenWidth, screenHeight, fill), gameTitle(text::GameTitle) {}

// Windows keep the order they were added in, and each lookup takes the first match, so of two
// windows with the game's title findGameWindow returns the earlier one.
WindowHandle FakeDesktop::addWindow(uint32_t processId, const std::string& title, Box rect) {
    FakeWindow w;
    w.handle = nextHandle_++;
    w.processId = processId;
    w.title = title;
    w.rect = rect;
    windows.push_back(w);
    return w.handle;
}

// Changes only the screen beneath the overlay; marks on the overlay surface still lie over the new
// pixels when copiedPixel reads them.
void FakeDesktop::paint(const Image& image, int x, int y) {
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i) screen.set(x + i, y + j, image.pixels[static_cast<size_t>(j) * image.width + i]);
}

// Puts the value in place even when storeWritable is false, so a test can prepare a store that
// writeSetting then refuses to change.
void FakeDesktop::setStoredText(const std::string& key, const std::string& value) {
    store[key] = StoredSetting{StoredSetting::Kind::Text, value};
}

// Replays the log: a Clear drops all marks before it, while Show and Place are passed over.
// Circle, Clear, Line leaves just the Line. Marks drawn while the overlay is hidden are included
// too.
std::vector<OverlayOp> FakeDesktop::overlayShown() const {
    std::vector<OverlayOp> shown;
    for (const OverlayOp& op : overlayLog) {
        if (op.kind == OverlayOp::Kind::Clear) shown.clear();
        else if (op.kind == OverlayOp::Kind::Circle || op.kind == OverlayOp::Kind::Line) shown.push_back(op);
    }
    return shown;
}

// A timer that was never set counts as off.
bool FakeDesktop::timerEnabled(TimerId id) const {
    auto it = timers.find(static_cast<int>(id));
    return it != timers.end() && it->second;
}

// Matches the whole title exactly and returns 0 when there is none. Hidden and minimised windows
// are found as well; windowShown and windowMinimised tell those apart.
WindowHandle FakeDesktop::findGameWindow() {
    ++windowSearches;
    for (const FakeWindow& w : windows)
        if (w.title == gameTitle) return w.handle;
    return 0;
}

uint32_t FakeDesktop::windowProcessId(WindowHandle h) {
    for (const FakeWindow& w : windows)
        if (w.handle == h) return w.processId;
    return 0;
}

// The handles are copied first, so a step that adds or removes windows cannot invalidate the loop.
// A window removed on the way still has its handle passed on.
void FakeDesktop::enumTopLevelWindows(void (*step)(WindowHandle, void*), void* context) {
    std::vector<WindowHandle> handles;
    for (const FakeWindow& w : windows) handles.push_back(w.handle);
    for (WindowHandle h : handles) step(h, context);
}

namespace {

// What marks going off show for a moment: a colour no mark uses.
constexpr uint32_t GuardSentinel = 0xFD01FE;

// The product is worked out in double, so it cannot overflow 32 bits, and is rounded to nearest
// with halves away from zero: 100 from 150 to 100 is 66.67, giving 67.
int32_t scaled(int32_t v, int from, int to) {
    return static_cast<int32_t>(std::lround(static_cast<double>(v) * to / from));
}

}  // namespace

// A non-zero logicalAtPercent means the stored rectangle is in physical pixels and the caller is
// told the logical one: at 150, a right edge of 1200 is reported as 800. An unknown handle gives a
// default Box.
Box FakeDesktop::windowRect(WindowHandle h) {
    for (const FakeWindow& w : windows) {
        if (w.handle != h) continue;
        if (w.logicalAtPercent == 0) return w.rect;
        const int p = w.logicalAtPercent;
        return Box{scaled(w.rect.left, p, 100), scaled(w.rect.top, p, 100), scaled(w.rect.right, p, 100),
                          scaled(w.rect.bottom, p, 100)};
    }
    return Box{};
}

// Goes the opposite way to windowRect, but the rounding does not always undo itself: at 150,
// physical 100 is reported as 67, and 67 comes back as 100.5, rounded to 101. Points of unscaled
// or unknown windows pass through unchanged.
Point FakeDesktop::logicalToPhysical(WindowHandle h, Point p) {
    for (const FakeWindow& w : windows)
        if (w.handle == h && w.logicalAtPercent != 0)
            return Point{scaled(p.x, 100, w.logicalAtPercent), scaled(p.y, 100, w.logicalAtPercent)};
    return p;
}

// Counts the query before looking, so unknown handles count too. An entry in dpi is used only
// while its window exists; a window without one gets the default WindowDpi.
WindowDpi FakeDesktop::windowDpi(WindowHandle h) {
    ++dpiQueries;
    for (const FakeWindow& w : windows)
        if (w.handle == h) return dpi.count(h) != 0 ? dpi.at(h) : WindowDpi{};
    return WindowDpi{};
}

bool FakeDesktop::windowShown(WindowHandle h) {
    for (const FakeWindow& w : windows)
        if (w.handle == h) return w.shown && !w.minimised;
    return false;
}

// advancedColourUnknown wins over toneMapped. toneMapped is also the flag that shifts the colours
// of screen reads, so the two can disagree only when the answer is Unknown.
AdvancedColour FakeDesktop::advancedColour(WindowHandle h) {
    for (const FakeWindow& w : windows)
        if (w.handle == h) {
            if (advancedColourUnknown) return AdvancedColour::Unknown;
            return toneMapped ? AdvancedColour::On : AdvancedColour::Off;
        }
    return AdvancedColour::Unknown;
}

ProcessRights FakeDesktop::processRights(uint32_t processId) {
    ++rightsQueries;
    auto it = rights.find(processId);
    return it != rights.end() ? it->second : ownRights;
}

// A move by the user's hand: it works even while cursorMovesRefused is set and is not added to
// cursorMoves. hookInstalled stays true after the system has removed the hook, so only the count
// of calls that fails to rise gives the loss away.
void FakeDesktop::moveMouse(int x, int y) {
    cursor = Point{x, y};
    if (hookInstalled && !hookRemovedBySystem && !hookBlind) ++hookCalls;
}

// The probe count always rises but hookCalls only for a live hook, so a difference between the two
// shows a hook that is no longer called.
void FakeDesktop::probeMouseHook() {
    ++hookProbes;
    if (hookInstalled && !hookRemovedBySystem && !hookBlind) ++hookCalls;
}

// The rights belong to the one process, but the refused cursor moves and the blind hook hold for
// the whole desktop until a test resets those flags.
void FakeDesktop::elevateGame(uint32_t processId, bool denied) {
    rights[processId] = denied ? ProcessRights{false, true, false, 0} : ProcessRights{true, false, true, 0x3000};
    cursorMovesRefused = true;
    hookBlind = true;
}

uint32_t FakeDesktop::toneMap(uint32_t colour) {
    // Each channel lifted a little towards white, as a display's SDR-in-HDR
    // brightness does: close to the game's colours, never equal to them.
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (colour >> shift) & 0xFFu;
        // 0 becomes 0 + 15 + 1 = 16 and 200 becomes 200 + 3 + 1 = 204. 255 would reach 256 and is
        // held at 255, as the extra bit would spill into the next channel.
        out |= (c + (255 - c) / 16 + 1 > 255 ? 255u : c + (255 - c) / 16 + 1) << shift;
    }
    return out;
}

bool FakeDesktop::windowMinimised(WindowHandle h) {
    for (const FakeWindow& w : windows)
        if (w.handle == h) return w.minimised;
    return false;
}

// Turns a screen place into a row-major index of the overlay surface, or -1 outside it. With the
// overlay at (100, 50) and a surface 200 wide, (103, 52) gives 2 * 200 + 3 = 403. The bounds are
// the surface's, which is at least one pixel each way even when overlayRect is empty.
long FakeDesktop::overlayIndex(int x, int y) const {
    const int ox = x - overlayRect.left, oy = y - overlayRect.top;
    if (ox < 0 || oy < 0 || ox >= overlaySurface.width || oy >= overlaySurface.height) return -1;
    return static_cast<long>(oy) * overlaySurface.width + ox;
}

// Gives the colour before tone mapping, because callers compare it with the colours in markColours
// and map it only afterwards.
int32_t FakeDesktop::copiedPixel(int x, int y) const {
    const int32_t c = screen.pixelAt(x, y);
    if (c == PixelOutside || overlayLeftOutOfCopies || !overlayVisible) return c;
    const long i = overlayIndex(x, y);
    if (i < 0) return c;
    const uint32_t mark = overlaySurface.pixels[static_cast<size_t>(i)];
    // Marks going off show the sentinel where the screen may show them, then
    // nothing; the paints reach copies only at the settles.
    if (inTakeOff(x, y)) {
        // In step 1 neither line applies and the mark is still seen, since the sentinel has been
        // painted but has not reached the screen.
        if (takeOffStep_ == 2 && markColours.any(static_cast<size_t>(i))) return static_cast<int32_t>(GuardSentinel);
        if (takeOffStep_ >= 2) return c;
    }
    // The key colour is the transparent part of the overlay, so the screen shows through it.
    return mark == OverlayKeyColour ? c : static_cast<int32_t>(mark);
}

// Right and bottom are exclusive, and step 0 means no take-off is under way, whatever box was left
// behind.
bool FakeDesktop::inTakeOff(int x, int y) const {
    return takeOffStep_ != 0 && x >= takeOffBox_.left && x < takeOffBox_.right && y >= takeOffBox_.top &&
           y < takeOffBox_.bottom;
}

// Every mark the overlay shows may be on the screen from now on, in its colour.
void FakeDesktop::noteShownMarks() {
    if (!copiesProbe.guarded() || !overlayVisible) return;
    for (size_t i = 0; i < overlaySurface.pixels.size(); ++i)
        if (overlaySurface.pixels[i] != OverlayKeyColour) {
            // The key colour is noted beside the mark's own, so either one read at this pixel
            // counts as possibly coming from the overlay.
            markColours.note(i, overlaySurface.pixels[i]);
            markColours.note(i, OverlayKeyColour);
        }
}

// True tells the caller to read the bare screen now; false means the read is refused and must be
// asked again once settle() has brought the marks off.
bool FakeDesktop::takeMarksOff(const Box& box) {
    ++copiesMeetingMarks;
    if (!overlayPaintsLag) {
        // The sentinel painted and seen at once, the key painted and seen at
        // once: the read sees beneath, and the marks come back after it.
        ++guardSentinelPaints;
        guardLooks += 2;
        return true;
    }
    ++refusedReads;
    if (takeOffStep_ == 0) {
        ++guardSentinelPaints;
        takeOffStep_ = 1;
        takeOffBox_ = box;
    } else if (takeOffStep_ >= 3) {
        // Off, and a mark met again (drawn since, or beside the box): the wider box goes off.
        takeOffBox_ = Box{std::min(box.left, takeOffBox_.left), std::min(box.top, takeOffBox_.top),
                                 std::max(box.right, takeOffBox_.right), std::max(box.bottom, takeOffBox_.bottom)};
        ++guardSentinelPaints;
        takeOffStep_ = 1;
    } else {
        // Still going off, so the box grows to cover both reads and the step stays as it is:
        // columns 10 to 20 joined with 15 to 30 become 10 to 30.
        takeOffBox_ = Box{std::min(box.left, takeOffBox_.left), std::min(box.top, takeOffBox_.top),
                                 std::max(box.right, takeOffBox_.right), std::max(box.bottom, takeOffBox_.bottom)};
    }
    return false;
}

// One call is one step. A refused read starts step 1; two settles reach step 3, where reads in the
// box see the bare screen; two more return to step 0 and the marks show again. In step 0 nothing
// happens.
void FakeDesktop::settle() {
    switch (takeOffStep_) {
        case 1:  // the sentinel reaches the screen; the look sees it, the key is painted
            ++guardLooks;
            takeOffStep_ = 2;
            break;
        case 2:  // the key reaches it: the marks are off
            ++guardLooks;
            takeOffStep_ = 3;
            // With the marks seen gone, their colours are forgotten here, otherwise the repeated
            // read would meet them again. The box may reach past the overlay, hence the index
            // check.
            for (int y = takeOffBox_.top; y < takeOffBox_.bottom; ++y)
                for (int x = takeOffBox_.left; x < takeOffBox_.right; ++x) {
                    const long at = overlayIndex(x, y);
                    if (at >= 0) markColours.forget(static_cast<size_t>(at));
                }
            ++marksOffEvents;
            break;
        case 3:  // off, no read yet: they stay off a while
            takeOffStep_ = 4;
            break;
        case 4:
            takeOffStep_ = 0;
            // The surface kept its marks all along, so their colours, forgotten in step 2, have to
            // be noted again as they return.
            noteShownMarks();
            break;
        default:
            break;
    }
}

// Reading the count resets it, so each event is handed out once.
int FakeDesktop::takeMarksOffEvents() {
    const int n = marksOffEvents;
    marksOffEvents = 0;
    return n;
}

// Run before the overlay is drawn on, cleared, shown or moved. In steps 1 and 2 it also raises the
// event, because settle() does nothing in step 0 and a caller waiting for the marks to go would
// never be told.
void FakeDesktop::endTakeOff() {
    if (takeOffStep_ == 0) return;
    // Marks that never got off: the refused reads are asked again.
    if (takeOffStep_ < 3) ++marksOffEvents;
    takeOffStep_ = 0;
}

// Returns 0xFFFFFFFF both for a place off the screen and for a refused read.
uint32_t FakeDesktop::screenPixel(int x, int y) {
    uint32_t colour = 0xFFFFFFFFu;
    const Point p{x, y};
    return screenPixels(&p, 1, &colour) ? colour : 0xFFFFFFFFu;
}

// Refused points and points off the screen both keep 0xFFFFFFFF, but only a refusal makes the
// result false. The loop goes on after a refusal, so later points can widen the same take-off box.
bool FakeDesktop::screenPixels(const Point* points, size_t count, uint32_t* colours) {
    bool sound = true;
    for (size_t k = 0; k < count; ++k) {
        const int x = points[k].x, y = points[k].y;
        colours[k] = 0xFFFFFFFFu;
        if (!screen.contains(x, y)) continue;
        const uint32_t seen = static_cast<uint32_t>(copiedPixel(x, y));
        const long i = overlayIndex(x, y);
        const bool goingOff = overlayPaintsLag && (takeOffStep_ == 1 || takeOffStep_ == 2) && inTakeOff(x, y);
        if (!goingOff && (!copiesProbe.guarded() || i < 0 || !markColours.shows(static_cast<size_t>(i), seen))) {
            colours[k] = toneMapped ? toneMap(seen) : seen;
            continue;
        }
        // One of our colours where one of our marks may be: read beneath them.
        if (goingOff || !takeMarksOff(Box{x, y, x + 1, y + 1})) {
            // takeMarksOff counts its own refusals; a point already going off never reaches it and
            // is counted here.
            if (goingOff) ++refusedReads;
            sound = false;
            continue;
        }
        const auto beneath = static_cast<uint32_t>(screen.pixelAt(x, y));
        colours[k] = toneMapped ? toneMap(beneath) : beneath;
    }
    return sound;
}

// On false, `into` has still been filled, with what copies showed at that moment, marks included.
bool FakeDesktop::captureScreen(int left, int top, int w, int h, Image& into) {
    ++captures;
    lastCapture = Box{left, top, left + w, top + h};
    // Runs before any pixel is read, so a test can change the screen in time for this very
    // capture.
    if (onCapture) onCapture();
    if (into.width != w || into.height != h) into = Image(w < 0 ? 0 : w, h < 0 ? 0 : h);
    bool meetsMarks = false, goingOff = false;
    for (int j = 0; j < into.height; ++j)
        for (int i = 0; i < into.width; ++i) {
            const int32_t c = copiedPixel(left + i, top + j);
            // Places off the screen become black before tone mapping, so with toneMapped they read
            // as 0x101010.
            const uint32_t v = c == PixelOutside ? 0u : static_cast<uint32_t>(c);
            into.set(i, j, toneMapped ? toneMap(v) : v);
            if (overlayPaintsLag && (takeOffStep_ == 1 || takeOffStep_ == 2) && inTakeOff(left + i, top + j))
                goingOff = true;
            if (meetsMarks || !copiesProbe.guarded() || c == PixelOutside) continue;
            const long at = overlayIndex(left + i, top + j);
            meetsMarks = at >= 0 && markColours.shows(static_cast<size_t>(at), static_cast<uint32_t>(c));
        }
    // Marks on their way off the screen there: the read waits its turn.
    if (goingOff) {
        ++refusedReads;
        return false;
    }
    if (!meetsMarks) return true;
    if (!takeMarksOff(lastCapture)) return false;
    // The marks are off for this moment, so the whole area is read again from the screen alone.
    // noteShownMarks then puts back the forgotten colours, as the marks return after the read.
    for (int j = 0; j < into.height; ++j)
        for (int i = 0; i < into.width; ++i) {
            const int32_t c = screen.pixelAt(left + i, top + j);
            const uint32_t v = c == PixelOutside ? 0u : static_cast<uint32_t>(c);
            into.set(i, j, toneMapped ? toneMap(v) : v);
            const long at = overlayIndex(left + i, top + j);
            if (at >= 0) markColours.forget(static_cast<size_t>(at));
        }
    noteShownMarks();
    return true;
}

// Row i of `into` is screen row ys[i], in whatever order they are given. Each row is a capture of
// its own, raising `captures` and calling onCapture. A refused row is still copied and the rest
// still read, but the result is false.
bool FakeDesktop::captureScreenRows(int left, int width, const std::vector<int>& ys, Image& into) {
    const int w = width < 0 ? 0 : width;
    if (into.width != w || into.height != static_cast<int>(ys.size())) into = Image(w, static_cast<int>(ys.size()));
    Image row;
    bool sound = true;
    for (size_t i = 0; i < ys.size(); ++i) {
        if (!captureScreen(left, ys[i], width, 1, row)) sound = false;
        if (row.width == w && w > 0) std::copy(row.row(0), row.row(0) + w, into.row(static_cast<int>(i)));
    }
    return sound;
}

// A move by the program: only successful ones are recorded, and unlike moveMouse it never counts
// as a hook call.
bool FakeDesktop::setCursorPos(int x, int y) {
    if (cursorMovesRefused) {
        ++refusedCursorMoves;
        return false;
    }
    cursor = Point{x, y};
    cursorMoves.push_back(cursor);
    return true;
}

void FakeDesktop::setTimer(TimerId id, bool enabled) { timers[static_cast<int>(id)] = enabled; }

// The probe learns of overlayLeftOutOfCopies here, while copiedPixel looks at the flag on every
// read, so a test has to set it before the overlay is created for the two to agree.
void FakeDesktop::createOverlay() {
    overlayCreated = true;
    calls.push_back("createOverlay");
    // The sentinel pixel, read back at once: nothing lags in memory.
    copiesProbe.painted();
    copiesProbe.look(!overlayLeftOutOfCopies, true);
}

void FakeDesktop::clearOverlay() {
    endTakeOff();
    ++overlayChangeCount;
    overlayLog.push_back({OverlayOp::Kind::Clear});
    // The screen may show the cleared marks until it is seen without them.
    std::fill(overlaySurface.pixels.begin(), overlaySurface.pixels.end(), OverlayKeyColour);
}

// Coordinates are relative to the overlay, not the screen, and anything outside is dropped, so the
// shapes need no clipping. Marks drawn while hidden are not noted here; showOverlay does that.
void FakeDesktop::drawOnSurface(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= overlaySurface.width || y >= overlaySurface.height) return;
    const size_t i = static_cast<size_t>(y) * overlaySurface.width + x;
    overlaySurface.pixels[i] = colour;
    if (copiesProbe.guarded() && overlayVisible) {
        markColours.note(i, colour);
        markColours.note(i, OverlayKeyColour);
    }
}

void FakeDesktop::overlayMarks(const std::vector<Mark>& marks) {
    for (const Mark& m : marks) {
        if (m.kind == Mark::Kind::Circle)
            overlayCircle(m.a, m.b, m.c, m.colour);
        else
            overlayLine(m.a, m.b, m.c, m.d, m.colour);
    }
}

void FakeDesktop::overlayCircle(float x, float y, float radius, uint32_t colour) {
    endTakeOff();
    ++overlayChangeCount;
    overlayLog.push_back({OverlayOp::Kind::Circle, x, y, radius, 0, colour});
    // A one-pixel outline: the pixels within half a pixel of the circle.
    const int x0 = static_cast<int>(std::floor(x - radius - 1)), x1 = static_cast<int>(std::ceil(x + radius + 1));
    const int y0 = static_cast<int>(std::floor(y - radius - 1)), y1 = static_cast<int>(std::ceil(y + radius + 1));
    // Tests every pixel of the bounding box. For centre (10, 10) and radius 5, (13, 14) lies at
    // distance 5 and is drawn, while (14, 14) lies at 5.66 and is not.
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i)
            if (std::fabs(std::hypot(i - x, j - y) - radius) <= 0.5f) drawOnSurface(i, j, colour);
}

void FakeDesktop::overlayLine(float x1, float y1, float x2, float y2, uint32_t colour) {
    endTakeOff();
    ++overlayChangeCount;
    overlayLog.push_back({OverlayOp::Kind::Line, x1, y1, x2, y2, colour});
    // Bresenham's line, its last point left out.
    int ax = static_cast<int>(std::nearbyint(x1)), ay = static_cast<int>(std::nearbyint(y1));
    const int bx = static_cast<int>(std::nearbyint(x2)), by = static_cast<int>(std::nearbyint(y2));
    const int dx = std::abs(bx - ax), dy = -std::abs(by - ay), sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int err = dx + dy;
    // e2 is taken before either update, so both tests see the same error and a step may go
    // diagonally. From (0, 0) to (3, 1) this draws (0, 0), (1, 0) and (2, 1). A line whose rounded
    // ends coincide draws nothing, though it is logged.
    while (ax != bx || ay != by) {
        drawOnSurface(ax, ay, colour);
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, ax += sx;
        if (e2 <= dx) err += dx, ay += sy;
    }
}

void FakeDesktop::showOverlay() {
    endTakeOff();
    overlayVisible = true;
    ++overlayChangeCount;
    overlayLog.push_back({OverlayOp::Kind::Show});
    // Has to follow overlayVisible being set, as it notes nothing for a hidden overlay.
    noteShownMarks();
}

// Placing at the same rectangle again is only logged. On a change, the surface keeps its pixels
// from the top-left corner, cut off or filled up with the key colour.
void FakeDesktop::placeOverlay(int left, int top, int width, int height) {
    const Box rect{left, top, left + width, top + height};
    if (rect.left != overlayRect.left || rect.top != overlayRect.top || rect.right != overlayRect.right ||
        rect.bottom != overlayRect.bottom) {
        ++overlayChangeCount;
        // Marks shown at the old place are painted in the key colour first (no
        // look, no wait), and what the surface keeps shows at the new place.
        endTakeOff();
        Image surface(std::max(width, 1), std::max(height, 1), OverlayKeyColour);
        for (int j = 0; j < std::min(surface.height, overlaySurface.height); ++j)
            for (int i = 0; i < std::min(surface.width, overlaySurface.width); ++i)
                surface.set(i, j, overlaySurface.pixels[static_cast<size_t>(j) * overlaySurface.width + i]);
        overlaySurface = surface;
        // Resized before noting, because the noted indices depend on the surface's width.
        markColours.resize(surface.width, surface.height);
        overlayRect = Box{left, top, left + surface.width, top + surface.height};
        noteShownMarks();
    }
    // Keeps the rectangle as asked, not as widened to one pixel, so asking again for an empty one
    // compares equal and is not counted as a change.
    overlayRect = rect;
    overlayLog.push_back({OverlayOp::Kind::Place, float(left), float(top), float(width), float(height)});
}

StoredSetting FakeDesktop::readSetting(const char* key) {
    auto it = store.find(key);
    return it == store.end() ? StoredSetting{} : it->second;
}

bool FakeDesktop::writeSetting(const char* key, const std::string& value) {
    if (!storeWritable) return false;
    store[key] = StoredSetting{StoredSetting::Kind::Text, value};
    return true;
}

// Sees only what has landed: a write still waiting in disk_ is not found. `bytes` is left alone
// when the file is missing.
bool FakeDesktop::readUserFile(const char* name, std::vector<uint8_t>& bytes) {
    auto it = userFiles.find(name);
    if (it == userFiles.end()) return false;
    bytes = it->second;
    return true;
}

bool FakeDesktop::writeUserFile(const char* name, const std::vector<uint8_t>& bytes) {
    if (!userFilesWritable) return false;
    userFiles[name] = bytes;
    ++userFileWrites;
    return true;
}

void FakeDesktop::removeUserFile(const char* name) {
    // After the writes asked before it, as the real writer does.
    if (!disk_.empty()) {
        // A removal carries no ticket, and land() reports no event for it.
        disk_.push_back(DiskOperation{DiskOperation::Kind::Remove, name, {}, 0});
        return;
    }
    userFiles.erase(name);
}

// Joins the queue whenever anything is waiting, even if slowDisk has since been turned off, so
// operations land in the order asked. Otherwise the write lands at once and its event is ready
// before the ticket is returned.
uint64_t FakeDesktop::writeUserFileLater(const char* name, std::vector<uint8_t> bytes) {
    ++laterWrites;
    DiskOperation op{DiskOperation::Kind::Write, name, std::move(bytes), ++lastTicket_};
    if (slowDisk || !disk_.empty()) disk_.push_back(std::move(op));
    else land(op);
    return lastTicket_;
}

// Queued behind earlier writes, so it returns what they wrote. Tickets come from the one counter
// shared with writes and later jobs, so no two of them are equal.
uint64_t FakeDesktop::readUserFileLater(const char* name) {
    ++laterReads;
    DiskOperation op{DiskOperation::Kind::Read, name, {}, ++lastTicket_};
    if (slowDisk || !disk_.empty()) disk_.push_back(std::move(op));
    else land(op);
    return lastTicket_;
}

void FakeDesktop::land(DiskOperation& op) {
    if (op.kind == DiskOperation::Kind::Remove) {
        userFiles.erase(op.name);
        return;
    }
    if (op.kind == DiskOperation::Kind::Read) {
        std::vector<uint8_t> bytes;
        const bool read = readUserFile(op.name.c_str(), bytes);
        readEvents.push_back(FileRead{op.ticket, read, std::move(bytes)});
        return;
    }
    // A refused write still gives an event, with false, so whoever holds the ticket gets an
    // answer.
    fileEvents.push_back(FileWritten{op.ticket, writeUserFile(op.name.c_str(), op.bytes)});
}

void FakeDesktop::releaseDisk() {
    std::vector<DiskOperation> held;
    held.swap(disk_);
    for (DiskOperation& op : held) land(op);
}

std::vector<FakeDesktop::FileRead> FakeDesktop::takeReadEvents() {
    std::vector<FileRead> events;
    events.swap(readEvents);
    return events;
}

// Without workLater the job has already run on return, and 0 says there is no ticket to wait for.
uint64_t FakeDesktop::runLater(std::function<void()> job) {
    ++laterWork;
    if (!workLater) {
        job();
        return 0;
    }
    work_.emplace_back(++lastTicket_, std::move(job));
    return lastTicket_;
}

std::vector<uint64_t> FakeDesktop::runWork() {
    std::vector<uint64_t> done;
    // The jobs are taken out first, so one queued by a running job waits for the next runWork()
    // and does not disturb this loop.
    auto jobs = std::move(work_);
    work_.clear();
    for (auto& [ticket, job] : jobs) {
        job();
        done.push_back(ticket);
    }
    return done;
}

std::vector<FakeDesktop::FileWritten> FakeDesktop::takeFileEvents() {
    std::vector<FileWritten> events;
    events.swap(fileEvents);
    return events;
}

// The time limit is ignored. A stuck disk with work waiting fails at once and keeps its queue;
// otherwise everything lands, and the events still have to be taken.
bool FakeDesktop::finishUserFileWrites(int) {
    ++finishWaits;
    calls.push_back("finishUserFileWrites");
    if (stuckDisk && !disk_.empty()) return false;
    releaseDisk();
    return true;
}

// `where` has two uses: the report's name on success, numbered from 1, and the reason on refusal.
bool FakeDesktop::writeReport(const std::vector<ReportFile>& files, std::string& where) {
    if (!reportsWritable) {
        where = reportRefusal;
        return false;
    }
    where = "reports\\" + std::to_string(reports.size() + 1);
    reports[where] = files;
    return true;
}

bool FakeDesktop::readProgramFile(const char* name, std::vector<uint8_t>& bytes) {
    calls.push_back(std::string("readProgramFile ") + name);
    auto it = programFiles.find(name);
    if (it == programFiles.end()) return false;
    bytes = it->second;
    return true;
}

bool FakeDesktop::anotherInstanceRunning() { return otherInstance; }

MessageAnswer FakeDesktop::messageBox(const std::string& text, const std::string& title, MessageIcon icon,
                                      MessageButtons buttons) {
    messages.push_back({text, title, icon, buttons});
    return nextAnswer;
}

// A failed install leaves no hook, even if one was there before. hookBlind is not cleared, so a
// new hook over an elevated game still gets no calls.
bool FakeDesktop::installMouseHook() {
    calls.push_back("installMouseHook");
    hookInstalled = !hookInstallFails;
    if (hookInstalled) hookRemovedBySystem = false;  // a new hook is called again
    return hookInstalled;
}

void FakeDesktop::removeMouseHook() {
    calls.push_back("removeMouseHook");
    hookInstalled = false;
}

// Refuses a key held by another program and leaves the id as it was; registering an id again
// replaces its key.
bool FakeDesktop::registerHotkey(int id, int virtualKey) {
    calls.push_back("registerHotkey " + std::to_string(id));
    for (int vk : heldByOthers)
        if (vk == virtualKey) return false;
    hotkeys[id] = virtualKey;
    return true;
}

void FakeDesktop::unregisterHotkey(int id) {
    calls.push_back("unregisterHotkey " + std::to_string(id));
    hotkeys.erase(id);
}

// Only records the call and returns, so the code after it in the caller goes on running in a test.
void FakeDesktop::terminateProcess() {
    calls.push_back("terminateProcess");
    terminated = true;
}

// False means no onYield was set and nothing ran, though the yield is counted all the same.
bool FakeDesktop::yield() {
    ++yields;
    if (!onYield) return false;
    onYield();
    return true;
}

}  // namespace velmora
