// Form2: the see-through, click-through, topmost window laid over the game,
// with a persistent off-screen surface the guide marks are drawn on.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/beneath_marks.h"
#include "backend/win32/handles.h"
#include "platform/overlay_copies.h"

namespace velmora::win32 {

class OverlayWindow {
public:
    explicit OverlayWindow(HINSTANCE instance);
    ~OverlayWindow();
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    void create();  // hidden; does nothing the second time
    HWND hwnd() const { return hwnd_; }

    void clear();
    void circle(float x, float y, float radius, uint32_t colour);
    void line(float x1, float y1, float x2, float y2, uint32_t colour);
    void show();
    void place(int left, int top, int width, int height);

    // True when screen copies are known to leave the overlay out: the system
    // was asked to (Windows 10 2004 and later), or a sentinel pixel of a
    // window like it never showed in a copy (Windows 7). Copies are then taken
    // as they stand: no guard, no wait, no sentinel.
    bool excludedFromCapture() const { return !copies_.guarded(); }
    // Whether the overlay shows in screen copies, as far as found out; asked
    // again whenever the display changes.
    OverlayInCopies inCopies() const { return copies_.answer(); }
    // Pixels painted in the sentinel colour: one per look at whether the
    // overlay shows in copies, and one per time marks were taken off the
    // screen for a read; and the looks at the screen while they went off.
    unsigned long long probePaints() const { return copies_.paints(); }
    unsigned long long guardSentinelPaints() const { return guardSentinels_; }
    unsigned long long guardLooks() const { return guardLooks_; }
    // Whether a row of `width` screen pixels read from (x, y) on, `pixels` in
    // 0x00RRGGBB, holds a colour the overlay puts on the screen at a pixel
    // where it may show a mark. When it holds none there, the window beneath
    // has repainted wherever marks were, and the read is right as it stands.
    bool showsMarkIn(int x, int y, const uint32_t* pixels, int width) const;
    // A read of the screen rectangle by `copy`, which copies it to bits[0]
    // on (0x00RRGGBB rows of `stride` pixels) and flushes. True when `bits`
    // then hold what lies beneath our marks: none showed, or what was kept
    // under them could be vouched for and was put in (the marks never leave
    // the screen). False when it could not: the read is not to be used, and
    // the marks there are taken off the screen (takeOff()); once they are off
    // the same read, asked again, is right as it stands.
    bool capture(const RECT& screen, uint32_t* bits, int stride, const std::function<void()>& copy);
    // Takes our marks inside the screen rectangle off the screen for a read
    // that met them: the sentinel painted where they may show, then the key
    // colour, each looked at on the overlay's own timer once the thread is
    // back in the message loop. Nothing here waits for the screen. When they
    // are off, `notice` (marksOffNotice) is told; they come back at the look
    // after the next read of the rectangle (readMade), or after a while
    // without one, or with the next paint of the overlay.
    void takeOff(const RECT& screen);
    // A read of the screen rectangle was made and used.
    void readMade(const RECT& screen);
    void marksOffNotice(std::function<void()> notice) { marksOff_ = std::move(notice); }
    // Whether marks are on their way off the screen, or off it for a read.
    bool takingOff() const { return takeOff_ != TakeOff::None; }
    // Whether marks are on their way off the screen inside the screen
    // rectangle: the screen may show the sentinel there, and a read of it
    // waits its turn.
    bool goingOffIn(const RECT& screen) const;
    // One look of the take-off under way: its timer's, or a caller's that
    // drives it itself (a bench, a check without a message loop).
    void stepTakeOff();
    // Captures that met our marks: answered from what was kept beneath them,
    // and refused so that they are read again once the marks are off.
    unsigned long long keptCaptures() const { return keptCaptures_; }
    unsigned long long cleanedCaptures() const { return cleanedCaptures_; }
    // Every time marks were taken off the screen for a read, by any capture.
    unsigned long long marksTakenOff() const { return marksTakenOff_; }
    // Performance-counter ticks the last paint of new marks took to keep what
    // lay beneath them.
    LONGLONG lastKeepTicks() const { return keepTicks_; }

    // The surface, for tests of the drawing: 0x00BBGGRR, or 0xFFFFFFFF outside.
    uint32_t surfacePixel(int x, int y) const;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK probeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void startProbe();
    void paintProbe();
    bool probeCovered() const;
    void lookAtProbe();
    void answerKnown(OverlayInCopies before);
    void paint();
    HPEN penFor(uint32_t colour);
    void resizeSurface(int width, int height);
    void excludeFromCapture();
    enum class TakeOff : uint8_t { None, Sentinel, Key, Off };
    void paintTakeOff(bool sentinel);
    bool screenShows(const RECT& box, bool wantSentinel);
    void putBack();
    void invalidate(RECT box);
    void noteShown(RECT box);
    void notePending(RECT box);
    void presentRect(const RECT& box, const uint32_t* bits, int stride);
    // The layers to change (what the index read of them is forgotten), and
    // to read.
    BeneathLayers beneathLayers();
    BeneathLayers layersToRead();
    uint32_t nextStamp();
    void recordUnderPaint(const RECT& box, uint32_t stamp);
    bool newMarkIn(const RECT& box) const;
    void keepCapture(const RECT& box, const uint32_t* bits, int stride, uint32_t stamp);

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    // A one-pixel window like the overlay, shown only while it finds out
    // whether the overlay shows in copies.
    HWND probe_ = nullptr;
    POINT probeAt_{0, 0};
    ULONGLONG probePaintedAt_ = 0;
    int probeCovered_ = 0;  // times the probe's pixel was found covered
    CopiesProbe copies_;
    bool systemExcludes_ = false;  // the system confirmed it leaves the overlay out
    unsigned long long guardSentinels_ = 0, guardLooks_ = 0;
    DibSurface surface_;
    HDC memory_ = nullptr;      // surface_'s DC
    uint32_t* bits_ = nullptr;  // surface_'s pixels: top-down, 0x00RRGGBB
    std::vector<std::pair<uint32_t, GdiObject<HPEN>>> pens_;  // one per mark colour
    // The colours the overlay may put on the screen (0x00RRGGBB): the key, the
    // sentinel of the slow read, and every pen's.
    std::vector<uint32_t> ours_;
    int width_ = 0, height_ = 0;
    int left_ = 0, top_ = 0;
    bool visible_ = false;
    bool marked_ = false;  // something was drawn since the last clear

    // Pixels (overlay-relative) at which the screen may show a mark of ours,
    // with the colours painted there: marks shown since the last time the
    // screen was seen without them there.
    MarkColours onScreen_;
    RECT onScreenBox_{0, 0, 0, 0};
    // Marks being taken off the screen for a read (overlay-relative box): the
    // step it is at, since when, whether every look saw what it waited for,
    // and whether a read was made while they were off.
    TakeOff takeOff_ = TakeOff::None;
    RECT takeOffBox_{0, 0, 0, 0};
    ULONGLONG takeOffSince_ = 0;
    bool takeOffSeen_ = true, takeOffRead_ = false;
    std::function<void()> marksOff_;

    // What the screen showed beneath the marks (beneath_marks.h), per pixel:
    // shown_ is where a mark has been put on the screen since it was last
    // seen without one (within onScreen_, which also holds marks drawn and not
    // yet painted). pending_: the marks drawn since the last paint and the
    // ring around them, to be kept when they are painted.
    std::vector<uint8_t> shown_;
    std::vector<uint32_t> beneath_, stamp_;
    // What a capture's restoreBeneath reads of them, kept while they stay.
    BeneathIndex beneathIndex_;
    uint32_t lastStamp_ = 0;
    std::vector<RECT> pending_;
    // The last capture's read of the screen beneath the marks (overlay-relative
    // box, as of the stamp; 0: none to use).
    std::vector<uint32_t> lastCapture_;
    RECT lastCaptureBox_{0, 0, 0, 0};
    uint32_t lastCaptureStamp_ = 0;
    unsigned long long keptCaptures_ = 0, cleanedCaptures_ = 0, marksTakenOff_ = 0;
    LONGLONG keepTicks_ = 0;
};

}  // namespace velmora::win32
