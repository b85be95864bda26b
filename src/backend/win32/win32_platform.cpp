// The desktop operations of the real program, on the wide-character Windows API.
#include "backend/win32/win32_platform.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/win32/file_read.h"
#include "backend/win32/handles.h"
#include "backend/win32/hook_liveness.h"
#include "backend/win32/rect.h"
#include "backend/win32/screen_copy.h"
#include "backend/win32/system_facts.h"
#include "backend/win32/timing.h"
#include "backend/win32/utf.h"
#include "backend/win32/window_dpi.h"
#include "model/texts.h"
#include "model/timers.h"

namespace velmora::win32 {

Win32Platform* Win32Platform::current_ = nullptr;
HWND Win32Platform::hookTarget_ = nullptr;

namespace {

constexpr wchar_t InstanceMutexName[] = L"Local\\Tarnwick.Velmora.Pro.Instance";
// Longest settings value read, in bytes: the program writes five characters;
// anything this long was not written by it.
constexpr DWORD MaxSettingBytes = 4096;
// Messages handled by one yield at most, so a flood cannot stall the locator.
constexpr int MaxMessagesPerYield = 256;

std::wstring settingsKeyPath() {
    return L"Software\\" + widen(text::SettingsApp) + L"\\" + widen(text::SettingsSection);
}

// Largest per-user file read: the largest learned table is about 2.4 MB.
constexpr LONGLONG MaxUserFileBytes = 16LL * 1024 * 1024;


// The program names its files itself; anything that could leave the folder is
// refused all the same.
bool plainFileName(const char* name) {
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "\\/:*?\"<>|") == nullptr;
}

std::wstring userFilePath(const char* name) {
    if (!plainFileName(name)) return std::wstring();
    const std::wstring folder = userFolder();
    return folder.empty() ? std::wstring() : folder + widen(name);
}

}  // namespace

// %LOCALAPPDATA%\Velmora\ with a trailing separator; empty when unknown.
// Per user and per machine: the learned tables describe this display's pixels.
std::wstring userFolder() {
    PWSTR base = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &base)) && base)
        folder = std::wstring(base) + L"\\Velmora\\";
    CoTaskMemFree(base);
    return folder;
}

Win32Platform::Win32Platform(HINSTANCE instance) : instance_(instance), overlay_(instance) {
    current_ = this;
    loopTiming.start();
}

Win32Platform::~Win32Platform() {
    removeMouseHook();
    if (current_ == this) current_ = nullptr;
}

// --- window search and geometry ---

WindowHandle Win32Platform::findGameWindow() {
    // FindWindowW reads the title of every top-level window, each one a trip to
    // the window server under Wine: the window found last is asked first.
    static const std::wstring title = widen(text::GameTitle);
    if (lastGameWindow_) {
        wchar_t buffer[64];
        const int n = GetWindowTextW(lastGameWindow_, buffer, 64);
        if (n > 0 && title.compare(0, std::wstring::npos, buffer, static_cast<size_t>(n)) == 0)
            return reinterpret_cast<WindowHandle>(lastGameWindow_);
    }
    const HWND found = FindWindowW(nullptr, title.c_str());
    if (found != lastGameWindow_) lastGameOwner_ = 0;
    lastGameWindow_ = found;
    return reinterpret_cast<WindowHandle>(lastGameWindow_);
}

uint32_t Win32Platform::windowProcessId(WindowHandle w) {
    if (!w) return 0;
    const HWND hwnd = reinterpret_cast<HWND>(w);
    // Each window of another process is a trip to the window server under
    // Wine, and the tracking tick asks about every top-level window.
    // The game window's owner is asked once: findGameWindow, which the
    // callers ask first, has just read the window's title, so it exists.
    if (hwnd == lastGameWindow_ && lastGameOwner_ != 0) return lastGameOwner_;
    if (enumerating_)
        for (const auto& [window, pid] : owners_)
            if (window == hwnd) return pid;
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(hwnd, &pid)) return 0;
    if (enumerating_) owners_.emplace_back(hwnd, pid);
    if (hwnd == lastGameWindow_) lastGameOwner_ = pid;
    return pid;
}

void Win32Platform::enumTopLevelWindows(void (*step)(WindowHandle, void*), void* context) {
    struct Visit {
        void (*step)(WindowHandle, void*);
        void* context;
        std::vector<HWND> met;
    } visit{step, context, {}};
    const bool outer = !enumerating_;
    enumerating_ = true;
    // The top-level windows of our desktop, in the system's order, as
    // EnumWindows lists them; EnumWindows itself asks the window server (under
    // Wine) whether each window still exists before handing it over, which a
    // step that asks about the window finds out anyway. The desktop is named:
    // with none, Wine lists the message-only windows too.
    const WNDENUMPROC visitOne = [](HWND hwnd, LPARAM lParam) -> BOOL {
        auto* v = reinterpret_cast<Visit*>(lParam);
        v->met.push_back(hwnd);
        v->step(reinterpret_cast<WindowHandle>(hwnd), v->context);
        return TRUE;  // every window is visited
    };
    static const HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
    // The callback never stops the enumeration: FALSE means it did not run.
    if (!desktop || !EnumDesktopWindows(desktop, visitOne, reinterpret_cast<LPARAM>(&visit)))
        EnumWindows(visitOne, reinterpret_cast<LPARAM>(&visit));
    if (!outer) return;
    enumerating_ = false;
    // Only the windows met now are kept: the list stays as short as the desktop's.
    std::sort(visit.met.begin(), visit.met.end());
    owners_.erase(std::remove_if(owners_.begin(), owners_.end(),
                                 [&visit](const std::pair<HWND, DWORD>& o) {
                                     return !std::binary_search(visit.met.begin(), visit.met.end(), o.first);
                                 }),
                  owners_.end());
}

Box Win32Platform::windowRect(WindowHandle w) {
    RECT r{};
    if (!w || !GetWindowRect(reinterpret_cast<HWND>(w), &r)) return Box{};
    return boxOf(r);
}

Point Win32Platform::logicalToPhysical(WindowHandle w, Point p) {
    const POINT q = win32::logicalToPhysical(reinterpret_cast<HWND>(w), POINT{p.x, p.y});
    return Point{q.x, q.y};
}

WindowDpi Win32Platform::windowDpi(WindowHandle w) { return queryWindowDpi(reinterpret_cast<HWND>(w)); }

bool Win32Platform::windowShown(WindowHandle w) {
    const HWND hwnd = reinterpret_cast<HWND>(w);
    if (!hwnd || hwnd == overlay_.hwnd()) return false;
    return IsWindowVisible(hwnd) && !IsIconic(hwnd);
}

bool Win32Platform::windowMinimised(WindowHandle w) {
    const HWND hwnd = reinterpret_cast<HWND>(w);
    return hwnd && IsIconic(hwnd);
}

// --- screen ---

uint32_t Win32Platform::screenPixel(int x, int y) {
    const Point p{x, y};
    uint32_t colour = 0xFFFFFFFFu;
    return screenPixels(&p, 1, &colour) ? colour : 0xFFFFFFFFu;
}

namespace {

// Largest rectangle screenPixels copies in one piece; points farther apart are
// read one by one.
constexpr long long MaxProbeBoxPixels = 1LL << 18;

}  // namespace

bool Win32Platform::screenPixels(const Point* points, size_t count, uint32_t* colours) {
    const TimedStretch timed(loopTiming.enabled, loopTiming.copying, loopTiming.copyDepth);
    // The rectangle around the points that lie on a monitor; any other reads
    // as off the screen.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    std::vector<char> shown(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const Point p = points[i];
        colours[i] = 0xFFFFFFFFu;
        if (!MonitorFromPoint(POINT{p.x, p.y}, MONITOR_DEFAULTTONULL)) continue;
        shown[i] = 1;
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x + 1);
        bottom = std::max(bottom, p.y + 1);
    }
    if (left >= right) return true;
    // Marks on their way off there: the screen may show the sentinel.
    if (overlay_.goingOffIn(RECT{left, top, right, bottom})) return false;
    const int w = right - left, h = bottom - top;
    const bool onePiece = static_cast<long long>(w) * h <= MaxProbeBoxPixels && probes_.atLeast(w, h);
    bool sound = true, copied = false;
    for (size_t i = 0; i < count; ++i) {
        const Point p = points[i];
        if (!shown[i]) continue;
        // A point that shows one of our colours where a mark may be can only
        // be read beneath the marks once they are off: the read is refused,
        // and they are taken off around it. The others are right as they stand.
        // Points farther apart than one copy are read one by one.
        const int bx = onePiece ? left : p.x, by = onePiece ? top : p.y;
        if (!copied || !onePiece) {
            const int bw = onePiece ? w : 1, bh = onePiece ? h : 1;
            if (!probes_.atLeast(bw, bh)) continue;
            copyFromScreen(probes_.dc(), 0, 0, bw, bh, bx, by);
            GdiFlush();
            copied = true;
        }
        const uint32_t v = probes_.bits()[static_cast<size_t>(p.y - by) * probes_.width() + (p.x - bx)];
        if (overlay_.showsMarkIn(p.x, p.y, &v, 1)) {
            overlay_.takeOff(RECT{p.x, p.y, p.x + 1, p.y + 1});
            sound = false;
            continue;
        }
        // The DIB holds 0x00RRGGBB; a colour is 0x00BBGGRR.
        colours[i] = swapRedBlue(v);
    }
    if (sound) overlay_.readMade(RECT{left, top, right, bottom});
    return sound;
}

bool Win32Platform::captureScreen(int left, int top, int w, int h, Image& into) {
    const StagedCall staged(aimStages_, StagedCall::Copy);
    const TimedStretch timed(loopTiming.enabled, loopTiming.copying, loopTiming.copyDepth);
    if (loopTiming.inside) loopTiming.captureMade();
    if (w <= 0 || h <= 0) {
        into = Image();
        return true;
    }
    if (into.width != w || into.height != h) into = Image(w, h);
    if (!capture_.atLeast(w, h)) {
        std::fill(into.pixels.begin(), into.pixels.end(), 0u);
        return true;
    }
    // A window partly off the screen is captured as far as it is on it.
    const bool sound = overlay_.capture(toRect(Box::at(left, top, w, h)), capture_.bits(), capture_.width(), [&] {
        copyFromScreen(capture_.dc(), 0, 0, w, h, left, top);
        GdiFlush();
    });
    takeCapture(into);
    if (loopTiming.inside) loopTiming.captureDone();
    return sound;
}

bool Win32Platform::captureScreenRows(int left, int width, const std::vector<int>& ys, Image& into) {
    const TimedStretch timed(loopTiming.enabled, loopTiming.copying, loopTiming.copyDepth);
    if (loopTiming.inside) loopTiming.captureMade();
    const int n = static_cast<int>(ys.size());
    if (width <= 0 || n == 0) {
        into = Image();
        return true;
    }
    if (into.width != width || into.height != n) into = Image(width, n);
    if (!capture_.atLeast(width, n)) {
        std::fill(into.pixels.begin(), into.pixels.end(), 0u);
        return true;
    }
    const auto [first, last] = std::minmax_element(ys.begin(), ys.end());
    const RECT span{left, *first, left + width, *last + 1};
    // Marks on their way off there: the screen may show the sentinel.
    if (overlay_.goingOffIn(span)) {
        std::fill(into.pixels.begin(), into.pixels.end(), 0u);
        return false;
    }
    const auto copyRows = [&] {
        // One screen context for all the rows: taking it is a trip to the
        // window server under Wine, as long as a row's copy.
        const WindowDc screen;
        for (int i = 0; i < n; ++i) copyFromScreen(capture_.dc(), 0, i, width, 1, left, ys[static_cast<size_t>(i)], screen.get());
        GdiFlush();
    };
    copyRows();
    // Only rows that show one of our colours where a mark may be on the screen
    // need the marks taken off: the read is refused, and asked again once
    // they are off. After a shot the last aim's marks are cleared and the game
    // has repainted where they were: taking marks off then would paint the
    // old ones again for a moment.
    bool marked = false;
    for (int i = 0; i < n && !marked; ++i)
        marked = overlay_.showsMarkIn(left, ys[static_cast<size_t>(i)],
                                      capture_.bits() + static_cast<size_t>(i) * capture_.width(), width);
    if (marked) overlay_.takeOff(span);
    else overlay_.readMade(span);
    takeCapture(into);
    return !marked;
}

void Win32Platform::takeCapture(Image& into) const {
    // The DIB holds 0x00RRGGBB (blue in the lowest byte); pictures are 0x00BBGGRR.
    // Grown, never shrunk (the boxes of the aims differ a little in size): rows
    // are read with the surface's own width.
    const int stride = capture_.width();
    for (int y = 0; y < into.height; ++y) {
        const uint32_t* src = capture_.bits() + static_cast<size_t>(y) * stride;
        uint32_t* dst = into.row(y);
        for (int x = 0; x < into.width; ++x) dst[x] = swapRedBlue(src[x]);
    }
}

int Win32Platform::displayBitsPerPixel() {
    const WindowDc dc(main_);
    return dc ? GetDeviceCaps(dc.get(), BITSPIXEL) : 0;
}

// --- cursor ---

Point Win32Platform::cursorPos() {
    POINT p{};
    GetCursorPos(&p);
    return Point{p.x, p.y};
}

bool Win32Platform::setCursorPos(int x, int y) {
    const bool staged = aimStages_.open();
    const LONGLONG called = loopTiming.inside || staged ? counterNow() : 0;
    const bool moved = SetCursorPos(x, y) != 0;
    if (loopTiming.inside) loopTiming.cursorPlaced(called);
    // A move the system takes and then does not make (a window of higher
    // rights in front, the secure desktop) leaves the cursor elsewhere.
    POINT at{};
    const bool placed = moved && GetCursorPos(&at) && at.x == x && at.y == y;
    if (staged) {
        aimStages_.cursorAt = counterNow();
        aimStages_.cursorCall = aimStages_.cursorAt - called;
    }
    return placed;
}

// --- timers ---

void Win32Platform::setTimer(TimerId id, bool enabled) {
    const int index = static_cast<int>(id);
    if (index < 1 || index > 2 || !main_) return;
    // SetTimer on a running timer would restart its period; the tracking tick
    // enables Tzd every 2 s, which must not push the aim tick back each time.
    if (enabled && !timerOn_[index]) {
        timerOn_[index] = SetTimer(main_, static_cast<UINT_PTR>(index), timerPeriodMs(id), nullptr) != 0;
    } else if (!enabled && timerOn_[index]) {
        KillTimer(main_, static_cast<UINT_PTR>(index));
        timerOn_[index] = false;
    }
}

// --- overlay ---

void Win32Platform::createOverlay() {
    // Told from a look on the overlay's timer: the rules run again from the
    // main window's queue, never inside the look.
    overlay_.marksOffNotice([this] {
        if (main_) PostMessageW(main_, WM_VELMORA_MARKS_OFF, 0, 0);
    });
    overlay_.create();
    ++overlayChanges_;
}
void Win32Platform::clearOverlay() {
    overlay_.clear();
    ++overlayChanges_;
}
void Win32Platform::overlayMarks(const std::vector<Mark>& marks) {
    // Drawn on the surface one by one; the window is painted once for them
    // all, when the message loop next runs.
    for (const Mark& m : marks) {
        if (m.kind == Mark::Kind::Circle)
            overlay_.circle(m.a, m.b, m.c, m.colour);
        else
            overlay_.line(m.a, m.b, m.c, m.d, m.colour);
        ++overlayChanges_;
    }
}
void Win32Platform::showOverlay() {
    overlay_.show();
    ++overlayChanges_;
}
void Win32Platform::placeOverlay(int left, int top, int width, int height) {
    overlay_.place(left, top, width, height);
    const std::array<int, 4> placed{left, top, width, height};
    if (placed != overlayPlaced_) ++overlayChanges_;
    overlayPlaced_ = placed;
}
uint64_t Win32Platform::overlayChanges() const { return overlayChanges_; }

// --- settings store: HKCU\Software\Tarnwick\Velmora Pro, REG_SZ values ---

StoredSetting Win32Platform::readSetting(const char* key) {
    StoredSetting result;
    RegistryKey hkey;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, settingsKeyPath().c_str(), 0, KEY_QUERY_VALUE, hkey.out());
    if (status == ERROR_FILE_NOT_FOUND) return result;  // nothing ever saved
    if (status != ERROR_SUCCESS) {
        result.kind = StoredSetting::Kind::WrongType;  // there, but unreadable
        return result;
    }
    const std::wstring name = widen(key);
    DWORD type = 0, size = 0;
    status = RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return result;
    result.kind = StoredSetting::Kind::WrongType;
    if (status == ERROR_SUCCESS && type == REG_SZ && size <= MaxSettingBytes) {
        // The stored bytes need not end in a terminator, nor be a whole number
        // of characters: read into a zeroed buffer one character longer.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
        DWORD got = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        status =
            RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (status == ERROR_SUCCESS && type == REG_SZ) {
            size_t length = 0;
            const size_t limit = got / sizeof(wchar_t);
            while (length < limit && buffer[length] != L'\0') ++length;
            result.kind = StoredSetting::Kind::Text;
            result.text = narrow(buffer.data(), length);
        }
    }
    return result;
}

bool Win32Platform::writeSetting(const char* key, const std::string& value) {
    RegistryKey hkey;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settingsKeyPath().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        hkey.out(), nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring text = widen(value);
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(hkey.get(), widen(key).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          bytes) == ERROR_SUCCESS;
}

// --- per-user files: %LOCALAPPDATA%\Velmora ---

bool Win32Platform::readUserFile(const char* name, std::vector<uint8_t>& bytes) {
    const std::wstring path = userFilePath(name);
    if (path.empty()) return false;
    return readFileBytes(path, MaxUserFileBytes, Oversize::Refuse, bytes);
}

namespace {

// Written beside the file, then moved over it in one step: a process ended in
// the middle leaves the old file or the new one, never part of either.
bool replaceFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    const size_t slash = path.find_last_of(L'\\');
    if (path.empty() || slash == std::wstring::npos) return false;
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);  // there already is fine
    const std::wstring part = path + L".part";
    bool ok = true;
    {
        const KernelHandle file(
            CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) return false;
        size_t done = 0;
        while (ok && done < bytes.size()) {
            DWORD put = 0;
            const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
            ok = WriteFile(file.get(), bytes.data() + done, want, &put, nullptr) && put == want;
            done += put;
        }
        ok = ok && FlushFileBuffers(file.get());
    }  // closed before the move
    ok = ok && MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(part.c_str());
    return ok;
}

// One operation of the writer, owned by whoever holds it: the main thread
// until it is posted, the writer's thread from then on.
struct FileJob {
    enum class Kind { Write, Remove, Read, Work } kind = Kind::Write;
    std::wstring path;
    std::vector<uint8_t> bytes;
    uint64_t ticket = 0;
    HWND notify = nullptr;  // told of a write's end
    std::function<void()> work;  // Work: what runs
};

constexpr UINT WriterJob = WM_APP + 1;  // a thread message to the writer; lParam is the FileJob

void runJob(FileJob* job) {
    if (job->kind == FileJob::Kind::Remove) {
        DeleteFileW(job->path.c_str());
    } else if (job->kind == FileJob::Kind::Work) {
        job->work();
        // What the work holds goes with it, before its end is told.
        job->work = nullptr;
        if (job->notify) PostMessageW(job->notify, WM_VELMORA_WORK_DONE, static_cast<WPARAM>(job->ticket), 0);
    } else if (job->kind == FileJob::Kind::Read) {
        auto* result = new UserFileRead{job->ticket, false, {}};
        result->read = !job->path.empty() && readFileBytes(job->path, MaxUserFileBytes, Oversize::Refuse, result->bytes);
        if (!result->read) result->bytes.clear();
        if (!job->notify || !PostMessageW(job->notify, WM_VELMORA_FILE_READ, 0, reinterpret_cast<LPARAM>(result)))
            delete result;
    } else {
        const bool written = replaceFile(job->path, job->bytes);
        if (job->notify)
            PostMessageW(job->notify, WM_VELMORA_FILE_WRITTEN, static_cast<WPARAM>(job->ticket), written ? 1 : 0);
    }
    delete job;
}

// How long start-up of a thread of ours may take before it counts as failed.
constexpr DWORD ThreadStartMs = 5000;
// The stack reserved for the hook's and the writer's threads: each runs a
// message loop and plain file calls, far from the default's megabyte.
constexpr SIZE_T SmallThreadStack = 256 * 1024;
// How long removing the hook waits for its thread to end.
constexpr DWORD HookThreadEndMs = 2000;

}  // namespace

bool Win32Platform::writeUserFile(const char* name, const std::vector<uint8_t>& bytes) {
    return replaceFile(userFilePath(name), bytes);
}

DWORD WINAPI Win32Platform::writerThreadMain(LPVOID param) noexcept {
    MSG msg;
    // The thread's queue, made before the starter is told it may post.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(static_cast<HANDLE>(param));
    // Jobs in the order they were posted; WM_QUIT comes after every job posted before it.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        if (msg.message == WriterJob) runJob(reinterpret_cast<FileJob*>(msg.lParam));
    return 0;
}

bool Win32Platform::startWriter() {
    if (writerThread_.valid()) return true;
    const KernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready.valid()) return false;
    DWORD id = 0;
    KernelHandle thread(
        CreateThread(nullptr, SmallThreadStack, writerThreadMain, ready.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, &id));
    if (!thread.valid()) return false;
    const HANDLE both[2] = {ready.get(), thread.get()};
    // The event lives until the thread has set it or ended.
    if (WaitForMultipleObjects(2, both, FALSE, INFINITE) != WAIT_OBJECT_0) return false;
    writerThread_.reset(thread.release());
    writerThreadId_ = id;
    return true;
}

uint64_t Win32Platform::writeUserFileLater(const char* name, std::vector<uint8_t> bytes) {
    auto* job = new FileJob{FileJob::Kind::Write, userFilePath(name), std::move(bytes), ++lastWriteTicket_, main_, {}};
    const uint64_t ticket = job->ticket;
    if (!startWriter() || !PostThreadMessageW(writerThreadId_, WriterJob, 0, reinterpret_cast<LPARAM>(job))) {
        // No writer: written now, its end still told through the queue.
        runJob(job);
    }
    return ticket;
}

uint64_t Win32Platform::readUserFileLater(const char* name) {
    auto* job = new FileJob{FileJob::Kind::Read, userFilePath(name), {}, ++lastWriteTicket_, main_, {}};
    const uint64_t ticket = job->ticket;
    if (!startWriter() || !PostThreadMessageW(writerThreadId_, WriterJob, 0, reinterpret_cast<LPARAM>(job)))
        runJob(job);  // read now, its bytes still handed over through the queue
    return ticket;
}

uint64_t Win32Platform::runLater(std::function<void()> job) {
    auto* work = new FileJob{FileJob::Kind::Work, {}, {}, ++lastWriteTicket_, main_, std::move(job)};
    // The writer's from the moment it is posted.
    const uint64_t ticket = work->ticket;
    if (startWriter() && PostThreadMessageW(writerThreadId_, WriterJob, 0, reinterpret_cast<LPARAM>(work)))
        return ticket;
    // No writer: the work is done now, and no event comes.
    work->work();
    delete work;
    return 0;
}

bool Win32Platform::finishUserFileWrites(int timeoutMs) {
    if (!writerThread_.valid()) return true;
    // The writer ends once every job posted before this is done.
    PostThreadMessageW(writerThreadId_, WM_QUIT, 0, 0);
    if (WaitForSingleObject(writerThread_.get(), static_cast<DWORD>(std::max(timeoutMs, 0))) != WAIT_OBJECT_0)
        return false;
    writerThread_.reset();
    writerThreadId_ = 0;
    return true;
}

void Win32Platform::removeUserFile(const char* name) {
    const std::wstring path = userFilePath(name);
    if (path.empty()) return;
    // After the writes handed to the writer before it, or the file could come back.
    if (writerThread_.valid()) {
        auto* job = new FileJob{FileJob::Kind::Remove, path, {}, 0, nullptr, {}};
        if (PostThreadMessageW(writerThreadId_, WriterJob, 0, reinterpret_cast<LPARAM>(job))) return;
        delete job;
    }
    DeleteFileW(path.c_str());
}

// --- files beside the program ---

namespace {

// The folder of velmora.exe, with a trailing separator.
std::wstring exeDirectory() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            std::wstring full(path.data(), n);
            const size_t slash = full.find_last_of(L"\\/");
            return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
        }
        path.resize(path.size() * 2);
    }
}

// Of a file far larger than any table picture only enough is read for the
// decoder to tell the player it is the wrong file.
constexpr LONGLONG MaxProgramFileBytes = 64LL * 1024 * 1024;

}  // namespace

bool Win32Platform::readProgramFile(const char* name, std::vector<uint8_t>& bytes) {
    if (!plainFileName(name)) return false;
    const std::wstring folder = exeDirectory();
    if (folder.empty()) return false;
    return readFileBytes(folder + widen(name), MaxProgramFileBytes, Oversize::TakeTheStart, bytes);
}

// --- start-up and shutdown ---

bool Win32Platform::anotherInstanceRunning() {
    if (instanceMutex_.valid()) return false;  // we hold it: we are the one instance
    HANDLE mutex = CreateMutexW(nullptr, FALSE, InstanceMutexName);
    const DWORD error = GetLastError();
    if (!mutex) return error == ERROR_ACCESS_DENIED;  // held by another instance under other rights
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return true;
    }
    instanceMutex_.reset(mutex);  // held until the process ends
    return false;
}

MessageAnswer Win32Platform::messageBox(const std::string& text, const std::string& title, MessageIcon icon,
                                        MessageButtons buttons) {
    UINT flags = buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
    switch (icon) {
        case MessageIcon::Exclamation: flags |= MB_ICONEXCLAMATION; break;
        case MessageIcon::Question: flags |= MB_ICONQUESTION; break;
        case MessageIcon::Error: flags |= MB_ICONERROR; break;
        case MessageIcon::Information: flags |= MB_ICONINFORMATION; break;
    }
    // Start-up messages come before the main window is shown: no owner then,
    // and the box must come to the front by itself. Later boxes belong to the
    // main window, raised while the player works with it; they take nothing
    // from the game.
    HWND owner = main_ && IsWindowVisible(main_) ? main_ : nullptr;
    if (!owner) flags |= MB_SETFOREGROUND;
    const int answer = MessageBoxW(owner, widen(text).c_str(), widen(title).c_str(), flags);
    if (answer == IDYES) return MessageAnswer::Yes;
    if (answer == IDNO) return MessageAnswer::No;
    return MessageAnswer::Ok;
}

namespace {

MouseMessage mouseMessageOf(WPARAM message) {
    switch (message) {
        case WM_LBUTTONDOWN: return MouseLeftDown;
        case WM_LBUTTONUP: return MouseLeftUp;
        case WM_RBUTTONDOWN: return MouseRightDown;
        case WM_RBUTTONUP: return MouseRightUp;
        default: return MouseOther;
    }
}

}  // namespace

LRESULT CALLBACK Win32Platform::mouseHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept {
    // Only hand the event to the main window's queue: Windows silently drops a
    // low-level hook that takes too long. Moves are left out: the rules use
    // none, and they come by the hundred. The event always goes on to the next
    // hook and to its window; nothing is swallowed. Runs on the hook's thread.
    countMouseHookCall();
    LARGE_INTEGER began{};
    const bool timed = hookTiming.enabled;
    if (timed) QueryPerformanceCounter(&began);
    // The event's own point goes with it: where the button was released, in
    // the screen pixels the cursor is read in (the program is per-monitor DPI
    // aware), and one read of the cursor fewer for the aim it starts.
    if (code == HC_ACTION && wParam != WM_MOUSEMOVE && hookTarget_) {
        const POINT pt = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam)->pt;
        PostMessageW(hookTarget_, WM_VELMORA_MOUSE, mouseMessageOf(wParam),
                     MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
    }
    const LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
    if (timed) hookTiming.record(began);
    return result;
}

AdvancedColour Win32Platform::advancedColour(WindowHandle w) {
    return queryAdvancedColour(reinterpret_cast<HWND>(w));
}

ProcessRights Win32Platform::processRights(uint32_t processId) {
    return processId != 0 ? queryProcessRights(processId) : ProcessRights{};
}

ProcessRights Win32Platform::ownProcessRights() { return queryProcessRights(GetCurrentProcessId()); }

uint64_t Win32Platform::mouseHookCalls() { return mouseHookCallsSoFar(); }

void Win32Platform::probeMouseHook() {
    // A relative move by nothing: the cursor stays, and the windows get at
    // most a move to where it already is.
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof input);
}

namespace {

// Handed to the hook's thread at its start; read back once it has said so.
struct HookStart {
    HANDLE ready = nullptr;
    bool installed = false;
};

}  // namespace

DWORD WINAPI Win32Platform::hookThreadMain(LPVOID param) noexcept {
    auto* start = static_cast<HookStart*>(param);
    MSG msg;
    // The thread's queue, made before the starter may post WM_QUIT to it.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // The system calls a low-level hook through the installing thread's
    // message loop: this one, which does nothing else.
    const HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, mouseHookProc, GetModuleHandleW(nullptr), 0);
    start->installed = hook != nullptr;
    SetEvent(start->ready);  // `start` is the starter's again from here
    if (!hook) return 1;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    UnhookWindowsHookEx(hook);
    return 0;
}

bool Win32Platform::installMouseHook() {
    if (hookThread_.valid()) return true;
    if (!main_) return false;
    hookTiming.start();
    hookTarget_ = main_;
    KernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready.valid()) return false;
    auto* start = new HookStart{ready.get(), false};
    DWORD id = 0;
    KernelHandle thread(CreateThread(nullptr, SmallThreadStack, hookThreadMain, start, STACK_SIZE_PARAM_IS_A_RESERVATION, &id));
    if (!thread.valid()) {
        delete start;
        return false;
    }
    const HANDLE both[2] = {ready.get(), thread.get()};
    // Whichever comes first: the thread told how the installation went, or it
    // ended. One that does neither in time counts as refused, and keeps what
    // it was handed.
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, ThreadStartMs);
    if (woke != WAIT_OBJECT_0 && woke != WAIT_OBJECT_0 + 1) {
        ready.release();
        return false;
    }
    const bool installed = woke == WAIT_OBJECT_0 && start->installed;
    delete start;
    if (!installed) {
        WaitForSingleObject(thread.get(), HookThreadEndMs);
        return false;
    }
    hookThread_.reset(thread.release());
    hookThreadId_ = id;
    return true;
}

void Win32Platform::removeMouseHook() {
    if (hookThread_.valid()) {
        PostThreadMessageW(hookThreadId_, WM_QUIT, 0, 0);
        // The figures are the thread's until it has ended.
        if (WaitForSingleObject(hookThread_.get(), HookThreadEndMs) == WAIT_OBJECT_0) hookTiming.report();
        hookThread_.reset();
        hookThreadId_ = 0;
        return;
    }
    hookTiming.report();
}

bool Win32Platform::registerHotkey(int id, int virtualKey) {
    return main_ && RegisterHotKey(main_, id, 0, static_cast<UINT>(virtualKey));
}

void Win32Platform::unregisterHotkey(int id) {
    if (main_) UnregisterHotKey(main_, id);
}

void Win32Platform::terminateProcess() {
    if (loopTiming.enabled) {
        // How the captures that met our marks were answered (overlay_window.cpp).
        char line[160];
        const int length = std::snprintf(line, sizeof line, "overlay captures meeting marks: kept=%llu read_again=%llu\r\n",
                                         overlay_.keptCaptures(), overlay_.cleanedCaptures());
        if (length > 0) appendToFile(loopTiming.path, line, std::min<int>(length, sizeof line - 1));
        // The guard never waits for the screen (its looks run between messages).
        const int guard = std::snprintf(line, sizeof line, "overlay %s: probe paints=%llu guard sentinels=%llu guard waits=0 guard looks=%llu\r\n",
                                        describeCopies(overlay_.inCopies()), overlay_.probePaints(),
                                        overlay_.guardSentinelPaints(), overlay_.guardLooks());
        if (guard > 0) appendToFile(loopTiming.path, line, std::min<int>(guard, sizeof line - 1));
    }
    loopTiming.report();
    ExitProcess(0);
}

namespace {

// The names the timing report gives the messages that may be dispatched here.
const char* messageName(UINT message) {
    switch (message) {
        case WM_TIMER: return "WM_TIMER";
        case WM_HOTKEY: return "WM_HOTKEY";
        case WM_VELMORA_MOUSE: return "WM_VELMORA_MOUSE";
        case WM_VELMORA_FILE_WRITTEN: return "WM_VELMORA_FILE_WRITTEN";
        case WM_VELMORA_FILE_READ: return "WM_VELMORA_FILE_READ";
        case WM_VELMORA_MARKS_OFF: return "WM_VELMORA_MARKS_OFF";
        case WM_VELMORA_WORK_DONE: return "WM_VELMORA_WORK_DONE";
        case WM_PAINT: return "WM_PAINT";
        case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
        case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
        case WM_LBUTTONUP: return "WM_LBUTTONUP";
        case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
        case WM_RBUTTONUP: return "WM_RBUTTONUP";
        case WM_NCLBUTTONDOWN: return "WM_NCLBUTTONDOWN";
        case WM_NCMOUSEMOVE: return "WM_NCMOUSEMOVE";
        case WM_KEYDOWN: return "WM_KEYDOWN";
        case WM_KEYUP: return "WM_KEYUP";
        case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
        case WM_CHAR: return "WM_CHAR";
        case WM_SYSCOMMAND: return "WM_SYSCOMMAND";
        case WM_CLOSE: return "WM_CLOSE";
        default: return nullptr;
    }
}

}  // namespace

void Win32Platform::dispatch(const MSG& msg) {
    lookedAt_ = counterNow();
    if (!loopTiming.enabled) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        return;
    }
    const LONGLONG dispatched = lookedAt_;
    LoopTiming::Source source = LoopTiming::SourceCount;
    if (msg.message == WM_TIMER && msg.hwnd == main_ && msg.wParam == static_cast<WPARAM>(TimerId::Tzd))
        source = LoopTiming::Tick;
    else if (msg.message == WM_VELMORA_MOUSE)
        source = LoopTiming::Mouse;
    else if (msg.message == WM_HOTKEY)
        source = LoopTiming::Hotkey;
    if (source != LoopTiming::SourceCount) loopTiming.begin(counterNow());
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (source != LoopTiming::SourceCount) loopTiming.end(source);
    loopTiming.dispatched(msg.message, messageName(msg.message), msg.wParam, counterNow() - dispatched);
}

bool Win32Platform::yield() {
    const StagedCall staged(aimStages_, StagedCall::Yield);
    // A look at the queue is a trip to the window server under Wine, some
    // 40 us, and a step of the locator between two yields takes well under
    // one: the queue is looked at once a millisecond has passed since the
    // message under way was dispatched or since the last look. Nothing waits
    // longer than that for the handling of a message in progress.
    static const LONGLONG gap = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart / 1000;
    }();
    if (counterNow() - lookedAt_ < gap) return false;
    const bool timed = loopTiming.inside;
    if (timed) loopTiming.yieldBegins();
    // Between two probes the queue is nearly always empty: one look at its
    // status then, which is far cheaper than an empty PeekMessage (under Wine
    // that one also flushes every window surface and polls the display).
    // Sent messages count as waiting too (the mouse hook's calls come to a
    // thread of its own, not here). Paints do
    // not: they wait the locate's millisecond, and a paint of new marks first
    // copies the screen beneath them (overlay_window.cpp), which has no place
    // between a trigger and the cursor on its aim point.
    const bool waiting = HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_PAINT)) != 0;
    if (waiting) pumpMessages();
    lookedAt_ = counterNow();
    if (timed) loopTiming.yieldEnds();
    return waiting;
}

void Win32Platform::pumpMessages() {
    MSG msg;
    constexpr UINT AllButPaint = PM_REMOVE | PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
    for (int handled = 0; handled < MaxMessagesPerYield && PeekMessageW(&msg, nullptr, 0, 0, AllButPaint); ++handled) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the main loop
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace velmora::win32
