// DPI calls of user32 (Windows 10 1607) and shcore (Windows 8.1), looked up once.
#include "backend/win32/window_dpi.h"

namespace velmora::win32 {

namespace {

// The values of the system's DPI_AWARENESS and MONITOR_DPI_TYPE, spelled out so
// that the build does not depend on how recent the headers are.
constexpr int AwarenessUnaware = 0;
constexpr int AwarenessSystem = 1;
constexpr int AwarenessPerMonitor = 2;
constexpr int EffectiveDpi = 0;

using GetWindowDpiAwarenessContextFn = HANDLE(WINAPI*)(HWND);
using GetAwarenessFromDpiAwarenessContextFn = int(WINAPI*)(HANDLE);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using LogicalToPhysicalPointFn = BOOL(WINAPI*)(HWND, POINT*);
using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

struct DpiCalls {
    GetWindowDpiAwarenessContextFn windowContext = nullptr;
    GetAwarenessFromDpiAwarenessContextFn awarenessOf = nullptr;
    GetDpiForWindowFn dpiForWindow = nullptr;
    GetDpiForMonitorFn dpiForMonitor = nullptr;
};

template <typename Fn>
Fn lookUp(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const DpiCalls& calls() {
    static const DpiCalls found = [] {
        DpiCalls c;
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        c.windowContext = lookUp<GetWindowDpiAwarenessContextFn>(user32, "GetWindowDpiAwarenessContext");
        c.awarenessOf = lookUp<GetAwarenessFromDpiAwarenessContextFn>(user32, "GetAwarenessFromDpiAwarenessContext");
        c.dpiForWindow = lookUp<GetDpiForWindowFn>(user32, "GetDpiForWindow");
        // shcore.dll is not loaded by every process; it stays loaded for the
        // life of the program once found.
        HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        c.dpiForMonitor = lookUp<GetDpiForMonitorFn>(shcore, "GetDpiForMonitor");
        return c;
    }();
    return found;
}

// Before Windows 8.1 (6.3), with the calls that turn logical points into
// pixels, or null everywhere else; looked up once.
struct LogicalCalls {
    LogicalToPhysicalPointFn toPhysical = nullptr;
    DwmIsCompositionEnabledFn compositionOn = nullptr;
};

const LogicalCalls& logicalCalls() {
    static const LogicalCalls found = [] {
        LogicalCalls c;
        const auto rtlGetVersion = lookUp<RtlGetVersionFn>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
        OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof(version);
        if (!rtlGetVersion || rtlGetVersion(&version) != 0) return c;
        const bool before81 =
            version.dwMajorVersion < 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion < 3);
        if (!before81) return c;
        c.toPhysical = lookUp<LogicalToPhysicalPointFn>(GetModuleHandleW(L"user32.dll"), "LogicalToPhysicalPoint");
        HMODULE dwm = LoadLibraryExW(L"dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        c.compositionOn = lookUp<DwmIsCompositionEnabledFn>(dwm, "DwmIsCompositionEnabled");
        return c;
    }();
    return found;
}

}  // namespace

POINT logicalToPhysical(HWND hwnd, POINT p) {
    const LogicalCalls& c = logicalCalls();
    if (hwnd == nullptr || c.toPhysical == nullptr || c.compositionOn == nullptr) return p;
    // The player may switch composition off and on (Windows 7's basic theme).
    BOOL on = FALSE;
    if (FAILED(c.compositionOn(&on)) || !on) return p;
    POINT q = p;
    return c.toPhysical(hwnd, &q) ? q : p;
}

WindowDpi queryWindowDpi(HWND hwnd) {
    WindowDpi dpi;
    if (hwnd == nullptr || !IsWindow(hwnd)) return dpi;
    const DpiCalls& c = calls();
    if (c.windowContext != nullptr && c.awarenessOf != nullptr) {
        HANDLE context = c.windowContext(hwnd);
        switch (context != nullptr ? c.awarenessOf(context) : -1) {
            case AwarenessUnaware: dpi.awareness = DpiAwareness::Unaware; break;
            case AwarenessSystem: dpi.awareness = DpiAwareness::SystemAware; break;
            case AwarenessPerMonitor: dpi.awareness = DpiAwareness::PerMonitorAware; break;
            default: break;
        }
    }
    if (c.dpiForWindow != nullptr) dpi.windowDpi = c.dpiForWindow(hwnd);
    if (c.dpiForMonitor != nullptr) {
        UINT x = 0, y = 0;
        HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
        if (monitor != nullptr && SUCCEEDED(c.dpiForMonitor(monitor, EffectiveDpi, &x, &y))) dpi.monitorDpi = x;
    }
    return dpi;
}

}  // namespace velmora::win32
