// learning-cost.exe: whole-program figures of learning the empty table, on the
// real Windows layer (under Wine on the bench). A window of its own at the
// screen's top-left corner shows a new moment of play (the built-in table with
// eight balls somewhere) before every step; then it times, with the
// performance counter,
//   - the learner's screen capture alone (Win32Platform::captureScreen of the
//     picture's rectangle), and
//   - the whole learning step of a tracking tick (learnFromScreen: capture,
//     count, analysis, learned picture, and every 16th step a save), once
//     the learned picture is in use for a changed moment counted and for one
//     passed over (a settled model counts one in four), and
//   - the same step while the table stays as it was (capture, compared with
//     the previous counted one, not counted): the tick between shots,
// per table size, twice: with the learned picture's rebuild done within the
// step (as a desktop without a writer does it) and handed to the writer
// (Platform::runLater), the program's way: then the step on the message loop
// only counts the capture, and the rebuild, run here after the step as the
// writer would run it, is timed on its own. Saves go to memory, never to the
// user's folder.
//
//   learning-cost.exe [STEPS]     STEPS timed steps per size, 32 by default
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "fake/splitmix.h"
#include "rules/aim/learning.h"
#include "assets/table_art.h"
#include "fake/fake_desktop.h"
#include "backend/win32/utf.h"
#include "backend/win32/win32_platform.h"
#include "model/kinds.h"
#include "model/texts.h"

using namespace velmora;
using namespace velmora::win32;

namespace {

constexpr wchar_t ShowClass[] = L"VelmoraLearningCost";

// The real desktop, but the per-user files stay in memory.
class MeasuringPlatform : public Win32Platform {
public:
    using Win32Platform::Win32Platform;
    bool readUserFile(const char*, std::vector<uint8_t>&) override { return false; }
    bool writeUserFile(const char* name, const std::vector<uint8_t>& bytes) override {
        files[name] = bytes;
        ++saves;
        return true;
    }
    void removeUserFile(const char* name) override { files.erase(name); }
    // Kept at once; the end of the write is handed on after the step, as the
    // message loop would (the step's own cost is the bytes handed over).
    uint64_t writeUserFileLater(const char* name, std::vector<uint8_t> bytes) override {
        writeUserFile(name, bytes);
        done.push_back(++tickets);
        return tickets;
    }
    bool finishUserFileWrites(int) override { return true; }
    // Work handed to the writer: done within the call, or kept and run after
    // the step (rebuilds below).
    bool workAtOnce = true;
    std::vector<std::pair<uint64_t, std::function<void()>>> work;
    uint64_t runLater(std::function<void()> job) override {
        if (workAtOnce) {
            job();
            return 0;
        }
        work.emplace_back(++tickets, std::move(job));
        return tickets;
    }
    std::map<std::string, std::vector<uint8_t>> files;
    int saves = 0;
    uint64_t tickets = 0;
    std::vector<uint64_t> done;  // ends of writes not yet handed on
};

void handOnWrites(MeasuringPlatform& platform, Context& ctx) {
    for (uint64_t ticket : platform.done) learnedTableWritten(ctx, ticket, true);
    platform.done.clear();
}

struct Moment {
    std::vector<uint32_t> dib;  // 0x00RRGGBB, top row first
    int probeX = 0, probeY = 0;  // a pixel of the first ball
    COLORREF probe = 0;
};

// The empty table of `kind` with eight balls of the kind's size at places
// and in colours drawn from `seed`.
Moment moment(TableKind kind, uint64_t& seed) {
    Image img = renderEmptyTable(kind);
    const int x0 = kindFacts(kind).pocketX[1] + 30, x1 = kindFacts(kind).pocketX[3] - 30;
    const int y0 = kindFacts(kind).pocketY[2] + 30, y1 = kindFacts(kind).pocketY[5] - 30;
    const int r = kind == PoolEnlarged ? 16 : kind == SnookerEnlarged ? 13 : kind == PoolOriginal ? 12 : 10;
    Moment m;
    for (int b = 0; b < 8; ++b) {
        const int cx = x0 + static_cast<int>(mixBits(++seed) % static_cast<uint64_t>(x1 - x0));
        const int cy = y0 + static_cast<int>(mixBits(++seed) % static_cast<uint64_t>(y1 - y0));
        const uint32_t colour = static_cast<uint32_t>(mixBits(++seed)) & 0xFFFFFF;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) img.set(x, y, colour);
        if (b == 0) {
            m.probeX = cx;
            m.probeY = cy;
            m.probe = static_cast<COLORREF>(colour);
        }
    }
    m.dib.resize(img.pixels.size());
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        const uint32_t c = img.pixels[i];
        m.dib[i] = swapRedBlue(c);
    }
    return m;
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Paints the moment into the window and waits (untimed) until the screen shows it.
bool show(HWND hwnd, const Moment& m, int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(hwnd);
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0, static_cast<UINT>(h),
                      m.dib.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(hwnd, dc);
    GdiFlush();
    const ULONGLONG end = GetTickCount64() + 2000;
    while (GetTickCount64() < end) {
        pump();
        HDC screen = GetDC(nullptr);
        const COLORREF seen = GetPixel(screen, m.probeX, m.probeY);
        ReleaseDC(nullptr, screen);
        if (seen == m.probe) return true;
        Sleep(5);
    }
    return false;
}

double now(const LARGE_INTEGER& frequency) {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Figures {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    std::string text() const {
        if (ms.empty()) return "no samples";
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        double sum = 0;
        for (double v : s) sum += v;
        char buf[160];
        std::snprintf(buf, sizeof buf, "mean %.2f ms, median %.2f ms, min %.2f ms, max %.2f ms (%zu samples)",
                      sum / static_cast<double>(s.size()), s[s.size() / 2], s.front(), s.back(), s.size());
        return buf;
    }
};

// The rebuilds handed to the writer, run as it runs them, each timed, and
// their ends handed on as the message loop would.
void handOnWork(MeasuringPlatform& platform, Context& ctx, Figures& rebuilds) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    auto jobs = std::move(platform.work);
    platform.work.clear();
    for (auto& [ticket, job] : jobs) {
        const double t0 = now(frequency);
        job();
        rebuilds.add(now(frequency) - t0);
        learnedPictureRebuilt(ctx, ticket);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int steps = argc > 1 ? std::max(1, _wtoi(argv[1])) : 32;
    SetProcessDPIAware();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = ShowClass;
    RegisterClassW(&wc);
    // Under the game's title: the step looks for the game window, and counts
    // what windows above it cover as hidden (this one would cover it all).
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, ShowClass, widen(text::GameTitle).c_str(), WS_POPUP | WS_VISIBLE, 0, 0, 1024, 588,
                                nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
        std::printf("cannot create the window\n");
        return 1;
    }

    MeasuringPlatform platform(instance);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    int failures = 0;

    for (TableKind kind : {SnookerOriginal, PoolOriginal, PoolEnlarged})
    for (const bool atOnce : {true, false}) {
        platform.workAtOnce = atOnce;
        const int w = kindFacts(kind).width, h = kindFacts(kind).height;
        SharedState shared;
        FakeMainWindow ui;
        Pictures pictures;
        Context ctx{shared, platform, ui, pictures};
        setKindAndScale(shared, kind, shared.scalePercent);
        shared.kindRecognised = true;
        shared.gameWindow = GameWindow{1, 0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        pictures.reference[kind] = renderEmptyTable(kind);
        uint64_t seed = static_cast<uint64_t>(kind) * 1000;

        Figures capture, learning, step, passed, rebuilds;
        int counted = 0, shown = 0, toSettle = -1;
        const int savesBefore = platform.saves;
        Image alone;
        // Until settled (learning), then `steps` more (the learned picture in use).
        for (int i = 0; toSettle < 0 ? i < 64 : i < toSettle + steps; ++i) {
            const Moment m = moment(kind, seed);
            shown += show(hwnd, m, w, h) ? 1 : 0;
            double t0 = now(frequency);
            platform.captureScreen(0, 0, w, h, alone);
            capture.add(now(frequency) - t0);

            t0 = now(frequency);
            const bool ok = learnFromScreen(ctx);
            const double spent = now(frequency) - t0;
            handOnWrites(platform, ctx);
            handOnWork(platform, ctx, rebuilds);
            counted += ok ? 1 : 0;
            (toSettle < 0 ? learning : ok ? step : passed).add(spent);
            if (toSettle < 0 && pictures.source[kind] == PictureSource::Learned) toSettle = i + 1;
        }
        // The screen keeps showing the last moment: every step sees it again.
        Figures still;
        int recounted = 0;
        for (int i = 0; i < steps; ++i) {
            const double t0 = now(frequency);
            recounted += learnFromScreen(ctx) ? 1 : 0;
            still.add(now(frequency) - t0);
            handOnWrites(platform, ctx);
            handOnWork(platform, ctx, rebuilds);
        }
        const TableLearner* model = pictures.learning[kind].model.get();
        std::printf("kind %d (%d x %d), the rebuild %s\n", static_cast<int>(kind), w, h,
                    atOnce ? "within the step" : "handed to the writer");
        std::printf("  screen capture alone:          %s\n", capture.text().c_str());
        std::printf("  learning step, still learning: %s\n", learning.text().c_str());
        std::printf("  learning step, learned in use: %s\n", step.text().c_str());
        std::printf("  the same, a changed moment passed over (one in %d counts): %s\n", SettledCopyEvery,
                    passed.text().c_str());
        std::printf("  learning step, same moment:    %s; %d counted\n", still.text().c_str(), recounted);
        if (!atOnce) std::printf("  rebuild, on the writer:        %s\n", rebuilds.text().c_str());
        std::printf("  captures to settle: %d; counted %d of %d steps; %d moments seen on the screen; %d saves\n",
                    toSettle, counted, static_cast<int>(capture.ms.size()), shown, platform.saves - savesBefore);
        std::printf("  memory: model %zu bytes, learner's capture %zu bytes, saved record %zu bytes\n",
                    model ? model->memoryBytes() : 0, pictures.learningCapture.pixels.capacity() * sizeof(uint32_t),
                    model ? model->serialize().size() : 0);
        if (toSettle < 0 || recounted != 0) ++failures;
    }
    DestroyWindow(hwnd);
    return failures == 0 ? 0 : 1;
}
