"""The small part of a window manager's work that the bench needs on a bare X display.

Without a window manager nobody answers `xdotool windowminimize` (a WM_CHANGE_STATE
message to the root window), and Wine's own minimise requests go unanswered too. This agent keeps the
ICCCM WM_STATE property of top-level windows as a window manager would, and does
nothing else: it only listens to the root window's substructure notifications,
without redirecting anything, so window placement and input stay as they are.

  window mapped                -> WM_STATE = NormalState
  window unmapped by its owner -> WM_STATE = WithdrawnState
  WM_CHANGE_STATE IconicState  -> WM_STATE = IconicState, window unmapped

`xdotool windowmap` then restores an iconified window (mapped, so NormalState).

Wine watches WM_STATE on its managed windows and minimises or restores the
Windows window when it changes, as it does under a real window manager.

Run: /usr/bin/python3 iconify_agent.py  (DISPLAY from the environment; ends on SIGTERM)
"""
import ctypes
import sys

X = ctypes.CDLL("libX11.so.6")
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
X.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
X.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
X.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XFlush.argtypes = [ctypes.c_void_p]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
X.XSetErrorHandler.argtypes = [ERROR_HANDLER]

MAP_NOTIFY, UNMAP_NOTIFY, DESTROY_NOTIFY, CLIENT_MESSAGE = 19, 18, 17, 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
PROP_MODE_REPLACE = 0
WITHDRAWN_STATE, NORMAL_STATE, ICONIC_STATE = 0, 1, 3


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class XMapEvent(ctypes.Structure):  # also the layout of XUnmapEvent and XDestroyWindowEvent
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("xmap", XMapEvent),
                ("pad", ctypes.c_long * 24)]


# A window can vanish between its event and our answer: ignore X errors
# instead of letting Xlib end the process.
@ERROR_HANDLER
def ignore_error(_display, _event):
    return 0


def main():
    display = X.XOpenDisplay(None)
    if not display:
        sys.exit("iconify_agent: cannot open the display")
    X.XSetErrorHandler(ignore_error)
    root = X.XDefaultRootWindow(display)
    change_state = X.XInternAtom(display, b"WM_CHANGE_STATE", 0)
    wm_state = X.XInternAtom(display, b"WM_STATE", 0)
    X.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    X.XFlush(display)
    print("ready", flush=True)

    def set_state(window, state):
        value = (ctypes.c_long * 2)(state, 0)
        X.XChangeProperty(display, window, wm_state, wm_state, 32, PROP_MODE_REPLACE, value, 2)

    iconified = set()  # windows this agent unmapped to iconify them
    event = XEvent()
    while True:
        X.XNextEvent(display, ctypes.byref(event))
        if event.type == MAP_NOTIFY and event.xmap.event == root:
            if not event.xmap.override_redirect:
                iconified.discard(event.xmap.window)
                set_state(event.xmap.window, NORMAL_STATE)
        elif event.type == UNMAP_NOTIFY and event.xmap.event == root:
            if event.xmap.window not in iconified:
                set_state(event.xmap.window, WITHDRAWN_STATE)
        elif event.type == DESTROY_NOTIFY:
            iconified.discard(event.xmap.window)
        elif event.type == CLIENT_MESSAGE:
            message = event.xclient
            if message.message_type == change_state and message.l[0] == ICONIC_STATE:
                if message.window not in iconified:
                    iconified.add(message.window)
                    set_state(message.window, ICONIC_STATE)
                    X.XUnmapWindow(display, message.window)
        X.XFlush(display)


if __name__ == "__main__":
    main()
