// table-sim: a stand-in for the game window, shipped for the test bench and
// the demo. A borderless top-level window with the game's exact title that
// paints the empty table of one kind and a scene of balls and rectangles over
// it. The scene file is polled and repainted whenever its contents change.
//
//   table-sim.exe [--kind N] [--pos X,Y] [--scene FILE] [--texture] [--lit [SEED]] [--picture FILE.bmp]
//                 [--scale S]
//
// Kinds 1 and 3 make an 800 x 600 window, kinds 2 and 4 a 1024 x 768 one; the
// window's outer top-left corner is at screen (X, Y), 100,100 by default.
// --texture paints the kind's table with another cloth (renderWovenTable): the
// same frame, rail, markings and pockets, so the kind is still recognised, but
// no open cloth pixel the program's built-in picture expects. --picture paints
// a 24-bit BMP instead of the built-in table, top-left at the window's corner,
// whatever the kind; a file that cannot be read or decoded ends the program.
// --lit lights the cloth unevenly (velmora::lightCloth, seed 1 unless SEED
// follows): brighter in the middle, darker towards the rails, a fine grain,
// over the kind's cloth or the woven one; frame, probes and pockets unchanged.
// A scene's `lit` line overrides it. --picture takes neither --texture nor --lit.
// --scale S (1 to 3, e.g. 1.25 or 1.5) shows the game as the system shows a
// game made before DPI awareness on a display scaled by S: the window, its
// table and the scene (still in the game's own coordinates) are painted at the
// game's size and then stretched by S with smoothing (assets/stretch.h), so
// kind 3 makes a 1000 x 750 window at 1.25.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "assets/bmp.h"
#include "assets/stretch.h"
#include "assets/table_art.h"
#include "scene.h"
#include "model/texts.h"

namespace {

constexpr UINT_PTR PollTimer = 1;
constexpr UINT PollMilliseconds = 50;
const wchar_t* const WindowClass = L"VelmoraTableSim";

struct Options {
    int kind = 3;
    int x = 100;
    int y = 100;
    std::wstring scenePath;
    bool texture = false;
    bool lit = false;
    uint32_t litSeed = 1;
    std::wstring picturePath;
    int scalePercent = 100;
};

struct Simulator {
    HWND hwnd = nullptr;
    Options options;
    int kind = 3;
    bool sceneReadable = false;
    bool sceneLoaded = false;
    std::string sceneText;
    int width = 0, height = 0;
    std::vector<uint32_t> dib;  // 0x00RRGGBB, top row first
    velmora::Image picture;     // --picture, decoded once
};

Simulator sim;

std::string toUtf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring fromUtf8(const char* s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    return w;
}

// The bench reads this; the bytes go out as UTF-8 whatever the console's code page.
void report(const std::string& line) {
    std::string text = "table-sim: " + line + "\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (err && err != INVALID_HANDLE_VALUE) WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool readFile(const std::wstring& path, std::string& out) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    out.clear();
    char buffer[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(f, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) out.append(buffer, got);
    CloseHandle(f);
    return ok;
}

void render(const tablesim::Scene& scene) {
    tablesim::TableChoice choice;
    choice.texture = sim.options.texture;
    choice.lit = sim.options.lit;
    choice.litSeed = sim.options.litSeed;
    if (!sim.options.picturePath.empty()) choice.picture = &sim.picture;
    const velmora::Image frame = velmora::stretchSmooth(tablesim::renderFrame(scene, sim.kind, choice),
                                                        sim.options.scalePercent);

    sim.width = frame.width;
    sim.height = frame.height;
    sim.dib.resize(frame.pixels.size());
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        sim.dib[i] = velmora::swapRedBlue(frame.pixels[i]);  // 0x00BBGGRR to the DIB's 0x00RRGGBB
    }
}

// Re-reads the scene; repaints and resizes only when its contents changed.
void pollScene(bool force) {
    std::string text;
    bool readable = !sim.options.scenePath.empty() && readFile(sim.options.scenePath, text);
    if (!force && sim.sceneLoaded && readable == sim.sceneReadable && text == sim.sceneText) return;
    if (!readable && !sim.options.scenePath.empty() && (sim.sceneReadable || !sim.sceneLoaded))
        report("cannot read scene file " + toUtf8(sim.options.scenePath) + "; painting the empty table");
    sim.sceneLoaded = true;
    sim.sceneReadable = readable;
    sim.sceneText = text;

    tablesim::Scene scene = tablesim::parseScene(text);
    for (const auto& e : scene.errors) report("scene line " + std::to_string(e.line) + " skipped: " + e.message);
    sim.kind = scene.kind != 0 ? scene.kind : sim.options.kind;

    int oldWidth = sim.width, oldHeight = sim.height;
    render(scene);
    if (sim.hwnd) {
        if (sim.width != oldWidth || sim.height != oldHeight)
            SetWindowPos(sim.hwnd, nullptr, 0, 0, sim.width, sim.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(sim.hwnd, nullptr, FALSE);
    }
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = sim.width;
    info.bmiHeader.biHeight = -sim.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(sim.width), static_cast<DWORD>(sim.height), 0, 0, 0,
                      static_cast<UINT>(sim.height), sim.dib.data(), &info, DIB_RGB_COLORS);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == PollTimer) pollScene(false);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool parseInt(const wchar_t* s, int& out) {
    wchar_t* end = nullptr;
    long v = std::wcstol(s, &end, 10);
    if (end == s || *end != L'\0' || v < -32768 || v > 32767) return false;
    out = static_cast<int>(v);
    return true;
}

// A seed: decimal digits only, 0..4294967295.
bool parseSeed(const wchar_t* s, uint32_t& out) {
    if (!*s) return false;
    unsigned long long v = 0;
    for (const wchar_t* p = s; *p; ++p) {
        if (*p < L'0' || *p > L'9') return false;
        v = v * 10 + static_cast<unsigned>(*p - L'0');
        if (v > 0xFFFFFFFFull) return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

// A factor of 1 to 3 as whole percent: "1.25" gives 125.
bool parseScale(const wchar_t* s, int& percent) {
    wchar_t* end = nullptr;
    const double v = std::wcstod(s, &end);
    if (end == s || *end != L'\0' || !(v >= 1.0 && v <= 3.0)) return false;
    percent = static_cast<int>(v * 100.0 + 0.5);
    return true;
}

bool parseOptions(int argc, wchar_t** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--texture") {
            o.texture = true;
            continue;
        }
        if (a == L"--lit") {
            o.lit = true;
            if (i + 1 < argc && parseSeed(argv[i + 1], o.litSeed)) ++i;
            continue;
        }
        if (i + 1 >= argc) return false;
        const wchar_t* value = argv[++i];
        if (a == L"--kind") {
            if (!parseInt(value, o.kind) || !tablesim::validKind(o.kind)) return false;
        } else if (a == L"--pos") {
            std::wstring v = value;
            size_t comma = v.find(L',');
            if (comma == std::wstring::npos) return false;
            std::wstring xs = v.substr(0, comma), ys = v.substr(comma + 1);
            if (!parseInt(xs.c_str(), o.x) || !parseInt(ys.c_str(), o.y)) return false;
        } else if (a == L"--scene") {
            o.scenePath = value;
        } else if (a == L"--picture") {
            o.picturePath = value;
        } else if (a == L"--scale") {
            if (!parseScale(value, o.scalePercent)) return false;
        } else {
            return false;
        }
    }
    return !((o.texture || o.lit) && !o.picturePath.empty());
}

bool loadPicture(const std::wstring& path, velmora::Image& out) {
    std::string bytes, error;
    if (!readFile(path, bytes)) {
        report("cannot read picture " + toUtf8(path));
        return false;
    }
    if (!velmora::decodeBmp24(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error)) {
        report("picture " + toUtf8(path) + " refused: " + error);
        return false;
    }
    return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || !parseOptions(argc, argv, sim.options)) {
        report("usage: table-sim.exe [--kind 1..4] [--pos X,Y] [--scene FILE] [--texture] [--lit [SEED]] [--picture FILE.bmp]"
               " [--scale 1..3] (--picture takes neither --texture nor --lit)");
        return 2;
    }
    LocalFree(argv);
    if (!sim.options.picturePath.empty() && !loadPicture(sim.options.picturePath, sim.picture)) return 2;
    SetProcessDPIAware();  // window pixels are screen pixels at any scaling

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = WindowClass;
    RegisterClassExW(&wc);

    pollScene(true);
    // WS_SYSMENU and WS_MINIMIZEBOX: borderless, yet minimised and closed by the
    // system like the game's own window.
    const std::wstring title = fromUtf8(velmora::text::GameTitle);
    sim.hwnd = CreateWindowExW(WS_EX_APPWINDOW, WindowClass, title.c_str(), WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX,
                               sim.options.x, sim.options.y, sim.width, sim.height, nullptr, nullptr, instance, nullptr);
    if (!sim.hwnd) {
        report("cannot create the window");
        return 1;
    }
    ShowWindow(sim.hwnd, SW_SHOWNORMAL);
    UpdateWindow(sim.hwnd);
    SetTimer(sim.hwnd, PollTimer, PollMilliseconds, nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
