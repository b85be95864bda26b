// tick-cost.exe: what the two timer ticks cost on the real Windows layer
// (under Wine on the bench), stage by stage, with the game shown and nothing
// moving: the whole tracking tick (Timer1: game window, layout, what the
// system refused us, display scale, a learning step) and the aim tick (Tzd: the cursor off the table; resting on
// the aim point of an aim; and the follow step itself), and the desktop calls
// they are made of. Timed with the performance counter; the
// settings panel is the in-memory one, so the status lines cost nothing here.
//
// The game window is found by its title (the table simulator stands in for it).
// Rows: median and longest in microseconds over the runs, and how many times a
// tick makes that call (a window count for the per-window calls).
//
//   tick-cost.exe [--reps N]      default 200
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "assets/table_art.h"
#include "backend/win32/utf.h"
#include "backend/win32/win32_platform.h"
#include "fake/fake_desktop.h"
#include "stage_timing.h"
#include "model/kinds.h"
#include "model/texts.h"
#include "rules/aim/learning.h"
#include "rules/aim/shot_solver.h"
#include "rules/aim/table_pictures.h"
#include "rules/input/hotkeys.h"
#include "rules/input/refusals.h"
#include "rules/tracking/game_window.h"

using namespace velmora;
using namespace velmora::win32;
using namespace velmora::stage_timing;

namespace {

void countStep(WindowHandle, void* n) { ++*static_cast<int*>(n); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int reps = 200;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::wcscmp(argv[i], L"--reps") == 0) reps = std::max(1, _wtoi(argv[i + 1]));
    SetProcessDPIAware();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!FindWindowW(nullptr, widen(text::GameTitle).c_str())) {
        std::printf("tick-cost: no game window (start table-sim.exe first)\n");
        return 1;
    }

    // A window of our own, as velmora.exe has, for the timers' owner.
    HWND own = CreateWindowExW(0, L"STATIC", L"tick-cost", WS_POPUP, 0, 700, 100, 40, nullptr, nullptr, instance, nullptr);
    Win32Platform platform(instance);
    platform.setMainWindow(own);
    SharedState state;
    FakeMainWindow ui;
    Pictures pictures;
    Context ctx{state, platform, ui, pictures};
    for (int k = 0; k < 5; ++k) state.geometry.ballRadius[k] = kindFacts(k).ballRadius;
    for (int k = FirstKind; k <= LastKind; ++k) {
        pictures.reference[k] = renderEmptyTable(static_cast<TableKind>(k));
        pictures.source[k] = PictureSource::BuiltIn;
    }
    platform.createOverlay();
    // Hook and hotkeys as start-up leaves them, so that the refusals tick has
    // what it has in the program.
    state.mouseHookHeld = platform.installMouseHook();
    for (int id = 1; id <= HotkeyCount; ++id) registerHotkey(ctx, id, FirstHotkeyVirtualKey + id);
    startWatching(ctx);

    // Settle the first ticks: the window found, the layout recognised, the
    // first whole copy taken.
    for (int i = 0; i < 3; ++i) {
        trackingTick(ctx);
        refusalsTick(ctx);
        followDisplayScale(ctx);
        learningTick(ctx);
    }
    if (!isTableKind(state.currentKind)) {
        std::printf("tick-cost: the layout was not recognised (%s)\n", ui.statusText.c_str());
        return 1;
    }
    const GameWindow gw = state.gameWindow;
    SetCursorPos(gw.left + 200, gw.top + gw.height + 40);  // off the table
    startWatching(ctx);  // the cursor's new place is where the hook's watch starts

    int windows = 0, ofGame = 0;
    platform.enumTopLevelWindows(&countStep, &windows);
    const WindowHandle game = platform.findGameWindow();
    struct Count {
        Platform* p;
        uint32_t pid;
        int n;
    } count{&platform, gw.processId, 0};
    platform.enumTopLevelWindows(
        [](WindowHandle w, void* c) {
            auto* k = static_cast<Count*>(c);
            if (k->p->windowProcessId(w) == k->pid) ++k->n;
        },
        &count);
    ofGame = count.n;
    // The platform enumerates with EnumDesktopWindows: the same windows, in
    // the same order, as EnumWindows.
    std::vector<HWND> byEnumWindows, byDesktop;
    auto collect = [](HWND hwnd, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return TRUE;
    };
    EnumWindows(collect, reinterpret_cast<LPARAM>(&byEnumWindows));
    EnumDesktopWindows(GetThreadDesktop(GetCurrentThreadId()), collect, reinterpret_cast<LPARAM>(&byDesktop));
    std::printf("tick-cost: EnumWindows and EnumDesktopWindows list %s (%zu and %zu windows)\n",
                byEnumWindows == byDesktop ? "the same windows in the same order" : "DIFFERENT windows",
                byEnumWindows.size(), byDesktop.size());
    std::printf("tick-cost: game window %d x %d at (%d, %d), kind %d; %d top-level windows, %d of the game; %d reps\n",
                gw.width, gw.height, gw.left, gw.top, state.currentKind, windows, ofGame, reps);

    std::printf("tick-cost: notice line: \"%s\"\n", ui.noticeText.c_str());

    std::vector<std::pair<Row, std::string>> rows;
    auto add = [&rows](Row r, const char* perTick) { rows.emplace_back(std::move(r), perTick); };

    add(timeIt("Timer1: the whole tick", reps, [&] {
            trackingTick(ctx);
            refusalsTick(ctx);
            followDisplayScale(ctx);
            learningTick(ctx);
        }), "1");
    add(timeIt("  trackingTick", reps, [&] { trackingTick(ctx); }), "1");
    add(timeIt("  refusalsTick", reps, [&] { refusalsTick(ctx); }), "1");
    add(timeIt("  followDisplayScale", reps, [&] { followDisplayScale(ctx); }), "1");
    add(timeIt("  learningTick", reps, [&] { learningTick(ctx); }), "1");
    add(timeIt("Tzd: aimTrackingTick, cursor off the table", reps, [&] { aimTrackingTick(ctx); }), "1");
    add(timeIt("findGameWindow", reps, [&] { platform.findGameWindow(); }), "3-4");
    add(timeIt("windowProcessId", reps, [&] { platform.windowProcessId(game); }), "1 + windows");
    add(timeIt("windowRect", reps, [&] { platform.windowRect(game); }), "2-3");
    add(timeIt("enumTopLevelWindows, empty step", reps, [&] {
            int n = 0;
            platform.enumTopLevelWindows(&countStep, &n);
        }), "2");
    add(timeIt("scanGameProcessWindows", reps, [&] { scanGameProcessWindows(ctx, gw.processId); }), "1");
    state.windowMatched = false;
    add(timeIt("windowDpi", reps, [&] { platform.windowDpi(game); }), "1");
    add(timeIt("advancedColour", reps, [&] { platform.advancedColour(game); }), "1");
    add(timeIt("processRights of the game", reps, [&] { platform.processRights(gw.processId); }), "once per game");
    add(timeIt("mouseHookCalls", reps, [&] { platform.mouseHookCalls(); }), "1-2");
    add(timeIt("registerHotkey, a key we hold", reps, [&] { platform.registerHotkey(1, 0x71); }), "keys not held");
    add(timeIt("windowShown", reps, [&] { platform.windowShown(game); }), "windows above");
    add(timeIt("screenPixel", reps, [&] { platform.screenPixel(gw.left + 400, gw.top + 30); }), "");
    {
        // The three probe points of the layout, as the tracking tick reads them: one small copy.
        const Point probes[3] = {{gw.left + KindProbe.x, gw.top + KindProbe.y},
                                 {gw.left + PoolEnlargedProbe.x, gw.top + PoolEnlargedProbe.y},
                                 {gw.left + TitleBarProbe.x, gw.top + TitleBarProbe.y}};
        uint32_t colours[3];
        add(timeIt("screenPixels, the three probes", reps, [&] { platform.screenPixels(probes, 3, colours); }), "1");
        add(timeIt("  bare: screenPixel at each of them", reps, [&] {
                for (const Point& p : probes) platform.screenPixel(p.x, p.y);
            }), "");
    }
    add(timeIt("placeOverlay, unchanged", reps, [&] { platform.placeOverlay(gw.left, gw.top, gw.width, 420); }), "1");
    add(timeIt("clearOverlay, nothing drawn", reps, [&] { platform.clearOverlay(); }), "1-2");
    add(timeIt("cursorPos", reps, [&] { platform.cursorPos(); }), "1");
    Image row;
    add(timeIt("captureScreen, one row of 800", reps, [&] { platform.captureScreen(gw.left, gw.top + 100, 800, 1, row); }),
        "");
    {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 464);
        HGDIOBJ old = SelectObject(memory, bitmap);
        add(timeIt("  bare: GetDC + ReleaseDC of the screen", reps, [&] { ReleaseDC(nullptr, GetDC(nullptr)); }), "");
        add(timeIt("  bare: BitBlt one row, screen DC held", reps, [&] {
                BitBlt(memory, 0, 0, 800, 1, screen, gw.left, gw.top + 100, SRCCOPY);
                GdiFlush();
            }), "");
        add(timeIt("  bare: BitBlt the whole table, DC held", reps / 4 + 1, [&] {
                BitBlt(memory, 0, 0, 800, 464, screen, gw.left, gw.top, SRCCOPY);
                GdiFlush();
            }), "");
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    add(timeIt("  bare: EnumWindows, empty step", reps, [&] {
            int n = 0;
            EnumWindows([](HWND, LPARAM p) -> BOOL { ++*reinterpret_cast<int*>(p); return TRUE; },
                        reinterpret_cast<LPARAM>(&n));
        }), "");
    add(timeIt("  bare: IsWindow", reps, [&] { IsWindow(reinterpret_cast<HWND>(game)); }), "");
    add(timeIt("  bare: EnumDesktopWindows, empty step", reps, [&] {
            int n = 0;
            EnumDesktopWindows(GetThreadDesktop(GetCurrentThreadId()), [](HWND, LPARAM p) -> BOOL { ++*reinterpret_cast<int*>(p); return TRUE; },
                               reinterpret_cast<LPARAM>(&n));
        }), "");
    Image eightRows;
    const std::vector<int> ys{gw.top + 7, gw.top + 65, gw.top + 123, gw.top + 181,
                              gw.top + 239, gw.top + 297, gw.top + 355, gw.top + 413};
    add(timeIt("captureScreenRows, 8 rows of 800", reps, [&] { platform.captureScreenRows(gw.left, 800, ys, eightRows); }),
        "1");
    Image whole;
    add(timeIt("captureScreen, the whole table", reps / 4 + 1,
               [&] { platform.captureScreen(gw.left, gw.top, 800, 464, whole); }), "when a row changed");

    // An aim at the first ball, the cursor left on its aim point: the aim
    // tick's follow step, as while the player lines up the shot.
    SetCursorPos(gw.left + 200, gw.top + 150);
    ui.trigger = TriggerAutomatic;
    aimTrackingTick(ctx);
    if (state.aim.aimActive) {
        add(timeIt("Tzd: cursor resting on the aim point", reps, [&] { aimTrackingTick(ctx); }), "1");
        // The follow step itself, as when something it reads changed.
        add(timeIt("Tzd: follow step, guides on", reps, [&] {
                state.followMemo.valid = false;
                aimTrackingTick(ctx);
            }), "1");
        ui.guides = false;
        add(timeIt("Tzd: follow step, guides off", reps, [&] {
                state.followMemo.valid = false;
                aimTrackingTick(ctx);
            }), "1");
        ui.guides = true;
        resetAim(ctx);
    } else {
        std::printf("tick-cost: no ball found at (200, 150): the follow step is not timed\n");
    }

    std::printf("\n%-46s %12s %12s  %s\n", "stage", "median us", "longest us", "per tick");
    for (const auto& [r, perTick] : rows)
        std::printf("%-46s %12.1f %12.1f  %s\n", r.name.c_str(), r.median(), r.longest(), perTick.c_str());
    return 0;
}
