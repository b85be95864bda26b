// overlay-capture-check.exe: the overlay's marks never reach a capture of the
// screen, and the capture keeps the screen's colours. Runs the real Windows
// layer (under Wine on the bench, where the system cannot exclude the overlay
// from captures): a helper process paints a known pattern in a window, the
// overlay draws marks over it, and every capture must equal the pattern.
//
//   overlay-capture-check.exe      prints one line per case and "N passed, N failed"
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "backend/win32/win32_platform.h"

using namespace velmora;
using namespace velmora::win32;

namespace {

constexpr int GameX = 100, GameY = 120, GameW = 600, GameH = 400;
constexpr wchar_t PatternClass[] = L"VelmoraCapturePattern";

// The pattern's colour at a window pixel, 0x00BBGGRR.
uint32_t patternAt(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 0x27D4EB2Du ^ (static_cast<uint32_t>(y) * 0x165667B1u);
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    return h & 0x00FFFFFFu;
}

LRESULT CALLBACK patternProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    static std::basic_string<uint32_t> pixels;  // 0x00RRGGBB rows
    if (msg == WM_PAINT) {
        if (pixels.empty()) {
            pixels.resize(static_cast<size_t>(GameW) * GameH);
            for (int y = 0; y < GameH; ++y)
                for (int x = 0; x < GameW; ++x) {
                    const uint32_t c = patternAt(x, y);
                    pixels[static_cast<size_t>(y) * GameW + x] = swapRedBlue(c);
                }
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = GameW;
        info.bmiHeader.biHeight = -GameH;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, GameW, GameH, 0, 0, 0, GameH, pixels.data(), &info, DIB_RGB_COLORS);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The helper process: a window the check does not own, as the game is.
int runPatternWindow(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = patternProc;
    wc.hInstance = instance;
    wc.lpszClassName = PatternClass;
    RegisterClassW(&wc);
    CreateWindowExW(0, PatternClass, L"pattern", WS_POPUP | WS_VISIBLE, GameX, GameY, GameW, GameH, nullptr, nullptr,
                    instance, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

void pump(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// The screen as a plain read sees it, with no care for the overlay.
Image rawScreen(int left, int top, int w, int h) {
    Image image(w, h);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HDC screen = GetDC(nullptr);
    BitBlt(memory, 0, 0, w, h, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    for (int i = 0; i < w * h; ++i) {
        const uint32_t p = static_cast<uint32_t*>(bits)[i];
        image.pixels[static_cast<size_t>(i)] = swapRedBlue(p);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return image;
}

int differing(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
    return n;
}

// Guide marks like an aim's: rings at ball size, a shot line, bank lines.
void drawMarks(Platform& p, int shift) {
    std::vector<Mark> marks;
    for (int k = 0; k < 8; ++k)
        marks.push_back(Mark{Mark::Kind::Circle, 60.0f + 60 * k + shift, 80.0f + 20 * k, 10.2f + k, 0, 0x0000FF});
    marks.push_back(Mark{Mark::Kind::Line, 10, 10.0f + shift, 590, 290, 0xFFFF00});
    marks.push_back(Mark{Mark::Kind::Line, 300, 5, 320.0f + shift, 295, 0x00FFFF});
    marks.push_back(Mark{Mark::Kind::Circle, 300, 150, 16, 0, 0xFF00FF});
    p.overlayMarks(marks);
}

struct Results {
    int passed = 0, failed = 0;
    void check(bool ok, const char* name, const std::string& detail = {}) {
        std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name, detail.empty() ? "" : ": ", detail.c_str());
        ++(ok ? passed : failed);
    }
};

std::string count(const char* what, int n) { return std::string(what) + " " + std::to_string(n); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (argc > 1 && std::wcscmp(argv[1], L"--pattern-window") == 0) return runPatternWindow(instance);

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --pattern-window";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION helper{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &helper)) {
        std::printf("FAIL cannot start the pattern window\n0 passed, 1 failed\n");
        return 1;
    }
    for (int i = 0; i < 200 && !FindWindowW(PatternClass, nullptr); ++i) Sleep(25);
    pump(500);

    Results r;
    Image pattern(GameW, GameH);
    for (int y = 0; y < GameH; ++y)
        for (int x = 0; x < GameW; ++x) pattern.set(x, y, patternAt(x, y));

    Win32Platform platform(instance);
    platform.createOverlay();
    platform.placeOverlay(GameX, GameY, GameW, 300);
    platform.clearOverlay();
    platform.showOverlay();
    pump(300);
    // A read the program would ask again once told the marks are off: asked
    // again here with the queue pumped between (the overlay's looks run then).
    const auto capture = [&](Image& into) {
        for (int tries = 0; tries < 200; ++tries) {
            if (platform.captureScreen(GameX, GameY, GameW, GameH, into)) return tries;
            pump(10);
        }
        return -1;
    };
    const auto pixel = [&](int x, int y) {
        for (int tries = 0; tries < 200; ++tries) {
            uint32_t colour = 0;
            const Point p{x, y};
            if (platform.screenPixels(&p, 1, &colour)) return colour;
            pump(10);
        }
        return 0xFFFFFFFEu;
    };
    std::printf("overlay excluded from captures by the system: %s\n",
                platform.overlay().excludedFromCapture() ? "yes" : "no");
    std::printf("overlay found %s (%llu probe paints)\n", describeCopies(platform.overlay().inCopies()),
                platform.overlay().probePaints());

    Image shot;
    capture(shot);
    r.check(differing(shot, pattern) == 0, "capture with an empty overlay equals the window's pixels (0x00BBGGRR)",
            count("differing", differing(shot, pattern)));

    for (int round = 0; round < 4; ++round) {
        const bool settled = round % 2 == 1;
        platform.clearOverlay();
        drawMarks(platform, round * 7);
        if (settled) pump(150);
        const std::string label = settled ? " (marks settled on the screen)" : " (marks just drawn)";
        if (settled && !platform.overlay().excludedFromCapture()) {
            const int seen = differing(rawScreen(GameX, GameY, GameW, GameH), pattern);
            r.check(seen > 0, ("a plain read of the screen sees the marks" + label).c_str(), count("pixels", seen));
        }
        const unsigned long long kept = platform.overlay().keptCaptures();
        const ULONGLONG t0 = GetTickCount64();
        const int refused = capture(shot);
        const ULONGLONG took = GetTickCount64() - t0;
        const bool fromKept = platform.overlay().keptCaptures() > kept;
        r.check(differing(shot, pattern) == 0, ("capture under marks equals the window's pixels" + label).c_str(),
                count("differing", differing(shot, pattern)) + ", took " + std::to_string(took) + " ms, refused " +
                    std::to_string(refused) + " times" +
                    (fromKept ? ", from what was kept beneath the marks" : ""));
        if (settled && !platform.overlay().excludedFromCapture()) {
            pump(150);
            const int back = differing(rawScreen(GameX, GameY, GameW, GameH), pattern);
            r.check(back > 0, "the marks are on the screen again after the capture", count("pixels", back));
        }
        platform.clearOverlay();
        capture(shot);
        r.check(differing(shot, pattern) == 0, "capture right after clearing the marks equals the window's pixels",
                count("differing", differing(shot, pattern)));
    }

    // Rows and pixels read across where cleared marks were, once the window
    // beneath has repainted there: read as they stand, and nothing of ours is
    // painted on the screen for them (taking marks off that are gone would
    // show the old ones in the sentinel colour for a moment). Across marks on
    // the screen, the marks are taken off.
    for (const bool shown : {false, true}) {
        platform.clearOverlay();
        drawMarks(platform, 3);
        pump(150);
        if (!shown) {
            platform.clearOverlay();
            pump(150);
        }
        const unsigned long long takenOff = platform.overlay().marksTakenOff();
        std::vector<int> ys;
        for (int y = 0; y < 300; y += 3) ys.push_back(GameY + y);
        Image rows;
        for (int tries = 0; tries < 200 && !platform.captureScreenRows(GameX, GameW, ys, rows); ++tries) pump(10);
        int wrong = 0;
        for (size_t i = 0; i < ys.size(); ++i)
            for (int x = 0; x < GameW; ++x)
                if (rows.pixels[i * GameW + x] != pattern.pixels[static_cast<size_t>(ys[i] - GameY) * GameW + x]) ++wrong;
        for (int x = 0; x < GameW; x += 2)
            if (pixel(GameX + x, GameY + 100) != pattern.pixels[static_cast<size_t>(100) * GameW + x])
                ++wrong;
        const bool tookOff = platform.overlay().marksTakenOff() > takenOff;
        r.check(wrong == 0 && tookOff == shown,
                shown ? "rows and pixels read across marks on the screen: the marks taken off, the window's pixels read"
                      : "rows and pixels read where cleared marks were: the window's pixels, no marks taken off",
                count("wrong", wrong) + (tookOff ? ", marks taken off" : ", marks left alone"));
    }

    // Right after a guarded read put the marks back, and again once they have
    // settled: whichever the screen shows, a capture holds the window's pixels.
    platform.clearOverlay();
    drawMarks(platform, 5);
    pump(150);
    for (const bool settle : {false, true}) {
        // Taken off as for a refused read, and put back after a read.
        const RECT box{GameX, GameY, GameX + GameW, GameY + 300};
        platform.overlay().takeOff(box);
        for (int tries = 0; tries < 200 && platform.overlay().takingOff(); ++tries) {
            pump(10);
            platform.overlay().readMade(box);
        }
        if (settle) pump(150);
        capture(shot);
        r.check(differing(shot, pattern) == 0,
                settle ? "capture once the marks put back have settled equals the window's pixels"
                       : "capture right after the marks were put back equals the window's pixels",
                count("differing", differing(shot, pattern)));
    }

    // Pixel probes on mark pixels read what lies beneath.
    platform.clearOverlay();
    drawMarks(platform, 0);
    pump(150);
    int wrongProbes = 0;
    for (int x = 30; x < 100; ++x)
        if (pixel(GameX + x, GameY + 80) != pattern.pixels[static_cast<size_t>(80) * GameW + x])
            ++wrongProbes;
    r.check(wrongProbes == 0, "screenPixel across a ring reads the window's pixels", count("wrong", wrongProbes));

    // Several probes read with one copy answer as screenPixel does, one by one,
    // across the ring, in the window and off every monitor.
    {
        std::vector<Point> points;
        for (int x = 30; x < 100; x += 7) points.push_back(Point{GameX + x, GameY + 80});
        points.push_back(Point{GameX + 500, GameY + 300});
        points.push_back(Point{-5000, -5000});
        points.push_back(Point{GetSystemMetrics(SM_CXVIRTUALSCREEN) + 100, GameY});
        std::vector<uint32_t> together(points.size());
        for (int tries = 0; tries < 200 && !platform.screenPixels(points.data(), points.size(), together.data()); ++tries)
            pump(10);
        int differ = 0;
        for (size_t i = 0; i < points.size(); ++i)
            if (together[i] != pixel(points[i].x, points[i].y)) ++differ;
        const bool offScreen = together[points.size() - 2] == 0xFFFFFFFFu && together.back() == 0xFFFFFFFFu;
        r.check(differ == 0 && offScreen, "screenPixels answers as screenPixel does, 0xFFFFFFFF off the screen",
                count("differing", differ));
    }

    // Moving the overlay leaves no marks behind at its old place.
    platform.placeOverlay(GameX + 40, GameY + 30, GameW - 40, 300);
    capture(shot);
    r.check(differing(shot, pattern) == 0, "capture after the overlay moved equals the window's pixels",
            count("differing", differing(shot, pattern)));
    platform.placeOverlay(GameX, GameY, GameW, 300);

    // The surface: 1-pixel rings on whole pixels, lines without their last point.
    platform.clearOverlay();
    platform.overlayMarks(
        {Mark{Mark::Kind::Circle, 50, 50, 10, 0, 0x0000FF}, Mark{Mark::Kind::Line, 100, 20, 110, 20, 0xFFFF00}});
    OverlayWindow& o = platform.overlay();
    const bool ring = o.surfacePixel(60, 50) == 0x0000FF && o.surfacePixel(40, 50) == 0x0000FF &&
                      o.surfacePixel(50, 40) == 0x0000FF && o.surfacePixel(50, 60) == 0x0000FF &&
                      o.surfacePixel(50, 50) == 0xFFFFC0 && o.surfacePixel(61, 50) == 0xFFFFC0;
    r.check(ring, "a circle of radius 10 at (50, 50) passes through (40..60, 50) and (50, 40..60) only");
    const bool line = o.surfacePixel(100, 20) == 0xFFFF00 && o.surfacePixel(109, 20) == 0xFFFF00 &&
                      o.surfacePixel(110, 20) == 0xFFFFC0;
    r.check(line, "a line covers its first point, not its last");

    TerminateProcess(helper.hProcess, 0);
    WaitForSingleObject(helper.hProcess, 5000);
    CloseHandle(helper.hProcess);
    CloseHandle(helper.hThread);
    std::printf("%d passed, %d failed\n", r.passed, r.failed);
    return r.failed == 0 ? 0 : 1;
}
