// Start-up checks, start-up order and shutdown, and the dispatch of the window
// layer's events to the rules that own them.
#include "app/app.h"

#include <string>

#include "model/kinds.h"

#include "rules/aim/learning.h"
#include "rules/aim/shot_solver.h"
#include "rules/aim/table_pictures.h"
#include "rules/input/hotkeys.h"
#include "rules/input/mouse_hook.h"
#include "rules/input/refusals.h"
#include "rules/tracking/game_window.h"
#include "rules/settings/settings.h"
#include "model/texts.h"

namespace velmora {

App::App(Platform& platform, MainWindowView& ui) : ctx_{state_, platform, ui, pictures_} {}

bool App::loadMainWindow() {
    Platform& platform = ctx_.platform;

    // The single-instance check comes first, so a second start with a bad
    // display only ever shows this one message.
    if (platform.anotherInstanceRunning()) {
        platform.messageBox(text::AlreadyRunning, text::AlreadyRunningTitle, MessageIcon::Exclamation,
                            MessageButtons::Ok);
        platform.terminateProcess();
        return false;
    }

    // The depth is compared as text, so anything but exactly 32 (24, 16, or a
    // failed query reporting 0) is refused.
    if (platform.displayBitsPerPixel() != 32) {
        // Either answer ends the program: there is nothing to carry on with.
        platform.messageBox(text::ColourDepth, text::ColourDepthTitle, MessageIcon::Question,
                            MessageButtons::YesNo);
        platform.terminateProcess();
        return false;
    }

    for (int kind = 0; kind < 5; ++kind) state_.geometry.ballRadius[kind] = kindFacts(kind).ballRadius;
    return true;
}

void App::startAimer() {
    Platform& platform = ctx_.platform;

    platform.createOverlay();
    loadSettings(ctx_);
    // Saved learned tables, after the pictures and their sources are set, so a
    // settled one serves from the first tick on.
    loadLearnedTables(ctx_);
    ctx_.ui.setLearningStatus(learningStatusText(ctx_));
    ctx_.ui.setPanelX(Panel::Main, 0);
    platform.setTimer(TimerId::Timer1, true);

    // A refused hook leaves the mouse triggers absent while everything else
    // works; it is told, and asked for again at every tracking tick.
    state_.mouseHookHeld = platform.installMouseHook();

    for (int id = 1; id <= HotkeyCount; ++id) registerHotkey(ctx_, id, FirstHotkeyVirtualKey + id);
    startWatching(ctx_);
}

void App::exitProgram() {
    // Each step runs whatever the previous one did; termination always happens.
    if (state_.mouseHookHeld) {
        ctx_.platform.removeMouseHook();
        state_.mouseHookHeld = false;
    }
    releaseHotkeys(ctx_);
    // Nothing learned is lost to the abrupt end: the captures not yet saved
    // are, and the saves under way land first.
    finishLearnedTableSaves(ctx_);
    ctx_.platform.terminateProcess();
}

void App::onTimer(TimerId id) {
    switch (id) {
        case TimerId::Timer1:
            trackingTick(ctx_);
            refusalsTick(ctx_);
            followDisplayScale(ctx_);
            learningTick(ctx_);
            break;
        case TimerId::Tzd:
            aimTrackingTick(ctx_);
            break;
    }
}

void App::onHotkey(int id) { velmora::onHotkey(ctx_, id); }

void App::onMouseEvent(uint32_t message, Point at) { velmora::onMouseEvent(ctx_, message, at); }

void App::onUserFileWritten(uint64_t ticket, bool written) { learnedTableWritten(ctx_, ticket, written); }

void App::onMarksOff() {
    // Each as it was asked: an aim at the point its trigger read, then the
    // learning step. Either may be refused again, and waits again. Told while
    // a locate lets messages run, they keep waiting: the locate owns the moment.
    if (state_.locating) return;
    const DeferredReads asked = state_.deferred;
    state_.deferred = DeferredReads{};
    switch (asked.aim) {
        case DeferredReads::Aim::Hotkey: resumeAimKey(ctx_, asked.at); break;
        case DeferredReads::Aim::Mouse:
            aimAtCursor(ctx_, readAimSettings(ctx_.ui), GamePresence::Unchecked, &asked.at, DeferredReads::Aim::Mouse);
            break;
        case DeferredReads::Aim::Tick:
            aimAtCursor(ctx_, readAimSettings(ctx_.ui), GamePresence::Unchecked, &asked.at);
            break;
        case DeferredReads::Aim::None: break;
    }
    if (asked.learning) learningTick(ctx_);
}

void App::onUserFileRead(uint64_t ticket, bool read, const std::vector<uint8_t>& bytes) {
    learnedTableRead(ctx_, ticket, read, bytes);
}

void App::onWorkDone(uint64_t ticket) { learnedPictureRebuilt(ctx_, ticket); }

}  // namespace velmora
