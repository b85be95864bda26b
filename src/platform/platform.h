// Every operation the product needs from the desktop. The Win32 layer implements
// it for the real program; the in-memory desktop implements it for tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/box.h"
#include "platform/image.h"
#include "platform/overlay_copies.h"

namespace velmora {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

// One guide mark on the overlay, window-relative: a circle (x, y, radius) or a
// line from (x1, y1) to (x2, y2), in 0x00BBGGRR.
struct Mark {
    enum class Kind : uint8_t { Circle, Line } kind = Kind::Circle;
    float a = 0, b = 0, c = 0, d = 0;
    uint32_t colour = 0;
    bool operator==(const Mark& o) const {
        return kind == o.kind && a == o.a && b == o.b && c == o.c && d == o.d && colour == o.colour;
    }
};

using WindowHandle = uintptr_t;

// How a window takes the display's DPI, as the system reports it.
enum class DpiAwareness : uint8_t { Unknown, Unaware, SystemAware, PerMonitorAware };

// The DPI facts of a window: its awareness, the DPI it draws for, and the DPI
// of the monitor it is on. A zero DPI or Unknown: the system cannot tell (an
// older Windows lacks the calls).
struct WindowDpi {
    DpiAwareness awareness = DpiAwareness::Unknown;
    uint32_t windowDpi = 0;
    uint32_t monitorDpi = 0;
};

// Whether the display a window is on shows advanced colour (HDR, or SDR
// content mapped into a wide range): screen copies are then tone-mapped and no
// longer the game's own bytes. Unknown: the system cannot tell.
enum class AdvancedColour : uint8_t { Unknown, Off, On };

// The rights a process runs with, as its access token tells them. `known` is
// false when the token could not be read; `denied` then says the system
// refused to let us read it (a process that runs above us, or as another user).
// `integrity` is the mandatory integrity level's RID (0x2000 medium, 0x3000
// high, 0x4000 system), 0 when not told.
struct ProcessRights {
    bool known = false;
    bool denied = false;
    bool elevated = false;
    uint32_t integrity = 0;
};

enum class TimerId : int { Timer1 = 1, Tzd = 2 };

// One file of a diagnostics report: a plain name the program fixes, and its bytes.
struct ReportFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// What the system tells of itself and of the program, for the diagnostics
// report; empty where it cannot tell.
struct SystemFacts {
    std::string programVersion;  // "0.2.0"
    std::string windowsVersion;  // "10.0.19045"
};

enum class MessageIcon { Exclamation, Question, Error, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// A value read from the per-user settings store.
struct StoredSetting {
    enum class Kind { Absent, Text, WrongType } kind = Kind::Absent;
    std::string text;  // UTF-8; empty unless kind is Text
};

// Mouse events the low-level hook hands on; the backend translates the
// system's messages into these.
enum MouseMessage : uint32_t {
    MouseOther = 0,
    MouseMove = 1,
    MouseLeftDown = 2,
    MouseLeftUp = 3,
    MouseRightDown = 4,
    MouseRightUp = 5,
};

class Platform {
public:
    virtual ~Platform() = default;

    // Window search and geometry.
    virtual WindowHandle findGameWindow() = 0;  // exact title, any class; 0 when none
    virtual uint32_t windowProcessId(WindowHandle w) = 0;  // 0 for no window
    // Visits every top-level window in the system's order; returns when all were visited.
    virtual void enumTopLevelWindows(void (*step)(WindowHandle, void*), void* context) = 0;
    virtual Box windowRect(WindowHandle w) = 0;  // all zero for no window
    // A point of the coordinates windowRect reported for the window, in screen
    // pixels. Before Windows 8.1, with desktop composition on, the system may
    // report a window it stretches for the display's scale in logical
    // coordinates (an 800-wide game reads 800 at 150 %); everywhere else the
    // point comes back as it is.
    virtual Point logicalToPhysical(WindowHandle w, Point p) = 0;
    // The DPI facts of a window on the monitor it is on now; all unknown for no window.
    virtual WindowDpi windowDpi(WindowHandle w) = 0;
    // Whether the window hides what lies beneath its rectangle: shown and not
    // minimised. Our own overlay is never shown in this sense, since every
    // capture lifts its marks. False for no window.
    virtual bool windowShown(WindowHandle w) = 0;
    // Whether the monitor the window is on shows advanced colour; Unknown for
    // no window or where the system cannot tell (older Windows).
    virtual AdvancedColour advancedColour(WindowHandle w) = 0;
    // The rights of a process, and of our own.
    virtual ProcessRights processRights(uint32_t processId) = 0;
    virtual ProcessRights ownProcessRights() = 0;
    // Whether the window is minimised, as the system tells it (not from where
    // its rectangle lies: a window may be parked at -32000 and shown, or
    // minimised elsewhere). False for no window.
    virtual bool windowMinimised(WindowHandle w) = 0;

    // Screen. Every read gives what lies beneath our own overlay. Where screen
    // copies show the overlay and a read meets marks of ours that what was
    // kept beneath them cannot answer for, it returns false and is not to be
    // used: nothing waits for the screen then. The marks are on their way off
    // it; once they are, the desktop tells so (App::onMarksOff, never inside
    // this call), and the same read asked again sees beneath them.
    // 0xFFFFFFFF off the screen, and when refused.
    virtual uint32_t screenPixel(int x, int y) = 0;
    // One-to-one copy of the screen rectangle into `into` (resized to w x h).
    virtual bool captureScreen(int left, int top, int w, int h, Image& into) = 0;
    // Screen rows `width` pixels long from x = left, at the screen y of each of
    // `ys`, into the rows of `into` (resized to width x ys.size()), each copied
    // as captureScreen would copy it alone.
    virtual bool captureScreenRows(int left, int width, const std::vector<int>& ys, Image& into) = 0;
    // The colours at several screen points (each as screenPixel gives it,
    // 0xFFFFFFFF off the screen), read at one moment: the desktop may take
    // them with one copy of the small rectangle around them instead of a read
    // per point, which under a compositor costs as much as a copy.
    virtual bool screenPixels(const Point* points, size_t count, uint32_t* colours) = 0;
    virtual int displayBitsPerPixel() = 0;

    // Cursor.
    virtual Point cursorPos() = 0;
    // False when the system refused the move, or the cursor is not where it
    // was put (a window of higher rights in front, a secure desktop).
    virtual bool setCursorPos(int x, int y) = 0;

    // Timers of the main window.
    virtual void setTimer(TimerId id, bool enabled) = 0;

    // Overlay window: window-relative pixels.
    virtual void createOverlay() = 0;
    virtual void clearOverlay() = 0;
    // Draws the marks, in order, over what the overlay shows: a circle as a
    // one-pixel outline, a line without its last point (lines end on aim
    // points, where the cursor is put).
    virtual void overlayMarks(const std::vector<Mark>& marks) = 0;
    virtual void showOverlay() = 0;
    virtual void placeOverlay(int left, int top, int width, int height) = 0;
    // How many times what the overlay shows, or where, has been changed: every
    // clear, mark and show, and every placement at another rectangle. Equal
    // counts mean the overlay shows what it showed.
    virtual uint64_t overlayChanges() const = 0;
    // Whether screen copies show the overlay, as found out at start and at the
    // last change of the display; copies leave it out or are guarded.
    virtual OverlayInCopies overlayInCopies() const = 0;

    // Settings store (application and section are fixed by the caller).
    virtual StoredSetting readSetting(const char* key) = 0;
    virtual bool writeSetting(const char* key, const std::string& value) = 0;

    // Per-user files of the program (the learned tables). `name` is a plain
    // file name the program fixes, never a path and never from outside input.
    // Read: the whole file, false when there is none or it cannot be read.
    virtual bool readUserFile(const char* name, std::vector<uint8_t>& bytes) = 0;
    // Write: replaces the file as a whole or not at all, so an abrupt end of the
    // process never leaves half a file; false when it could not be written.
    virtual bool writeUserFile(const char* name, const std::vector<uint8_t>& bytes) = 0;
    // Removal lands after every write asked before it (writeUserFileLater).
    virtual void removeUserFile(const char* name) = 0;
    // The same replacement as writeUserFile, by a writer of the desktop's own,
    // so that no write holds the message loop: returns at once with a ticket
    // (never 0). Writes and removals of the per-user files land in the order
    // they were asked, so the newest bytes of a file are the ones it keeps.
    // The end of each write comes back later as an event with its ticket and
    // whether the file was written (App::onUserFileWritten), never inside this call.
    virtual uint64_t writeUserFileLater(const char* name, std::vector<uint8_t> bytes) = 0;
    // Waits until every write asked has landed, at most `timeoutMs`; true when
    // all did. For shutdown: no event of the writes comes during it.
    virtual bool finishUserFileWrites(int timeoutMs) = 0;
    // The whole file read by the same writer, after every write and removal
    // asked before it; returns at once with a ticket (never 0). The bytes come
    // back later as an event with the ticket (App::onUserFileRead), false as
    // readUserFile would be false.
    virtual uint64_t readUserFileLater(const char* name) = 0;
    // Work too long for the message loop (the learned picture's rebuild),
    // handed to the same writer: `job` runs there, after the writes and reads
    // asked before it, on what it holds by value alone (it shares nothing with
    // the rest of the program), and its end comes back as an event with the
    // ticket (App::onWorkDone), never inside this call. 0 when the desktop ran
    // the job at once, within this call: then no event comes.
    virtual uint64_t runLater(std::function<void()> job) = 0;

    // A diagnostics report: a new folder of the per-user reports folder, named
    // by the local time, holding `files`. All or nothing: the folder shows
    // under its name only once every file is in it. On success `where` is the
    // folder's path (UTF-8); on failure a message for the player (Chinese).
    virtual bool writeReport(const std::vector<ReportFile>& files, std::string& where) = 0;
    virtual SystemFacts systemFacts() = 0;
    // A steady clock in microseconds, for the timing of an aim.
    virtual uint64_t nowMicroseconds() = 0;

    // A file beside the program (the player's table pictures), by a plain file
    // name the program fixes. False when there is none or it cannot be read; of
    // a file far larger than any picture only the start is read.
    virtual bool readProgramFile(const char* name, std::vector<uint8_t>& bytes) = 0;

    // Start-up and shutdown.
    virtual bool anotherInstanceRunning() = 0;
    virtual MessageAnswer messageBox(const std::string& text, const std::string& title,
                                     MessageIcon icon, MessageButtons buttons) = 0;
    virtual bool installMouseHook() = 0;  // false when the system refused
    virtual void removeMouseHook() = 0;
    // How many times the system has called the mouse hook since the program
    // started, moves included. A hook the system removed is called no more.
    virtual uint64_t mouseHookCalls() = 0;
    // Sends the system an input event that changes nothing (a move of the
    // mouse by 0, 0), for which a hook still installed is called, later, from
    // the message loop.
    virtual void probeMouseHook() = 0;
    virtual bool registerHotkey(int id, int virtualKey) = 0;
    virtual void unregisterHotkey(int id) = 0;
    virtual void terminateProcess() = 0;

    // Handles the pending window messages once, then returns; true when there
    // was one to handle (anything may have changed then). Paints wait for the
    // message loop.
    virtual bool yield() = 0;
};

}  // namespace velmora
