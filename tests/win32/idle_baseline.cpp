// idle-baseline.exe: what a waiting Windows program costs under Wine and
// nothing else. A small shown window, its message loop, and two timers of the
// periods of velmora.exe's (2 s and 0.5 s) whose ticks do nothing. The CPU
// bench runs it beside velmora.exe: the share of a core this one takes is the
// floor below which no work saved in velmora.exe can bring it.
//
//   idle-baseline.exe      runs until its window is closed or the process is ended
#include <windows.h>

#include "model/timers.h"

namespace {

constexpr wchar_t BaselineClass[] = L"VelmoraIdleBaseline";

LRESULT CALLBACK baselineProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) return 0;  // the ticks do nothing
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = baselineProc;
    wc.hInstance = instance;
    wc.lpszClassName = BaselineClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!RegisterClassW(&wc)) return 1;
    // Off the simulated game, like velmora.exe's own window.
    HWND hwnd = CreateWindowExW(0, BaselineClass, L"idle baseline", WS_POPUP | WS_VISIBLE, 0, 700, 200, 60, nullptr,
                                nullptr, instance, nullptr);
    if (!hwnd) return 1;
    using velmora::TimerId;
    SetTimer(hwnd, static_cast<UINT_PTR>(TimerId::Timer1), velmora::timerPeriodMs(TimerId::Timer1), nullptr);
    SetTimer(hwnd, static_cast<UINT_PTR>(TimerId::Tzd), velmora::timerPeriodMs(TimerId::Tzd), nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
