// velmora.exe: builds the Windows layer, hands it to the rules and runs the
// message loop.
#include <windows.h>

#include "app/app.h"
#include "backend/win32/win32_platform.h"
#include "rules/aim/learning.h"
#include "rules/report/diagnostics.h"
#include "rules/settings/settings.h"
#include "shell/win32/main_window.h"
#include "version.h"  // generated from VERSION

using namespace velmora;
using namespace velmora::win32;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    Win32Platform platform(instance);
    MainWindow window(instance);
    if (!window.create()) return 1;
    platform.setMainWindow(window.hwnd());
    platform.setProgramVersion(VELMORA_VERSION_TEXT);

    App app(platform, window);
    window.setEvents(MainWindowEvents{
        [&app] { app.exitProgram(); },
        [&app] { showSettingsPanel(app.context()); },
        [&app] { saveSettings(app.context()); },
        [&app] { hideSettingsPanel(app.context()); },
        [&app](int id) {
            if (id == static_cast<int>(TimerId::Timer1) || id == static_cast<int>(TimerId::Tzd))
                app.onTimer(static_cast<TimerId>(id));
        },
        [&app](uint32_t message, Point at) { app.onMouseEvent(message, at); },
        [&app] { forgetLearnedTable(app.context()); },
        [&app](int id) { app.onHotkey(id); },
        [&app] { saveDiagnostics(app.context()); },
        [&app](uint64_t ticket, bool written) { app.onUserFileWritten(ticket, written); },
        [&app](uint64_t ticket, bool read, const std::vector<uint8_t>& bytes) { app.onUserFileRead(ticket, read, bytes); },
        [&app] { app.onMarksOff(); },
        [&app](uint64_t ticket) { app.onWorkDone(ticket); },
    });

    // Instance test, then colour depth; either refusal ends the process.
    if (!app.loadMainWindow()) return 0;
    loadReferencePictures(app.context());

    window.showFirstTime();
    app.startAimer();

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) platform.dispatch(msg);
    app.exitProgram();
    return 0;
}
