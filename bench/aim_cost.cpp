// aim-cost.exe: what one aim costs on the real Windows layer (under Wine on
// the bench), stage by stage, beside a bare copy of the screen box the
// locator reads, timed in the same run with the performance counter.
//
// The game window is found by its title (the table simulator stands in for
// it, showing the built-in table of KIND with a ball whose window-relative
// centre is BALL). Rows:
//   bare box copy      BitBlt of the box from the screen DC into a DIB section
//   whole window copy  the same for the whole game window, for comparison
//   yield              Win32Platform::yield with nothing waiting (it looks at
//                      the queue once a millisecond); a look at the queue;
//                      and an empty PeekMessage, which a yield took before
//   copy               Win32Platform::captureScreen of the box (no marks in it)
//   locate             the locator's core on that box, yielding between probes
//   solve              the seven ghost-ball points and the choice of pocket
//   cursor             SetCursorPos to where the cursor is, and to a point
//                      20 px away (what an aim does)
//   cursor read        GetCursorPos; and GetMessagePos for comparison
//   game window look   the one look at the window list an aim makes
//   drawing            what an aim draws: clear, eight circles, a line, show
//   paint              the overlay's paint of an aim's marks (WM_PAINT), which
//                      first keeps what the screen shows beneath them; and
//                      that keeping alone
//   guard              the overlay guard's take-off of the aim's marks in the
//                      box, as for a refused read: sentinel, key, put back
//                      after a read, over several turns of the loop (the
//                      overlay's looks run between); and the longest single
//                      step of it, which is what holds the loop
//   copy, marks        captureScreen of the box with the aim's marks in it:
//                      what was kept beneath them put in; and with nothing
//                      kept, the read refused and the marks set going off
//   aim, no marks      aimAtCursor with the guides off (nothing on the overlay),
//                      dispatched as the main loop dispatches a trigger
//   aim, marks         aimAtCursor with the guides on: each aim's capture meets
//                      the marks the aim before drew, painted in between as
//                      the message loop paints them
//   aim, every whole-table choice   the same with every whole-table choice on
//                      (each aim finds every ball of the table), without and
//                      with the marks of the last aim on the screen; and its
//                      split: the locate's copy of the whole table (which the
//                      scan reads too), before and after it, and of what
//                      follows it the locate's yields and the cursor's move
//   table copy, table scan   what that adds, alone: captureScreen of the
//                      table picture's rectangle of the window, back to back
//                      and with 30 ms of idling before each (as an aim in play
//                      follows a wait for a message; under Wine it then costs
//                      some 1.4 to 1.7 times as much); scanTable on the copy
//                      the last aim left (it takes none of its own)
//   sample rows        captureScreenRows of 8 and of 32 rows of the table, as
//                      learning reads them: what showing that an older copy
//                      still holds would cost
// Each aim row times its aims with the cursor read on the ball; an aim that
// read it elsewhere (under Wine, where a late report of the last aim's move of
// the cursor can undo the bench's move back onto the ball) is run again in its
// place, untimed, and counted in the lines below the table.
// Last, the whole-table aim's median to the cursor beside its floor, summed
// from the medians of this run: the cursor read, the box copy, the table copy
// and the cursor moved.
// For each: median and longest in microseconds, and the median as a multiple
// of the bare box copy's.
//
//   aim-cost.exe [--kind K] [--ball X,Y] [--reps N]     defaults: 3, 200,150, 200
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/table_art.h"
#include "backend/win32/screen_copy.h"
#include "backend/win32/timing.h"
#include "backend/win32/utf.h"
#include "backend/win32/win32_platform.h"
#include "fake/fake_desktop.h"
#include "stage_timing.h"
#include "model/colours.h"
#include "model/kinds.h"
#include "model/texts.h"
#include "rules/aim/aim_view.h"
#include "rules/aim/shot_solver.h"
#include "rules/tracking/game_window.h"

using namespace velmora;
using namespace velmora::win32;
using namespace velmora::stage_timing;

namespace {

// A reading of the performance counter in the microseconds of nowUs().
double tickUs(LONGLONG ticks) { return static_cast<double>(ticks) * 1e6 / counterFrequency(); }

// The aim as the main loop runs it: a message dispatched to a window whose
// procedure aims.
std::function<void()> onTrigger;

LRESULT CALLBACK triggerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        onTrigger();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// What the message loop does between two aims: paints, among others.
void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A top-down 32-bit DIB section in a memory DC, for the bare copies.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Dib(int w, int h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~Dib() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
};

void bareCopy(Dib& dib, int left, int top, int w, int h) {
    HDC screen = GetDC(nullptr);
    BitBlt(dib.dc, 0, 0, w, h, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
}

// Runs of an aim given up for the cursor read off the ball before one that
// reads it on the ball is taken as it comes.
constexpr int MaxOffBallRuns = 20;

// `reps` aims, each timed; `aim` says whether it read the cursor where
// `before` put it. One that did not is run again in its place, its time
// dropped, and counted in `offBall`; after MaxOffBallRuns in a row the next is
// timed as it comes and counted in `timedOffBall`.
template <typename B, typename F>
Row timeAims(const char* name, int reps, B&& before, F&& aim, int& offBall, int& timedOffBall) {
    Row row{name, {}};
    for (int i = 0; i < reps; ++i) {
        for (int runs = 0;; ++runs) {
            before();
            const double t0 = nowUs();
            const bool onBall = aim();
            const double t = nowUs() - t0;
            if (onBall || runs == MaxOffBallRuns) {
                if (!onBall) ++timedOffBall;
                row.us.push_back(t);
                break;
            }
            ++offBall;
        }
    }
    return row;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int kindArg = PoolOriginal, reps = 200;
    Point ball{200, 150};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--kind") == 0) kindArg = _wtoi(argv[i + 1]);
        if (std::wcscmp(argv[i], L"--reps") == 0) reps = std::max(1, _wtoi(argv[i + 1]));
        if (std::wcscmp(argv[i], L"--ball") == 0) std::swscanf(argv[i + 1], L"%d,%d", &ball.x, &ball.y);
    }
    if (!isTableKind(kindArg)) {
        std::printf("aim-cost: --kind must be 1 to 4\n");
        return 2;
    }
    const auto kind = static_cast<TableKind>(kindArg);
    SetProcessDPIAware();
    HINSTANCE instance = GetModuleHandleW(nullptr);

    HWND game = FindWindowW(nullptr, widen(text::GameTitle).c_str());
    RECT rect{};
    DWORD pid = 0;
    if (!game || !GetWindowRect(game, &rect) || !GetWindowThreadProcessId(game, &pid)) {
        std::printf("aim-cost: no game window (start table-sim.exe first)\n");
        return 1;
    }

    Win32Platform platform(instance);
    // The platform's own record of an aim's copies, yields and cursor.
    AimStages& stages = platform.aimStages();
    stages.enabled = true;
    SharedState state;
    FakeMainWindow ui;
    ui.trigger = TriggerHotkey;
    Pictures pictures;
    Context ctx{state, platform, ui, pictures};
    const KindFacts& facts = kindFacts(kind);
    state.gameWindow = GameWindow{pid, static_cast<int16_t>(rect.left), static_cast<int16_t>(rect.top),
                                  static_cast<int16_t>(rect.right - rect.left), static_cast<int16_t>(rect.bottom - rect.top)};
    state.captureWidth = state.gameWindow.width;
    state.captureHeight = state.gameWindow.height;
    const float radii[5] = {0.0f, 10.2f, 13.2f, 12.6f, 16.0f};
    for (int k = 0; k < 5; ++k) state.geometry.ballRadius[k] = radii[k];
    setKindAndScale(state, kind, state.scalePercent);
    for (int s = 1; s <= 6; ++s) {
        state.geometry.pocketX[s] = facts.pocketX[s];
        state.geometry.pocketY[s] = facts.pocketY[s];
    }
    state.markRadius = radii[kind];
    pictures.reference[kind] = renderEmptyTable(kind);

    platform.createOverlay();
    platform.placeOverlay(rect.left, rect.top, state.gameWindow.width,
                          facts.pocketY[5] + static_cast<int>(radii[kind]) + 2);

    const int left = rect.left, top = rect.top;
    const Point onBall{left + ball.x, top + ball.y};
    const Box box = captureBoxFor(state, ball);
    Dib boxDib(box.width(), box.height());
    Dib wholeDib(state.gameWindow.width, state.gameWindow.height);

    // Is the ball there at all?
    SetCursorPos(onBall.x, onBall.y);
    const Point centre = locateBall(ctx, onBall);
    if (!state.ballFound) {
        std::printf("aim-cost: no ball found at (%d, %d) of the game window\n", ball.x, ball.y);
        return 1;
    }
    std::printf("aim-cost: kind %d, game window %ld x %ld at (%ld, %ld), ball at (%d, %d), box %d x %d, %d reps\n",
                kindArg, rect.right - rect.left, rect.bottom - rect.top, rect.left, rect.top, centre.x - left,
                centre.y - top, box.width(), box.height(), reps);

    std::vector<Row> rows;
    rows.push_back(timeIt("bare box copy", reps, [&] { bareCopy(boxDib, left + box.left, top + box.top, box.width(), box.height()); }));
    rows.push_back(timeIt("whole window copy", reps, [&] {
        bareCopy(wholeDib, left, top, state.gameWindow.width, state.gameWindow.height);
    }));
    rows.push_back(timeIt("virtual screen rectangle", reps, [&] {
        const RECT r = virtualScreen();
        if (r.right < r.left) std::printf("?");
    }));
    rows.push_back(timeIt("yield, nothing waiting", reps, [&] { platform.yield(); }));
    rows.push_back(timeIt("a look at the queue (GetQueueStatus)", reps, [&] {
        if (GetQueueStatus(QS_ALLINPUT) == 0xFFFFFFFFu) std::printf("?");
    }));
    rows.push_back(timeIt("empty PeekMessage (the old yield)", reps, [&] {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    }));
    rows.push_back(timeIt("cursor read (GetCursorPos)", reps, [&] {
        if (platform.cursorPos().x < -100000) std::printf("?");
    }));
    rows.push_back(timeIt("cursor of the last message (GetMessagePos)", reps, [&] {
        if (GetMessagePos() == 0xFFFFFFFFu) std::printf("?");
    }));
    rows.push_back(timeIt("game window look (title, owner)", reps, [&] {
        if (gameWindowPresent(ctx) != true) std::printf("?");
    }));
    // The panel's settings as the program reads them: a message to a control
    // of its own window (the bench's UI is a fake that answers for free).
    const HWND panel = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    const HWND checkBox = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, panel,
                                          nullptr, instance, nullptr);
    rows.push_back(timeIt("a check box of our own read (BM_GETCHECK)", reps, [&] {
        if (SendMessageW(checkBox, BM_GETCHECK, 0, 0) == 0xFFFF) std::printf("?");
    }));

    // The aim with nothing of ours on the screen; and from its start to the
    // cursor put on the aim point (what follows is drawing the marks).
    WNDCLASSW triggerClass{};
    triggerClass.lpfnWndProc = triggerProc;
    triggerClass.hInstance = instance;
    triggerClass.lpszClassName = L"aim-cost-trigger";
    RegisterClassW(&triggerClass);
    const HWND trigger = CreateWindowExW(0, triggerClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         instance, nullptr);
    onTrigger = [&] { aimAtCursor(ctx); };

    ui.guides = false;
    Row tableSplit[5] = {{"    dispatch to the table copy", {}},
                         {"    the table copy", {}},
                         {"    table copy to the cursor", {}},
                         {"      of which: yields of the locate", {}},
                         {"      of which: the cursor put (SetCursorPos)", {}}};
    Row* split = nullptr;
    Row plainToCursor{"  of which: to the cursor on the aim point", {}};
    OverlayWindow& overlay = platform.overlay();
    int refusedAims = 0;
    // Aims that read the cursor off the ball, each row's: run again, untimed
    // (timeAims); and those timed all the same.
    int offBall[4] = {}, timedOffBall = 0;
    // Where the last aim put the cursor, and the reads off the ball that found
    // it there still.
    Point lastPlaced{-1, -1};
    int offBallOnLastPoint = 0;
    const auto aimOnce = [&](Row& toCursor) {
        return [&] {
            // HACK: Wine may skip a SetCursorPos to the point it last recorded
            // while the pointer has moved since: by way of a neighbour, it
            // always lands.
            SetCursorPos(onBall.x + 1, onBall.y);
            SetCursorPos(onBall.x, onBall.y);
            // Under Wine the simulator tells the window server of each move of
            // the pointer over its window when its own loop gets to it, up to
            // a few milliseconds late: the report of the last aim's move to its
            // aim point can land after the two moves above, and this aim then
            // reads the cursor on that point, finds no ball there and leaves
            // the cursor alone (as it should). The aim log's record says where
            // the aim read the cursor; timeAims runs such an aim again.
            const int logged = state.aimLog.count, loggedNext = state.aimLog.next;
            stages.restart();
            PostMessageW(trigger, WM_APP, 0, 0);
            MSG msg;
            GetMessageW(&msg, trigger, WM_APP, WM_APP);
            const double t0 = nowUs();
            platform.dispatch(msg);
            // An aim refused for our marks in the way runs again once they
            // are off, as the program's App::onMarksOff runs it.
            while (state.deferred.aim != DeferredReads::Aim::None) {
                ++refusedAims;
                const Point at = state.deferred.at;
                while (overlay.goingOffIn(RECT{left, top, left + state.gameWindow.width, top + state.gameWindow.height})) {
                    pump();
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
                }
                state.deferred = DeferredReads{};
                aimAtCursor(ctx, readAimSettings(ctx.ui), GamePresence::Unchecked, &at);
            }
            const bool recorded = state.aimLog.count != logged || state.aimLog.next != loggedNext;
            const AimRecord& last = state.aimLog.at(state.aimLog.count - 1);
            const bool readOnBall = !recorded || ((last.pointedX == onBall.x || last.pointedX == onBall.x + 1) &&
                                                  last.pointedY == onBall.y);
            if (recorded && !readOnBall && last.pointedX == lastPlaced.x && last.pointedY == lastPlaced.y)
                ++offBallOnLastPoint;
            if (recorded && last.cursorPlaced) lastPlaced = Point{last.cursorX, last.cursorY};
            // Only aims that read the cursor on the ball, found the ball and
            // put the cursor on its point.
            if (readOnBall && stages.cursorAt != 0) {
                const double cursorAt = tickUs(stages.cursorAt);
                toCursor.us.push_back(cursorAt - t0);
                // The split of a whole-table aim: its one copy of the table
                // (which the locate and the scan both read).
                if (split != nullptr && stages.copies.size() == 1) {
                    const double began = tickUs(stages.copies[0].first), ended = tickUs(stages.copies[0].second);
                    split[0].us.push_back(began - t0);
                    split[1].us.push_back(ended - began);
                    split[2].us.push_back(cursorAt - ended);
                    split[3].us.push_back(tickUs(stages.yielding));
                    split[4].us.push_back(tickUs(stages.cursorCall));
                }
            }
            return readOnBall;
        };
    };
    rows.push_back(
        timeAims("aim, no marks on the screen", reps, [] {}, aimOnce(plainToCursor), offBall[0], timedOffBall));
    rows.push_back(plainToCursor);
    const bool aimedPlain = state.aim.aimActive;
    rows.push_back(timeIt("copy (captureScreen of the box)", reps, [&] {
        platform.captureScreen(left + box.left, top + box.top, box.width(), box.height(), pictures.capture);
    }));
    pictures.captureOrigin = Point{box.left, box.top};
    LocateInput in;
    in.box = &pictures.capture;
    in.boxOrigin = pictures.captureOrigin;
    in.reference = &pictures.reference[kind];
    in.start = ball;
    in.kindRadius = radii[kind];
    in.band = facts.band;
    in.bandApplies = [] { return false; };
    in.yield = [&] { platform.yield(); };
    float working = 0.0f;
    in.workingRadius = &working;
    int located = 0;
    rows.push_back(timeIt("locate (core, yielding)", reps, [&] { located += locateInBox(in).found ? 1 : 0; }));
    AimState& aim = state.aim;
    aim.targetX = centre.x - left;
    aim.targetY = centre.y - top;
    rows.push_back(timeIt("solve (7 ghost-ball points, pocket)", reps, [&] {
        double best = 10000.0;
        int16_t slot = 0;
        for (int k = 1; k <= 6; ++k) {
            computeAimPoint(ctx, k);
            const double dx = aim.targetX - state.geometry.pocketX[k], dy = aim.targetY - state.geometry.pocketY[k];
            const double d = dx * dx + dy * dy;
            if (d < best * best) {
                best = d;
                slot = static_cast<int16_t>(k);
            }
        }
        computeAimPoint(ctx, 0);
        aim.pocketIndex = slot;
    }));
    rows.push_back(timeIt("cursor (SetCursorPos, where it is)", reps, [&] { platform.setCursorPos(onBall.x, onBall.y); }));
    int flip = 0;
    rows.push_back(timeIt("cursor moved (SetCursorPos, 20 px away)", reps, [&] {
        platform.setCursorPos(onBall.x + (++flip & 1) * 20, onBall.y);
    }));
    const float R = state.markRadius;
    std::vector<Mark> aimMarks{
        Mark{Mark::Kind::Circle, static_cast<float>(aim.targetX), static_cast<float>(aim.targetY), R, 0, ColourRed}};
    for (int k = 0; k <= 6; ++k)
        aimMarks.push_back(Mark{Mark::Kind::Circle, static_cast<float>(aim.aimPointX[k]),
                                static_cast<float>(aim.aimPointY[k]), R, 0, k == 0 ? ColourYellow : ColourRed});
    aimMarks.push_back(Mark{Mark::Kind::Line, static_cast<float>(state.geometry.pocketX[aim.pocketIndex]),
                            static_cast<float>(state.geometry.pocketY[aim.pocketIndex]),
                            static_cast<float>(aim.aimPointX[aim.pocketIndex]),
                            static_cast<float>(aim.aimPointY[aim.pocketIndex]), ColourCyan});
    const auto marks = [&] {
        platform.clearOverlay();
        platform.overlayMarks(aimMarks);
    };
    const auto draw = [&] {
        marks();
        platform.showOverlay();
    };
    rows.push_back(timeIt("drawing (clear, 8 circles, line, show)", reps, draw));
    rows.push_back(timeIt("  of which: clear, 8 circles, line", reps, marks));
    rows.push_back(timeIt("  of which: show", reps, [&] { platform.showOverlay(); }));
    // Each run paints marks never shown before: the overlay is cleared and
    // set in its place anew (which takes the old marks off), then they are drawn.
    const auto fresh = [&] {
        platform.clearOverlay();
        platform.placeOverlay(rect.left + 1, rect.top, state.gameWindow.width,
                              facts.pocketY[5] + static_cast<int>(radii[kind]) + 2);
        platform.placeOverlay(rect.left, rect.top, state.gameWindow.width,
                              facts.pocketY[5] + static_cast<int>(radii[kind]) + 2);
        pump();
        draw();
    };
    Row keepAlone{"  of which: keeping what lies beneath", {}};
    rows.push_back(timeIt("paint of an aim's new marks (WM_PAINT)", reps, fresh, [&] {
        UpdateWindow(overlay.hwnd());
        keepAlone.us.push_back(static_cast<double>(overlay.lastKeepTicks()) * 1e6 /
                               counterFrequency());
    }));
    rows.push_back(keepAlone);
    const RECT screenBox{left + box.left, top + box.top, left + box.right, top + box.bottom};
    // Marks taken off as for a refused read and put back after a read: the
    // whole of it spans several turns of the loop (the overlay's looks run
    // between), and the longest of its steps is what holds the loop.
    Row longestStep{"  of which the longest step (holds the loop)", {}};
    const auto takeOffAndBack = [&] {
        LONGLONG longest = 0;
        const auto step = [&](auto&& f) {
            const LONGLONG t0 = counterNow();
            f();
            longest = std::max(longest, counterNow() - t0);
        };
        step([&] { overlay.takeOff(screenBox); });
        while (overlay.takingOff()) {
            pump();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            step([&] {
                overlay.readMade(screenBox);
                overlay.stepTakeOff();
            });
        }
        longestStep.us.push_back(static_cast<double>(longest) * 1e6 / counterFrequency());
    };
    rows.push_back(timeIt("guard (marks taken off the box, put back)", reps, takeOffAndBack));
    rows.push_back(longestStep);
    unsigned long long kept = overlay.keptCaptures(), cleaned = overlay.cleanedCaptures();
    const auto copyBox = [&] {
        platform.captureScreen(left + box.left, top + box.top, box.width(), box.height(), pictures.capture);
    };
    // The guard above left nothing kept beneath the marks, and once they are
    // back on the screen (a copy made before that sees the window's pixels
    // and takes them as they stand) each run here takes the slow way and
    // keeps what it then sees.
    rows.push_back(timeIt("copy, marks in the box, nothing kept", reps,
                          [&] { takeOffAndBack(), pump(); }, copyBox));
    const unsigned long long slowKept = overlay.keptCaptures() - kept, slowCleaned = overlay.cleanedCaptures() - cleaned;
    kept = overlay.keptCaptures(), cleaned = overlay.cleanedCaptures();
    rows.push_back(timeIt("copy, marks in the box, kept beneath", reps, copyBox));
    const unsigned long long fastKept = overlay.keptCaptures() - kept, fastCleaned = overlay.cleanedCaptures() - cleaned;
    ui.guides = true;
    kept = overlay.keptCaptures(), cleaned = overlay.cleanedCaptures();
    Row markedToCursor{"  of which: to the cursor on the aim point", {}};
    rows.push_back(timeAims("aim, marks of the last aim on the screen", reps, pump, aimOnce(markedToCursor),
                            offBall[1], timedOffBall));
    rows.push_back(markedToCursor);
    const unsigned long long aimKept = overlay.keptCaptures() - kept, aimCleaned = overlay.cleanedCaptures() - cleaned;
    const bool aimedMarked = state.aim.aimActive;
    platform.clearOverlay();

    // Every whole-table choice on: each aim also finds every ball of the
    // table, from a copy of the whole window. Its floor is what such an aim
    // cannot do without: read the cursor, copy the box and the whole window,
    // put the cursor; each timed here in the same run.
    ui.guides = false;
    for (bool& on : ui.table) on = true;
    split = tableSplit;
    Row tableToCursor{"  of which: to the cursor on the aim point", {}};
    rows.push_back(timeAims("aim, every whole-table choice, no marks", reps, [] {}, aimOnce(tableToCursor),
                            offBall[2], timedOffBall));
    rows.push_back(tableToCursor);
    for (Row& r : tableSplit) {
        rows.push_back(r);
        r.us.clear();
    }
    const bool aimedTable = state.aim.aimActive && state.balls.scanned;
    const int tableBalls = state.balls.count;
    ui.guides = true;
    Row tableMarkedToCursor{"  of which: to the cursor on the aim point", {}};
    rows.push_back(timeAims("aim, every whole-table choice, marks", reps, pump, aimOnce(tableMarkedToCursor),
                            offBall[3], timedOffBall));
    rows.push_back(tableMarkedToCursor);
    for (Row& r : tableSplit) rows.push_back(r);
    platform.clearOverlay();
    pump();
    const Image& tablePicture = pictures.reference[kind];
    const Row wholeCopy = timeIt("table copy (captureScreen, picture's size)", reps, [&] {
        platform.captureScreen(left, top, tablePicture.width, tablePicture.height, pictures.tableCapture);
    });
    rows.push_back(wholeCopy);
    // An aim in play comes after the loop has waited for a message: the same
    // copy with the process (and the X server under Wine) idle before it.
    rows.push_back(timeIt("table copy, 30 ms idle before it", reps, [] { Sleep(30); }, [&] {
        platform.captureScreen(left, top, tablePicture.width, tablePicture.height, pictures.tableCapture);
    }));
    // The aims above left PicT a copy of the whole table, at this place: the
    // scan reads it and copies nothing.
    rows.push_back(timeIt("table scan (every ball found in that copy)", reps, [&] {
        scanTable(ctx, centre.x - left, centre.y - top);
    }));
    // What it would take to show that an older copy of the table still holds:
    // the learning step's sample rows (rules/aim/learning.h), one phase of
    // them and all of them, each row a copy of its own.
    for (const int n : {8, 32}) {
        std::vector<int> ys;
        for (int j = 0; j < n; ++j) ys.push_back(top + (2 * j + 1) * tablePicture.height / (2 * n));
        Image sample;
        rows.push_back(timeIt(n == 8 ? "8 sample rows (captureScreenRows)" : "32 sample rows (captureScreenRows)", reps,
                              [&] { platform.captureScreenRows(left, tablePicture.width, ys, sample); }));
    }
    const auto rowNamed = [&](const char* name) {
        for (const Row& r : rows)
            if (r.name == name) return r.median();
        return 0.0;
    };
    const double floorUs = rowNamed("cursor read (GetCursorPos)") + rowNamed("copy (captureScreen of the box)") +
                           wholeCopy.median() + rowNamed("cursor moved (SetCursorPos, 20 px away)");

    const double base = rows.front().median();
    std::printf("\n%-42s %12s %12s %10s\n", "stage", "median us", "longest us", "x box copy");
    for (const Row& r : rows)
        std::printf("%-42s %12.1f %12.1f %10.2f\n", r.name.c_str(), r.median(), r.longest(),
                    base > 0 ? r.median() / base : 0.0);
    std::printf("\nlocated %d of %d; aims placed the cursor: no marks %s (%zu of %d), marks %s (%zu of %d); every "
                "whole-table choice: no marks %zu of %d, marks %zu of %d\n",
                located, reps, aimedPlain ? "yes" : "NO", plainToCursor.us.size(), reps, aimedMarked ? "yes" : "NO",
                markedToCursor.us.size(), reps, tableToCursor.us.size(), reps, tableMarkedToCursor.us.size(), reps);
    std::printf("aims that read the cursor off the ball (Wine: the simulator's report of the last aim's move landed "
                "after the cursor was put back), run again untimed:\n"
                "  no marks %d, marks %d; every whole-table choice: no marks %d, marks %d; of all these, on the point "
                "the aim before put the cursor: %d; timed all the same after %d such runs in a row: %d\n",
                offBall[0], offBall[1], offBall[2], offBall[3], offBallOnLastPoint, MaxOffBallRuns, timedOffBall);
    std::printf("captures that met marks, answered from what was kept / read again after the marks were taken off:\n"
                "  copy, nothing kept %llu / %llu; copy, kept beneath %llu / %llu; aim, marks %llu / %llu\n",
                slowKept, slowCleaned, fastKept, fastCleaned, aimKept, aimCleaned);
    std::printf("aims whose copy was refused for the marks and ran again once they were off: %d\n", refusedAims);
    std::printf("overlay %s: %llu probe paints; the guard painted the sentinel %llu times and looked %llu times\n",
                describeCopies(overlay.inCopies()), overlay.probePaints(), overlay.guardSentinelPaints(),
                overlay.guardLooks());
    std::printf("\nevery whole-table choice on (%d balls found): to the cursor, median %.1f us (marks of the last aim "
                "on the screen: %.1f us)\n"
                "  floor (cursor read + box copy + table copy + cursor moved) %.1f us: %.2f x floor (%.2f x with marks)\n",
                tableBalls, tableToCursor.median(), tableMarkedToCursor.median(), floorUs,
                floorUs > 0 ? tableToCursor.median() / floorUs : 0.0,
                floorUs > 0 ? tableMarkedToCursor.median() / floorUs : 0.0);
    return located == reps && aimedPlain && aimedMarked && aimedTable ? 0 : 1;
}
