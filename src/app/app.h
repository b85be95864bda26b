// The life of the process: start-up checks, start-up order and shutdown, and
// the entry points through which the window layer hands events to the rules.
#pragma once
#include <cstdint>
#include <vector>

#include "rules/context.h"

namespace velmora {

class App {
public:
    App(Platform& platform, MainWindowView& ui);

    // Creation of the main window. False when the process must end (the
    // platform has been asked to terminate).
    bool loadMainWindow();
    // Once, right after the main window was first shown. The reference
    // pictures and their sources are set before: the saved learned tables are
    // loaded here, over the built-in ones.
    void startAimer();
    // Removes the hook, gives back the hotkeys, lets the learned tables' last
    // saves land (a bounded wait) and ends the process.
    void exitProgram();

    void onTimer(TimerId id);
    void onHotkey(int id);
    void onMouseEvent(uint32_t message, Point at);
    // The end of a write handed to the desktop's writer (Platform::writeUserFileLater).
    void onUserFileWritten(uint64_t ticket, bool written);
    // The bytes of a read handed to the desktop's writer (Platform::readUserFileLater).
    void onUserFileRead(uint64_t ticket, bool read, const std::vector<uint8_t>& bytes);
    // The end of work handed to the desktop's writer (Platform::runLater).
    void onWorkDone(uint64_t ticket);

    // The marks of ours that a refused read met are off the screen
    // (Platform::captureScreen): what that read was for runs again.
    void onMarksOff();
    SharedState& state() { return state_; }
    Pictures& pictures() { return pictures_; }
    Context& context() { return ctx_; }

private:
    SharedState state_;
    Pictures pictures_;
    Context ctx_;
};

}  // namespace velmora
