// The desktop operations of the real program, on the Windows API.
#pragma once
#include <windows.h>

#include <array>
#include <string>
#include <cstdint>
#include <utility>
#include <vector>


#include "backend/win32/handles.h"
#include "backend/win32/overlay_window.h"
#include "backend/win32/timing.h"
#include "platform/platform.h"

namespace velmora::win32 {

// What the low-level mouse hook posts to the main window: wParam is the
// MouseMessage, lParam the event's screen point (x and y as signed shorts).
// Handled on the main window's queue, never inside the hook.
constexpr UINT WM_VELMORA_MOUSE = WM_APP + 1;
// What the writer of the per-user files posts to the main window when a write
// has landed: wParam is the write's ticket, lParam 1 when it was written.
constexpr UINT WM_VELMORA_FILE_WRITTEN = WM_APP + 2;
// What it posts when a read is done: lParam is a UserFileRead the receiver
// takes over (and deletes).
constexpr UINT WM_VELMORA_FILE_READ = WM_APP + 3;
// Posted to the main window when marks of ours that a refused read met are off
// the screen (App::onMarksOff).
constexpr UINT WM_VELMORA_MARKS_OFF = WM_APP + 4;
// What it posts when work handed to it (Platform::runLater) is done: wParam
// is the work's ticket.
constexpr UINT WM_VELMORA_WORK_DONE = WM_APP + 5;
struct UserFileRead {
    uint64_t ticket = 0;
    bool read = false;
    std::vector<uint8_t> bytes;
};

// %LOCALAPPDATA%\Velmora\ with a trailing separator; empty when unknown.
std::wstring userFolder();

class Win32Platform : public Platform {
public:
    explicit Win32Platform(HINSTANCE instance);
    ~Win32Platform() override;

    // The main window: timers, hotkeys and the hook's messages belong to it.
    // Set once, before the first operation that needs it.
    // The writer of the per-user files starts with it, so its thread's memory
    // is taken once at start-up, not at the first save.
    void setMainWindow(HWND main) {
        main_ = main;
        startWriter();
    }
    // The program's version, as the diagnostics report tells it.
    void setProgramVersion(const char* version) { programVersion_ = version; }
    OverlayWindow& overlay() { return overlay_; }
    // The stages of an aim, kept while switched on (AimStages).
    AimStages& aimStages() { return aimStages_; }
    // Hands one message of the main loop to its window procedure; with
    // VELMORA_HOOK_TIMING set it also times the handling of the aim triggers.
    void dispatch(const MSG& msg);

    WindowHandle findGameWindow() override;
    uint32_t windowProcessId(WindowHandle w) override;
    void enumTopLevelWindows(void (*step)(WindowHandle, void*), void* context) override;
    Box windowRect(WindowHandle w) override;
    Point logicalToPhysical(WindowHandle w, Point p) override;
    WindowDpi windowDpi(WindowHandle w) override;
    bool windowShown(WindowHandle w) override;
    AdvancedColour advancedColour(WindowHandle w) override;
    ProcessRights processRights(uint32_t processId) override;
    ProcessRights ownProcessRights() override;
    bool windowMinimised(WindowHandle w) override;
    uint32_t screenPixel(int x, int y) override;
    bool screenPixels(const Point* points, size_t count, uint32_t* colours) override;
    bool captureScreen(int left, int top, int w, int h, Image& into) override;
    bool captureScreenRows(int left, int width, const std::vector<int>& ys, Image& into) override;
    int displayBitsPerPixel() override;
    Point cursorPos() override;
    bool setCursorPos(int x, int y) override;
    void setTimer(TimerId id, bool enabled) override;
    void createOverlay() override;
    void clearOverlay() override;
    void overlayMarks(const std::vector<Mark>& marks) override;
    void showOverlay() override;
    void placeOverlay(int left, int top, int width, int height) override;
    uint64_t overlayChanges() const override;
    OverlayInCopies overlayInCopies() const override { return overlay_.inCopies(); }
    StoredSetting readSetting(const char* key) override;
    bool writeSetting(const char* key, const std::string& value) override;
    bool readUserFile(const char* name, std::vector<uint8_t>& bytes) override;
    bool writeUserFile(const char* name, const std::vector<uint8_t>& bytes) override;
    void removeUserFile(const char* name) override;
    bool writeReport(const std::vector<ReportFile>& files, std::string& where) override;
    SystemFacts systemFacts() override;
    uint64_t nowMicroseconds() override;
    uint64_t writeUserFileLater(const char* name, std::vector<uint8_t> bytes) override;
    bool finishUserFileWrites(int timeoutMs) override;
    uint64_t readUserFileLater(const char* name) override;
    uint64_t runLater(std::function<void()> job) override;
    bool readProgramFile(const char* name, std::vector<uint8_t>& bytes) override;
    bool anotherInstanceRunning() override;
    MessageAnswer messageBox(const std::string& text, const std::string& title, MessageIcon icon,
                             MessageButtons buttons) override;
    bool installMouseHook() override;
    void removeMouseHook() override;
    uint64_t mouseHookCalls() override;
    void probeMouseHook() override;
    bool registerHotkey(int id, int virtualKey) override;
    void unregisterHotkey(int id) override;
    void terminateProcess() override;
    bool yield() override;

private:
    static LRESULT CALLBACK mouseHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept;
    static DWORD WINAPI hookThreadMain(LPVOID param) noexcept;
    static DWORD WINAPI writerThreadMain(LPVOID param) noexcept;
    // The writer's thread, started at the first write handed to it; false when
    // it cannot be started (the write is then made at once).
    bool startWriter();
    void pumpMessages();
    // The first into.width x into.height pixels of the capture surface, into `into`.
    void takeCapture(Image& into) const;

    HINSTANCE instance_;
    HWND main_ = nullptr;
    std::string programVersion_;
    HWND lastGameWindow_ = nullptr;  // what findGameWindow found last
    DWORD lastGameOwner_ = 0;        // its owning process, once asked; 0 before
    // The owning process of each window the last enumeration met: a window
    // never changes its owner, and a handle names one window only. Consulted
    // during an enumeration, which lists only windows that exist.
    std::vector<std::pair<HWND, DWORD>> owners_;
    bool enumerating_ = false;
    uint64_t overlayChanges_ = 0;
    std::array<int, 4> overlayPlaced_{};  // the rectangle of the last placement
    OverlayWindow overlay_;
    // The mouse hook lives on a thread of its own with its own message loop,
    // so nothing the main loop does can delay a call of the hook past the
    // system's timeout (which removes a low-level hook without a word). The
    // thread shares nothing with the rest: it posts to the main window.
    KernelHandle hookThread_;
    DWORD hookThreadId_ = 0;
    // The per-user files' writer: a thread that takes writes and removals, in
    // order, from its own queue (posted to it, each owned by it from then on)
    // and posts each write's end to the main window. Shares nothing else.
    KernelHandle writerThread_;
    DWORD writerThreadId_ = 0;
    uint64_t lastWriteTicket_ = 0;
    KernelHandle instanceMutex_;
    bool timerOn_[3] = {false, false, false};
    // Counter ticks: when the message under way was dispatched from the main
    // loop, or the queue was last looked at, whichever came later.
    LONGLONG lookedAt_ = 0;

    AimStages aimStages_;
    DibSurface capture_;  // kept from one capture to the next
    DibSurface probes_;   // the small copy screenPixels reads

    static Win32Platform* current_;
    // Where the hook posts: set before the hook's thread starts, never changed while it runs.
    static HWND hookTarget_;
};

}  // namespace velmora::win32
