// idle-baseline.exe: what a waiting Windows program costs under Wine and
// nothing else. A small shown window, its message loop, and two timers of the
// periods of velmora.exe's (2 s and 0.5 s) whose ticks do nothing. The CPU
// bench runs it beside velmora.exe: the share of a core this one takes is the
// floor below which no work saved in velmora.exe can bring it.
//
//   idle-baseline.exe            runs until its window is closed or the process is ended
//   idle-baseline.exe --cursor   the same, and its 0.5 s tick reads the cursor: the one
//                                call no aim-tracking tick can go without, since nothing
//                                else tells a program where the pointer rests (under Wine
//                                it asks the X server when the pointer rested 100 ms)
#include <windows.h>

#include "model/timers.h"

namespace {

constexpr wchar_t BaselineClass[] = L"VelmoraIdleBaseline";

bool readsCursor = false;

LRESULT CALLBACK baselineProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        if (readsCursor && wParam == static_cast<WPARAM>(velmora::TimerId::Tzd)) {
            POINT p{};
            GetCursorPos(&p);
        }
        return 0;  // nothing else
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    readsCursor = commandLine != nullptr && lstrcmpW(commandLine, L"--cursor") == 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = baselineProc;
    wc.hInstance = instance;
    wc.lpszClassName = BaselineClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    if (!RegisterClassW(&wc)) return 1;
    // Off the simulated game, like velmora.exe's own window.
    HWND hwnd = CreateWindowExW(0, BaselineClass, readsCursor ? L"idle baseline, cursor" : L"idle baseline",
                                WS_POPUP | WS_VISIBLE, readsCursor ? 210 : 0, 700, 200, 60, nullptr, nullptr, instance,
                                nullptr);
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
