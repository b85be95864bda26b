// An in-memory desktop for tests: windows with rectangles and owners, a screen
// image, a cursor, a key-value store, a log of what was drawn, and a clock that
// fires timers on demand.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/main_window_view.h"
#include "platform/overlay_copies.h"

namespace velmora {

struct FakeWindow {
    WindowHandle handle = 0;
    uint32_t processId = 0;
    std::string title;
    Box rect;
    bool shown = true;  // visible and not minimised
    bool minimised = false;  // as the system tells it, wherever the rectangle lies
    // Not 0: the system reports the rectangle in logical coordinates, the
    // window's pixels divided by this scale (Windows before 8.1 with
    // composition, a window it stretches); logicalToPhysical turns them back.
    int logicalAtPercent = 0;
};

struct OverlayOp {
    enum class Kind { Clear, Circle, Line, Show, Place } kind;
    float a = 0, b = 0, c = 0, d = 0;  // circle: x y r; line: x1 y1 x2 y2; place: l t w h
    uint32_t colour = 0;
};

class FakeDesktop : public Platform {
public:
    FakeDesktop(int screenWidth = 1920, int screenHeight = 1080, uint32_t fill = 0x202020);

    // --- the scene ---
    Image screen;
    std::vector<FakeWindow> windows;  // in enumeration order, topmost first
    Point cursor;
    std::string gameTitle;  // title findGameWindow looks for
    int bitsPerPixel = 32;
    bool otherInstance = false;
    bool hookInstallFails = false;
    bool storeWritable = true;
    std::map<std::string, StoredSetting> store;
    std::map<std::string, std::vector<uint8_t>> userFiles;
    bool userFilesWritable = true;
    std::map<std::string, std::vector<uint8_t>> programFiles;  // beside the program
    int userFileWrites = 0;  // successful writes
    // Diagnostics reports written, by folder name; a refused one leaves none.
    std::map<std::string, std::vector<ReportFile>> reports;
    bool reportsWritable = true;
    std::string reportRefusal = "磁盘已满";  // what a refused report says
    SystemFacts facts{"0.0.0-test", "10.0.19045"};
    uint64_t clockMicros = 0;       // the steady clock
    uint64_t microsPerReading = 0;  // how far each reading advances it
    // A slow disk: writes handed to the writer (writeUserFileLater), and the
    // removals asked after them, are held until the test calls releaseDisk()
    // or the program waits for them (finishUserFileWrites); a stuck disk
    // never lands them, and that wait gives up.
    bool slowDisk = false;
    bool stuckDisk = false;
    struct FileWritten {
        uint64_t ticket;
        bool written;
    };
    // Ends of the writer's writes not yet handed to the program: the test
    // hands them on (App::onUserFileWritten), as the message loop would.
    std::vector<FileWritten> fileEvents;
    struct FileRead {
        uint64_t ticket;
        bool read;
        std::vector<uint8_t> bytes;
    };
    std::vector<FileRead> readEvents;  // the same for the writer's reads
    // Work handed to the writer (runLater) runs at once unless workLater is
    // set: then it waits until the test calls runWork(), which runs it in the
    // order asked and returns the tickets whose ends the test hands on
    // (App::onWorkDone), as the message loop would.
    bool workLater = false;
    int laterWork = 0;  // runLater calls
    std::vector<uint64_t> runWork();
    int laterReads = 0;    // readUserFileLater calls
    int laterWrites = 0;   // writeUserFileLater calls
    int finishWaits = 0;   // finishUserFileWrites calls
    size_t heldDiskOperations() const { return disk_.size(); }
    // Lands every held write and removal, in the order they were asked.
    void releaseDisk();
    std::vector<FileWritten> takeFileEvents();
    std::vector<FileRead> takeReadEvents();
    std::vector<int> heldByOthers;  // hotkey virtual keys another program holds
    std::map<WindowHandle, WindowDpi> dpi;  // per window; unknown unless a test sets it

    // --- what Windows does and Wine does not ---
    // The system took the hook away without a word (after slow answers): it is
    // called no more until it is installed again.
    bool hookRemovedBySystem = false;
    // The hook is not shown the input (it goes to a window of higher rights).
    bool hookBlind = false;
    // SetCursorPos refused: the cursor stays where it is.
    bool cursorMovesRefused = false;
    // The rights of each process (unknown ones run as we do) and our own.
    std::map<uint32_t, ProcessRights> rights;
    ProcessRights ownRights{true, false, false, 0x2000};
    // The game monitor in advanced colour (HDR): every read of the screen
    // gives tone-mapped colours, and advancedColour tells On.
    bool toneMapped = false;
    // When the game's monitor does not tell its colour mode (older Windows).
    bool advancedColourUnknown = false;

    // The player moves the mouse: the cursor goes there and the hook, if the
    // system still calls it, is called.
    void moveMouse(int x, int y);
    // The game process runs as administrator while we do not: its token tells
    // a high integrity level (or, with `denied`, cannot be read), and the
    // cursor moves and the hook's input are refused.
    void elevateGame(uint32_t processId, bool denied = false);
    // What a tone-mapped screen read gives for a colour.
    static uint32_t toneMap(uint32_t colour);

    // Adds a top-level window; returns its handle.
    WindowHandle addWindow(uint32_t processId, const std::string& title, Box rect);
    // Paints an image onto the screen at (x, y).
    void paint(const Image& image, int x, int y);
    void setStoredText(const std::string& key, const std::string& value);

    // --- what the program did ---
    std::vector<OverlayOp> overlayLog;
    bool overlayCreated = false;
    bool overlayVisible = false;
    Box overlayRect;
    std::map<int, bool> timers;  // enabled state per TimerId
    std::map<int, int> hotkeys;  // registered id -> virtual key
    bool hookInstalled = false;
    uint64_t hookCalls = 0;          // as mouseHookCalls() tells it
    int refusedCursorMoves = 0;
    int rightsQueries = 0;           // processRights calls
    int hookProbes = 0;              // probeMouseHook calls
    bool terminated = false;
    std::vector<std::string> calls;  // start-up and shutdown calls, in order
    struct ShownMessage { std::string text, title; MessageIcon icon; MessageButtons buttons; };
    std::vector<ShownMessage> messages;
    MessageAnswer nextAnswer = MessageAnswer::Ok;
    std::vector<Point> cursorMoves;
    int captures = 0;
    Box lastCapture;  // the screen rectangle of the last capture
    int yields = 0;
    int windowSearches = 0;  // findGameWindow calls
    int dpiQueries = 0;      // windowDpi calls
    uint64_t overlayChangeCount = 0;  // as overlayChanges() tells it

    // --- what screen copies show of the overlay ---
    // Copies leave the overlay out (Windows 7 without CAPTUREBLT, a window
    // excluded from capture) or, switched off, show its marks over the screen
    // as Wine and Windows 8 do. Either way the desktop guards its copies as the
    // Windows layer does: it finds out at createOverlay with one sentinel pixel,
    // counts a colour as a mark only where a mark of that colour was shown, and
    // where a copy shows one it takes the marks off (the sentinel painted and
    // looked at, the key painted and looked at), never waiting for the screen.
    // In memory each look sees its paint at once, so the copy is then read
    // beneath them. With `overlayPaintsLag` a paint of ours reaches copies only
    // once the program is back in its message loop (settle()), as under Wine:
    // the read that met the marks is refused, they go off over the next
    // settles, and the program is told (takeMarksOffEvents) to ask again.
    bool overlayLeftOutOfCopies = true;
    bool overlayPaintsLag = false;
    CopiesProbe copiesProbe;
    MarkColours markColours;     // per overlay pixel
    Image overlaySurface;        // what the overlay draws: the key colour where nothing
    int guardSentinelPaints = 0;
    int guardLooks = 0;          // looks at the screen while marks went off
    int copiesMeetingMarks = 0;  // copies (and pixel reads) that showed a mark of ours
    int refusedReads = 0;        // reads refused while marks went off
    int marksOffEvents = 0;      // times the program has yet to be told the marks are off
    // The program's loop runs once: the overlay's timer looks at marks going
    // off (one step each), and puts marks back that were off for a read.
    void settle();
    // How many times the program is to be told the marks are off (App::onMarksOff).
    int takeMarksOffEvents();
    // Whether marks are on their way off the screen, or off it.
    bool takingMarksOff() const { return takeOffStep_ != 0; }

    // Called on every yield, as the message loop would run pending messages.
    std::function<void()> onYield;
    // Called at the start of every screen capture: what changes on the screen
    // between a look and the copy.
    std::function<void()> onCapture;

    // Overlay operations since the last clear (what the overlay shows now).
    std::vector<OverlayOp> overlayShown() const;
    bool timerEnabled(TimerId id) const;

    // --- Platform ---
    WindowHandle findGameWindow() override;
    uint32_t windowProcessId(WindowHandle w) override;
    void enumTopLevelWindows(void (*step)(WindowHandle, void*), void* context) override;
    Box windowRect(WindowHandle w) override;
    Point logicalToPhysical(WindowHandle w, Point p) override;
    WindowDpi windowDpi(WindowHandle w) override;
    bool windowShown(WindowHandle w) override;
    bool windowMinimised(WindowHandle w) override;
    uint32_t screenPixel(int x, int y) override;
    bool screenPixels(const Point* points, size_t count, uint32_t* colours) override;
    bool captureScreen(int left, int top, int w, int h, Image& into) override;
    // Row by row through captureScreen: each row counts as a capture.
    bool captureScreenRows(int left, int width, const std::vector<int>& ys, Image& into) override;
    int displayBitsPerPixel() override { return bitsPerPixel; }
    AdvancedColour advancedColour(WindowHandle w) override;
    ProcessRights processRights(uint32_t processId) override;
    ProcessRights ownProcessRights() override { return ownRights; }
    Point cursorPos() override { return cursor; }
    bool setCursorPos(int x, int y) override;
    void setTimer(TimerId id, bool enabled) override;
    void createOverlay() override;
    void clearOverlay() override;
    // Each mark as overlayCircle or overlayLine draws it alone.
    void overlayMarks(const std::vector<Mark>& marks) override;
    void overlayCircle(float x, float y, float radius, uint32_t colour);
    void overlayLine(float x1, float y1, float x2, float y2, uint32_t colour);
    void showOverlay() override;
    void placeOverlay(int left, int top, int width, int height) override;
    uint64_t overlayChanges() const override { return overlayChangeCount; }
    OverlayInCopies overlayInCopies() const override { return copiesProbe.answer(); }
    StoredSetting readSetting(const char* key) override;
    bool writeSetting(const char* key, const std::string& value) override;
    bool readUserFile(const char* name, std::vector<uint8_t>& bytes) override;
    bool readProgramFile(const char* name, std::vector<uint8_t>& bytes) override;
    bool writeUserFile(const char* name, const std::vector<uint8_t>& bytes) override;
    void removeUserFile(const char* name) override;
    bool writeReport(const std::vector<ReportFile>& files, std::string& where) override;
    SystemFacts systemFacts() override { return facts; }
    uint64_t nowMicroseconds() override { return clockMicros += microsPerReading; }
    uint64_t writeUserFileLater(const char* name, std::vector<uint8_t> bytes) override;
    bool finishUserFileWrites(int timeoutMs) override;
    uint64_t readUserFileLater(const char* name) override;
    uint64_t runLater(std::function<void()> job) override;
    bool anotherInstanceRunning() override;
    MessageAnswer messageBox(const std::string& text, const std::string& title, MessageIcon icon,
                             MessageButtons buttons) override;
    bool installMouseHook() override;
    void removeMouseHook() override;
    uint64_t mouseHookCalls() override { return hookCalls; }
    void probeMouseHook() override;
    bool registerHotkey(int id, int virtualKey) override;
    void unregisterHotkey(int id) override;
    void terminateProcess() override;
    bool yield() override;

private:
    // The screen at (x, y) as a copy shows it, the overlay's marks included
    // where copies show them; PixelOutside off the screen.
    int32_t copiedPixel(int x, int y) const;
    // The overlay pixel under screen (x, y); -1 where none.
    long overlayIndex(int x, int y) const;
    void noteShownMarks();
    // A read of the screen rectangle met marks of ours: true when it may read
    // beneath them now (marks taken off at once), false when it is refused.
    bool takeMarksOff(const Box& screen);
    // Marks going off are back on the screen: with a change of the overlay.
    void endTakeOff();
    bool inTakeOff(int x, int y) const;
    int takeOffStep_ = 0;  // 0 none; 1 sentinel painted; 2 key painted; 3 off; 4 off, read made
    Box takeOffBox_;
    void drawOnSurface(int x, int y, uint32_t colour);
    struct DiskOperation {
        enum class Kind { Write, Remove, Read } kind;
        std::string name;
        std::vector<uint8_t> bytes;
        uint64_t ticket;
    };
    void land(DiskOperation& op);

    WindowHandle nextHandle_ = 0x100;
    std::vector<DiskOperation> disk_;  // held by a slow disk, oldest first
    uint64_t lastTicket_ = 0;
    std::vector<std::pair<uint64_t, std::function<void()>>> work_;
};

// The main window's controls with their initial states.
class FakeMainWindow : public MainWindowView {
public:
    int trigger = 0;
    int nudge = 0;
    bool guides = true;
    bool aim = true;
    int combo = -1;
    bool table[TableOptionCount] = {};
    std::string statusText = "状态：";
    std::string learningStatusText;
    std::string noticeText;
    bool active = true;  // the main window is the foreground window
    int mainX = MainPanelStartX;
    int settingsX = SettingsPanelStartX;
    bool visible = true;
    bool minimised = false;

    int triggerMode() const override { return trigger; }
    void selectTriggerMode(int index) override { trigger = index; }
    int nudgeMode() const override { return nudge; }
    void selectNudgeMode(int index) override { nudge = index; }
    bool showGuides() const override { return guides; }
    void setShowGuides(bool on) override { guides = on; }
    bool moveCursor() const override { return aim; }
    void setMoveCursor(bool on) override { aim = on; }
    int comboSelection() const override { return combo; }
    bool tableOption(TableOption o) const override { return table[static_cast<int>(o)]; }
    void setTableOption(TableOption o, bool on) override { table[static_cast<int>(o)] = on; }
    void setStatus(const std::string& utf8) override { statusText = utf8; }
    std::string status() const override { return statusText; }
    void setLearningStatus(const std::string& utf8) override { learningStatusText = utf8; }
    void setNotice(const std::string& utf8) override { noticeText = utf8; }
    bool isActive() const override { return active; }
    void setPanelX(Panel panel, int x) override { (panel == Panel::Main ? mainX : settingsX) = x; }
    int panelX(Panel panel) const override { return panel == Panel::Main ? mainX : settingsX; }
    void setVisible(bool v) override { visible = v; }
    void minimise() override { minimised = true; }
};

}  // namespace velmora
