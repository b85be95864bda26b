// What the system refused us, tried again, and told.
#include "rules/input/refusals.h"

#include "model/texts.h"
#include "rules/input/hotkeys.h"

namespace velmora {

namespace {

constexpr const char* KeyNames[HotkeyCount + 1] = {"", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"};

// A game process never changes its rights: they are read when the game
// window's process is new to us.
void readGameRights(Context& ctx) {
    Refusals& r = ctx.state.refusals;
    const uint32_t pid = ctx.state.gameWindow.processId;
    if (pid == 0) {
        r.rightsProcessId = 0;
        r.gameRights = GameRights::Unknown;
        r.gameProcessRights = ProcessRights{};
        return;
    }
    if (pid == r.rightsProcessId) return;
    r.rightsProcessId = pid;
    r.gameProcessRights = ctx.platform.processRights(pid);
    r.gameRights = compareRights(r.gameProcessRights, r.ownRights);
}

// Whether a screen point lies on the game window. Only a move that ends there
// counts against the hook: the player's moves over the game are what it
// exists for, and an input event sent to test it lands where the system
// believes the cursor is, which, where the system does not follow the
// pointer over every part of the screen (Wine over a bare X root window),
// can undo a cursor placement of ours that comes after it.
bool overGameWindow(const GameWindow& gw, Point p) {
    return gw.processId != 0 && p.x >= gw.left && p.x < gw.left + gw.width && p.y >= gw.top &&
           p.y < gw.top + gw.height;
}

// A hook the system refused is asked for again. One it removed is suspected
// when the cursor moved since the last tick (or since the program last put it
// somewhere) onto the game window while the hook was not called once; the cursor may also have been
// moved by another program, so an input event that changes nothing is sent,
// and a hook that is not called for it by the next tick is gone. Input that
// goes to a window of higher rights is not shown to the hook at all (nor may
// we send any), so the test is left out while the game runs above us.
void keepMouseHook(Context& ctx) {
    SharedState& s = ctx.state;
    Refusals& r = s.refusals;
    Platform& platform = ctx.platform;
    if (r.hookRemovedTicks > 0) --r.hookRemovedTicks;

    const Point cursor = platform.cursorPos();
    const uint64_t calls = platform.mouseHookCalls();
    if (!s.mouseHookHeld) {
        s.mouseHookHeld = platform.installMouseHook();
        r.hookProbed = false;
    } else if (r.gameRights == GameRights::Above) {
        r.hookProbed = false;
    } else if (r.hookProbed) {
        r.hookProbed = false;
        if (calls == r.hookCallsAtTick) {
            // The old handle is given back first: one hook is enough.
            platform.removeMouseHook();
            s.mouseHookHeld = platform.installMouseHook();
            if (s.mouseHookHeld) {
                ++r.hookReinstalls;
                r.hookRemovedTicks = HookRemovedNoticeTicks;
            }
        }
    } else if (r.cursorAtTickKnown && !(cursor == r.cursorAtTick) && calls == r.hookCallsAtTick &&
               overGameWindow(s.gameWindow, cursor)) {
        platform.probeMouseHook();
        r.hookProbed = true;
    }
    // Read before the probe's call can come, so that the call counts.
    r.hookCallsAtTick = r.hookProbed ? calls : platform.mouseHookCalls();
    r.cursorAtTick = cursor;
    r.cursorAtTickKnown = true;
}

}  // namespace

GameRights compareRights(const ProcessRights& game, const ProcessRights& own) {
    if (game.known && own.known) {
        if (game.integrity != 0 && own.integrity != 0)
            return game.integrity > own.integrity ? GameRights::Above : GameRights::NotAbove;
        return game.elevated && !own.elevated ? GameRights::Above : GameRights::NotAbove;
    }
    if (game.denied && own.known && !own.elevated) return GameRights::Above;
    return GameRights::Unknown;
}

void startWatching(Context& ctx) {
    Refusals& r = ctx.state.refusals;
    r.ownRights = ctx.platform.ownProcessRights();
    r.hookCallsAtTick = ctx.platform.mouseHookCalls();
    r.cursorAtTick = ctx.platform.cursorPos();
    r.cursorAtTickKnown = true;
    ctx.ui.setNotice(refusalNotice(ctx.state));
}

void refusalsTick(Context& ctx) {
    SharedState& s = ctx.state;
    // A key another program held may have been let go: it is ours from the
    // next tick on.
    for (int id = 1; id <= HotkeyCount; ++id)
        if (!s.refusals.hotkeyHeld[id]) registerHotkey(ctx, id, FirstHotkeyVirtualKey + id);
    readGameRights(ctx);
    keepMouseHook(ctx);
    // Without the game there is no aim point to put the cursor on: a refusal
    // of the last game's is not told past it.
    if (s.gameWindow.processId == 0) s.refusals.cursorMoveRefused = false;
    // The followed window's monitor: a game moved to another monitor is
    // followed at the tick that finds it there.
    s.refusals.gameAdvancedColour = s.gameWindow.processId != 0 && s.scaleWindow != 0
                                        ? ctx.platform.advancedColour(s.scaleWindow)
                                        : AdvancedColour::Unknown;
    ctx.ui.setNotice(refusalNotice(s));
}

std::string refusalNotice(const SharedState& s) {
    const Refusals& r = s.refusals;
    std::string notice;
    auto line = [&](const std::string& text) {
        if (!notice.empty()) notice += "\n";
        notice += text;
    };
    const bool above = r.gameRights == GameRights::Above;
    // Run as administrator, the program reaches the game's windows again: the
    // hook sees their input and the cursor moves, so this one line says it all.
    if (above) line(text::NoticeGameElevated);
    if (!s.mouseHookHeld) line(text::NoticeHookRefused);
    else if (r.hookRemovedTicks > 0) line(text::NoticeHookRemoved);
    std::string keys;
    for (int id = 1; id <= HotkeyCount; ++id) {
        if (r.hotkeyHeld[id]) continue;
        if (!keys.empty()) keys += text::NoticeKeySeparator;
        keys += KeyNames[id];
    }
    if (!keys.empty()) line(keys + text::NoticeHotkeysTaken);
    if (r.cursorMoveRefused && !above) line(text::NoticeCursorRefused);
    if (r.gameAdvancedColour == AdvancedColour::On) line(text::NoticeAdvancedColour);
    if (s.scaleAdvicePending != 0) line(text::NoticeScaleAdvice);
    return notice;
}

}  // namespace velmora
