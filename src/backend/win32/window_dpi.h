// The DPI facts of another program's window: its awareness, the DPI it draws
// for and its monitor's DPI. The calls are resolved at run time, so the program
// still starts on a Windows that lacks them (before 8.1 and 10 1607); there the
// facts are reported unknown and the window's size alone tells the scale.
#pragma once
#include <windows.h>

#include "platform/platform.h"

namespace velmora::win32 {

WindowDpi queryWindowDpi(HWND hwnd);

// A point of the coordinates GetWindowRect gave for hwnd, in screen pixels.
// Before Windows 8.1 with desktop composition on, the system stretches a
// window that is not DPI aware and may give its rectangle in logical
// coordinates: LogicalToPhysicalPoint (looked up at run time) turns them into
// pixels. Elsewhere the point is already in pixels and comes back unchanged.
POINT logicalToPhysical(HWND hwnd, POINT p);

}  // namespace velmora::win32
