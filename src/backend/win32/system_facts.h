// What the system tells of a process's rights and of a monitor's colour mode.
// The display-configuration calls are resolved at run time, so the program
// still starts on a Windows that lacks them; there the facts are unknown.
#pragma once
#include <windows.h>

#include "platform/platform.h"

namespace velmora::win32 {

// The rights of a process as its access token tells them; GetCurrentProcessId()
// for our own.
ProcessRights queryProcessRights(DWORD processId);

// Whether the monitor the window is on shows advanced colour (HDR).
AdvancedColour queryAdvancedColour(HWND hwnd);

}  // namespace velmora::win32
