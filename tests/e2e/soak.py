"""A soak of velmora.exe under Wine: thousands of aim cycles against the table
simulator, with the program's resources read before and after.

    /usr/bin/python3 tests/e2e/soak.py [CYCLES] [--block N] [--seed S] [--quiet] [--slow-save SECONDS]
                                       [--table-choices]
    (./dev soak [CYCLES])

On the 8/9-ball table of the original size, with balls that the scene file
moves every few cycles, it aims again and again as a player would: the cursor
rested on a ball in the automatic mode, the right button released over a ball
in the right-button mode, F2 in the hotkey mode, now and then on the bare cloth
instead (no aim may follow), each aim ended by the shot's left click, by F4 or
by leaving the ball, with F3, F5..F8 and F9 pressed now and then. The trigger
mode changes every block of cycles through the settings panel (关闭: for this
run only). Every aim on a ball is checked: the cursor must land on the
ghost-ball point the bench works out for it.

Before the measured cycles (after a warm-up) and after them it reads what the
program holds (inspector.exe --resources: live GDI objects, windows, private
and resident memory); at the end it checks that the overlay is left empty by
the shot, that the settings saved with 保存 at the start are still in the
registry, and reads the hook's and the message loop's timing, which the
program writes at exit (VELMORA_HOOK_TIMING): a dispatch of any message that
held the loop more than 50 ms fails it. With --table-choices the whole-table
choices that leave the cursor where a plain aim puts it (母球线, 走位线, 可进袋,
两库线, 洗袋提示) are ticked from the start, so every aim also copies and scans
the whole table (the choices that move the cursor elsewhere would leave the
bench no ghost-ball point to check). With --slow-save every flush of a
file to the disk (the learned tables' saves) is held that long by strace. Private memory is read every
tenth of the run as well; it fails when the lowest reading of the last third
lies more than 1 MiB above the lowest of the first (Wine's heap swings by a
couple of megabytes from one reading to the next). The figure checked is the
committed private memory, what Windows counts as a process's private bytes:
the sizes of the process's private writable mappings, read from /proc. Wine's
PagefileUsage (the resident anonymous pages) is printed beside it but not
checked: it counts a page only once it is first written, so buffers made at
their full size at start (the overlay's scratch surfaces, the kept read) raise
it by a megabyte or two as the first larger boxes reach them, with no
allocation at all. It prints a table of figures and exits non-zero on any
failure.

The pointer, the buttons and the keys go straight to the X server through
XTest (libXtst, which xdotool uses too): a process per event would cost more
than the aim it triggers. It is not collected by pytest (no test_ prefix).

Wine's heap on the Unix side (glibc's, where Xlib receives each screen copy)
runs with fixed thresholds, as for every Wine program of the bench
(bench.HEAP_TUNABLES). With glibc's own, velmora.exe's heap gave back the pages
of every whole-table copy's 1.5 MB image once the copy was done and faulted
them in again at the next: the capture per whole-table aim in the timing report
took 2.2-2.6 ms instead of 1.0-1.4 ms (its BitBlt 1.8 ms instead of 0.64),
against 0.6-0.7 ms in aim-cost.exe, whose heap happened to keep the pages. A
screen copy on Windows has no such step. What is left between the two benches
is the idling before an aim in play (aim-cost's "table copy, 30 ms idle before
it", about 1.0 ms).
"""
import argparse
import ctypes
import json
import math
import os
import random
import re
import shutil
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from PIL import ImageGrab  # noqa: E402

from bench import (IDC_COMMAND1, IDC_COMMAND2, IDC_LABEL3, IDC_OPTION1, IDC_OPTION2, IDC_PICTURE2,  # noqa: E402
                   REPO, Bench, WineSession, control, run_inspector, slow_save, wait_for, wine_path)
from helpers.input_rig import (KIND, MAIN_RECT, OFF_TABLE, POCKETS, RADIUS, SIM_POS, STATUS_POOL,  # noqa: E402
                               aim_point, ghost_point, marks, nearest_pocket, open_settings, scene)

AUTOMATIC, RIGHT_BUTTON, HOTKEY = 0, 1, 2
MODE_NAMES = {AUTOMATIC: "automatic", RIGHT_BUTTON: "right button", HOTKEY: "hotkey (F2)"}
NUDGE_MODE_2 = 1  # F5..F8 move the aim by single pixels
NUDGES = {"F5": (-1, 0), "F6": (0, -1), "F7": (0, 1), "F8": (1, 0)}

# The whole-table choices --table-choices ticks: each draws more, none moves the cursor.
DRAWING_TABLE_CHOICES = ("CueLine", "CueAfter", "PotMarks", "TwoCushion", "ScratchWarn")

# The longest any message may hold the message loop.
LONGEST_DISPATCH_US = 50_000

BALLS_PER_SCENE = 3
SCENE_EVERY = 20        # cycles between moves of the balls
EXTRA_EVERY = 7         # cycles between extra keys (F3, F4, F5..F8, F9, leaving the ball)
OFF_BALL_EVERY = 6      # cycles between triggers on the bare cloth
WARM_UP_PER_MODE = 30
LAND_TIMEOUT = 4.0      # seconds for an aim to put the cursor on its point
TICK = 0.5              # the aim-tracking tick
MEMORY_SLACK = 1 << 20  # bytes of committed private memory growth taken for noise, not a leak
# Within three radii of the last aim's target the tracking tick takes the aim up
# again in the right-button and hotkey modes, even after the shot.
NEAR_TARGET = 3 * RADIUS + 5


# --- the X server, through XTest ---------------------------------------------------

class XInput:
    """Pointer moves, clicks and keys as XTest events, and the pointer's place."""

    def __init__(self, display):
        self.x11 = x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = xtst = ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        ulong_p, int_p = ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)
        x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ulong_p, ulong_p, int_p, int_p, int_p, int_p,
                                      ctypes.POINTER(ctypes.c_uint)]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open X display {display}")
        self.root = x11.XDefaultRootWindow(self.dpy)
        self.keycodes = {}

    def close(self):
        self.x11.XCloseDisplay(self.dpy)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, 0, x, y, 0)
        self.x11.XSync(self.dpy, 0)

    def click(self, button):
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 1, 0)
        self.x11.XSync(self.dpy, 0)
        time.sleep(0.008)  # a press and a release, as a hand gives them
        self.xtst.XTestFakeButtonEvent(self.dpy, button, 0, 0)
        self.x11.XSync(self.dpy, 0)

    def key(self, name):
        code = self.keycodes.get(name)
        if code is None:
            code = self.keycodes[name] = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.x11.XSync(self.dpy, 0)
        time.sleep(0.008)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XSync(self.dpy, 0)

    def pointer(self):
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        rx, ry, wx, wy = ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        mask = ctypes.c_uint()
        self.x11.XQueryPointer(self.dpy, self.root, ctypes.byref(root), ctypes.byref(child), ctypes.byref(rx),
                               ctypes.byref(ry), ctypes.byref(wx), ctypes.byref(wy), ctypes.byref(mask))
        return rx.value, ry.value


# --- where the balls may go ---------------------------------------------------------

def in_main_window(p, margin):
    left, top, right, bottom = MAIN_RECT
    return left - margin <= p[0] < right + margin and top - margin <= p[1] < bottom + margin


def ghost_of(ball):
    """The unrounded ghost-ball point of the ball's nearest pocket."""
    px, py = POCKETS[nearest_pocket(ball) - 1]
    d = math.hypot(ball[0] - px, ball[1] - py)
    return ball[0] + 2 * RADIUS * (ball[0] - px) / d, ball[1] + 2 * RADIUS * (ball[1] - py) / d


def fair_ball(ball):
    """A ball whose aim the bench can work out without doubt: no near tie between
    two pockets, no ghost-ball coordinate near a half, its aim point clear of
    the main window (the shot's click lands there)."""
    distances = sorted(math.hypot(ball[0] - px, ball[1] - py) for px, py in POCKETS)
    if distances[1] - distances[0] < 0.05:
        return False
    gx, gy = ghost_of(ball)
    if any(abs(abs(v - math.floor(v)) - 0.5) < 0.02 for v in (gx, gy)):
        return False
    return not in_main_window(ball, 30) and not in_main_window(aim_point(ball), 20)


CANDIDATES = [(x, y) for x in range(90, 711, 7) for y in range(105, 391, 7) if fair_ball((x, y))]


def choose_scene(rng, last_target=None):
    """Balls far enough apart that no aim point lies on another ball, and a spot
    of bare cloth on the table far from all of them; none of them near the last
    aim's target (see Soak.cycle)."""
    def clear(p):
        return last_target is None or math.dist(p, last_target) > NEAR_TARGET + 10

    while True:
        balls = []
        for _ in range(200):
            b = rng.choice(CANDIDATES)
            if clear(b) and all(math.dist(b, o) > 70 and math.dist(aim_point(b), o) > 45 and math.dist(aim_point(o), b) > 45
                   for o in balls):
                balls.append(b)
                if len(balls) == BALLS_PER_SCENE:
                    break
        if len(balls) < BALLS_PER_SCENE:
            continue
        for _ in range(200):
            spot = (rng.randrange(100, 700), rng.randrange(110, 380))
            if not in_main_window(spot, 30) and clear(spot) and all(math.dist(spot, b) > 60 for b in balls):
                return balls, spot


# --- the soak -------------------------------------------------------------------------

class Failure(Exception):
    pass


class Soak:
    def __init__(self, bench, x, rng, timing_file, poll=0.005):
        self.bench = bench
        self.poll = poll  # seconds between looks at the pointer while an aim is awaited
        self.x = x
        self.rng = rng
        self.timing_file = timing_file
        self.pid = None  # velmora.exe's Linux process, found at the first reading
        self.mode = HOTKEY
        self.balls, self.spot = [], None
        self.last_target = None
        self.cycles = 0
        self.counts = {"aims": 0, "landed": 0, "off_ball": 0, "ignored_triggers": 0, "extras": 0,
                       "scenes": 0, "mode_changes": 0, "moves_redone": 0}
        self.per_mode = {m: 0 for m in MODE_NAMES}
        self.failures = []

    # -- small steps --

    def fail(self, what):
        self.failures.append(f"cycle {self.cycles} ({MODE_NAMES[self.mode]}): {what}")
        if len(self.failures) >= 10:
            raise Failure("too many failures")

    def move(self, p, aim=None):
        """Puts the pointer on p and makes sure it stays: a tick that read the
        cursor just before may put it back once. A pointer found on `aim`
        instead is the aim the move itself triggered (the automatic mode's
        tick may come within the few milliseconds before the look): moved
        back onto the ball, the cursor would be followed to the aim point
        nearest it, as a player's hand moving it there would be."""
        for attempt in range(20):
            self.x.move(*p)
            time.sleep(0.004)
            at = self.x.pointer()
            if at == p or (aim is not None and at == aim):
                if attempt:
                    self.counts["moves_redone"] += 1
                return
        raise Failure(f"the pointer does not stay on {p}")

    def wait_pointer(self, p, timeout):
        deadline = time.monotonic() + timeout
        while True:
            at = self.x.pointer()
            if at == p:
                return at
            if time.monotonic() > deadline:
                return at
            time.sleep(self.poll)

    def stays(self, p, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.x.pointer() != p:
                return False
            time.sleep(0.01)
        return self.x.pointer() == p

    def end_with_click(self):
        """The shot: a left click, then a moment for the program to take the
        release before the pointer moves on. In the automatic mode it is given
        where the cursor is, on the aim point; in the others the cursor first
        leaves for the bare cloth, since there the tick would take the aim up
        again while the cursor rests near the target, and a right-button
        release is ignored while an aim is on (the product's rules)."""
        if self.mode != AUTOMATIC:
            self.move(self.spot)
        self.x.click(1)
        time.sleep(0.025)

    def leave(self):
        """Leaves the ball for the bare cloth: the next tick ends the aim, and
        with it any fine-tune offset."""
        self.move(self.spot)
        time.sleep(TICK + 0.35)

    def trigger(self, mode):
        if mode == RIGHT_BUTTON:
            self.x.click(3)
        elif mode == HOTKEY:
            self.x.key("F2")
        # AUTOMATIC: resting the cursor is the trigger.

    def new_scene(self):
        self.move(OFF_TABLE)  # not on a ball of the new scene before its cycle starts
        self.balls, self.spot = choose_scene(self.rng, self.last_target)
        self.bench.write_scene(scene(*self.balls))
        self.counts["scenes"] += 1

        def painted():
            for b in self.balls:
                x, y = SIM_POS[0] + b[0], SIM_POS[1] + b[1]
                if self.grab((x, y, x + 1, y + 1)).getpixel((0, 0)) != (255, 255, 255):
                    return False
            return True
        wait_for(painted, "the simulator to paint the moved balls", timeout=20, interval=0.02)

    def grab(self, bbox=None):
        return ImageGrab.grab(bbox=bbox, xdisplay=self.bench.session.display.name).convert("RGB")

    # -- one cycle --

    def aim_cycle(self, ball):
        offset = self.rng.choice([(3, -2), (-4, 3), (2, 5), (0, 0), (-6, -1), (5, 4)])
        start = (SIM_POS[0] + ball[0] + offset[0], SIM_POS[1] + ball[1] + offset[1])
        expected = aim_point(ball)
        self.move(start, aim=expected if self.mode == AUTOMATIC else None)
        self.trigger(self.mode)
        timeout = LAND_TIMEOUT + (TICK if self.mode == AUTOMATIC else 0)
        at = self.wait_pointer(expected, timeout)
        self.counts["aims"] += 1
        if at != expected:
            self.fail(f"the aim at the ball {ball} (from {start}) left the cursor on {at}, not on {expected}")
            self.end_with_click()
            self.leave()
            return
        self.counts["landed"] += 1
        self.last_target = ball

        if self.cycles % EXTRA_EVERY == 0:
            self.extra(expected)
        else:
            self.end_with_click()

    def settle(self):
        """After a key that puts the cursor back on the aim point (any key while
        an aim is on, F4 too): its handling may come late, after a move of the
        pointer, and put the cursor back over it. A locate holds the loop up to
        some 160 ms under Wine."""
        time.sleep(0.25)

    def extra(self, aim):
        """One of the other keys, with the aim just made still on; it ends the aim."""
        self.counts["extras"] += 1
        what = self.rng.choice(["bank", "bank-and-shot", "reset", "nudge", "hide-show", "leave"])
        if what == "bank":
            self.x.key("F3")
            time.sleep(0.05)
            self.x.key("F3")
            self.settle()
            self.end_with_click()
        elif what == "bank-and-shot":
            self.x.key("F3")
            self.settle()
            self.end_with_click()  # the shot ends the bank-shot mode with the aim
        elif what == "reset":
            self.x.key("F4")  # ends the aim, but draws its line and puts the cursor back on it
            self.settle()
            if self.mode != AUTOMATIC:
                self.end_with_click()
        elif what == "nudge":
            dx = dy = 0
            for _ in range(self.rng.randint(1, 4)):
                name = self.rng.choice(sorted(NUDGES))
                self.x.key(name)
                dx, dy = dx + NUDGES[name][0], dy + NUDGES[name][1]
                want = (aim[0] + dx, aim[1] + dy)
                at = self.wait_pointer(want, LAND_TIMEOUT)
                if at != want:
                    self.fail(f"{name} left the cursor on {at}, not on {want}")
                    break
            self.leave()  # the offset stays with the aim until the cursor leaves the ball
            self.x.click(1)
        elif what == "hide-show":
            self.x.key("F9")
            time.sleep(0.05)
            self.x.key("F9")
            self.settle()
            self.end_with_click()
        else:
            self.leave()
            self.x.click(1)

    def off_ball_cycle(self):
        """A trigger on the bare cloth: nothing may move the cursor."""
        self.move(self.spot)
        self.trigger(self.mode)
        self.counts["off_ball"] += 1
        if not self.stays(self.spot, TICK + 0.2 if self.mode == AUTOMATIC else 0.12):
            self.fail(f"a trigger on the bare cloth at {self.spot} moved the cursor to {self.x.pointer()}")

    def ignored_trigger_cycle(self, ball):
        """The other mode's trigger on a ball: not this mode's, so no aim."""
        other = RIGHT_BUTTON if self.mode == HOTKEY else HOTKEY
        start = (SIM_POS[0] + ball[0] + 3, SIM_POS[1] + ball[1] - 2)
        self.move(start)
        self.trigger(other)
        self.counts["ignored_triggers"] += 1
        if not self.stays(start, 0.12):
            self.fail(f"the {MODE_NAMES[other]} trigger aimed in the {MODE_NAMES[self.mode]} mode")
            self.end_with_click()

    def cycle(self):
        self.cycles += 1
        self.per_mode[self.mode] += 1
        if self.cycles % SCENE_EVERY == 1:
            self.new_scene()
        balls = self.balls
        if self.mode != AUTOMATIC and self.last_target:
            balls = [b for b in balls if math.dist(b, self.last_target) > NEAR_TARGET]
        ball = self.rng.choice(balls)
        if self.cycles % OFF_BALL_EVERY == 0:
            self.off_ball_cycle()
        elif self.mode != AUTOMATIC and self.cycles % OFF_BALL_EVERY == 3 and self.rng.random() < 0.5:
            self.ignored_trigger_cycle(ball)
        else:
            self.aim_cycle(ball)

    # -- the settings panel --

    def choose_mode(self, mode, save=False, nudge=None):
        b = self.bench
        open_settings(b)
        b.click_control(IDC_OPTION1[mode])
        b.wait_main(lambda m: control(m, IDC_OPTION1[mode])["checked"], f"{MODE_NAMES[mode]} selected")
        if nudge is not None:
            b.click_control(IDC_OPTION2[nudge])
            b.wait_main(lambda m: control(m, IDC_OPTION2[nudge])["checked"], "the nudge mode selected")
        b.click_control(IDC_COMMAND1 if save else IDC_COMMAND2)
        b.wait_main(lambda m: m["visible"] and control(m, IDC_PICTURE2)["rel"]["x"] == 0, "the main panel back")
        self.mode = mode
        self.counts["mode_changes"] += 1

    def run_cycles(self, count, per_block, report=None, every=None):
        """`count` cycles in blocks of one trigger mode each, the modes in turn."""
        order = [AUTOMATIC, RIGHT_BUTTON, HOTKEY]
        done = 0
        block = 0
        while done < count:
            mode = order[block % len(order)]
            if mode != self.mode:
                self.choose_mode(mode)
            for _ in range(min(per_block, count - done)):
                self.cycle()
                done += 1
                if report and done % every == 0:
                    report(done)
            block += 1
            self.x.click(1)  # no aim left on

    # -- readings --

    def resources(self):
        """Median of three readings, taken with no aim on and the pointer off the table;
        with the committed private memory read from /proc beside each."""
        self.move(OFF_TABLE)
        self.x.click(1)
        time.sleep(1.5)
        readings = []
        for _ in range(3):
            rc, out, err = run_inspector(self.bench.session, ["--resources"])
            if rc != 0:
                raise Failure(f"inspector --resources failed ({rc}): {out} {err}")
            reading = json.loads(out)["resources"]
            if self.pid is None:
                self.pid = velmora_process(self.bench.session.prefix)
                if self.pid is None:
                    raise Failure("velmora.exe's process is not to be found in /proc")
            reading["committed"] = committed_bytes(self.pid)
            readings.append(reading)
            time.sleep(0.3)
        figures = {k: statistics.median(r[k] for r in readings)
                   for k in ("gdi_objects", "windows", "private_bytes", "working_set", "committed")}
        # The GDI handle table cannot be read from a process strace traces (-1).
        figures["gdi_by_type"] = readings[-1].get("gdi_by_type", {})
        figures["gui_resources"] = readings[-1]["gui_resources"]
        return figures

    def overlay_left_empty(self):
        """The shot clears the overlay: an aim, F3 for the bank-shot lines, which
        stay wherever the cursor goes, then the left click on the bare cloth
        takes every mark away for good."""
        b = self.bench
        self.move(OFF_TABLE)
        self.x.click(1)
        time.sleep(TICK + 0.3)
        baseline = self.grab()
        if self.mode == AUTOMATIC:
            self.choose_mode(HOTKEY)
        ball = next(b for b in self.balls if not self.last_target or math.dist(b, self.last_target) > NEAR_TARGET)
        self.move((SIM_POS[0] + ball[0] + 3, SIM_POS[1] + ball[1] - 2))
        self.trigger(self.mode)
        if self.wait_pointer(aim_point(ball), LAND_TIMEOUT) != aim_point(ball):
            raise Failure("the last aim did not land")
        self.last_target = ball
        self.x.key("F3")
        self.move(self.spot)
        wait_for(lambda: marks(self.grab(), baseline) > 0, "the bank-shot lines", timeout=10)
        time.sleep(2 * TICK)
        if not marks(self.grab(), baseline):
            raise Failure("the bank-shot lines went before the shot")
        self.x.click(1)
        wait_for(lambda: marks(self.grab(), baseline) == 0, "every mark gone after the shot", timeout=10)
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            left = marks(self.grab(), baseline)
            if left:
                raise Failure(f"{left} pixels of marks came back after the shot")
            time.sleep(0.1)
        return b.inspect()["overlay"] is not None


def parse_timing(text):
    hook = re.search(r"mouse hook: calls=(\d+) longest_us=([\d.]+) mean_us=([\d.]+)", text)
    loop = re.findall(r"message loop, ([a-z ]+): handled=(\d+) aims=(\d+) aim_longest_us=([\d.]+) "
                      r"aim_mean_us=([\d.]+) aim_longest_unpumped_us=([\d.]+) other_longest_us=([\d.]+) "
                      r"aim_median_us=([\d.]+) cursor_placed=(\d+) cursor_median_us=([\d.]+) "
                      r"cursor_longest_us=([\d.]+) to_capture_median_us=([\d.]+) capture_median_us=([\d.]+) "
                      r"capture_to_cursor_median_us=([\d.]+) cursor_call_median_us=([\d.]+) "
                      r"yields_before_cursor_median_us=([\d.]+)", text)
    return hook, loop


def parse_any_message(text):
    """The longest dispatch of any message and what it was."""
    return re.search(r"message loop, any message: dispatched=(\d+) longest_us=([\d.]+) longest_message=(\S+) "
                     r"longest_wparam=(\d+) over_16ms=(\d+) over_50ms=(\d+) longest_copying_us=([\d.]+)", text)


def kib(n):
    return f"{n / 1024:,.0f} KiB"


def velmora_process(prefix):
    """The Linux process of velmora.exe in this Wine prefix: Wine gives it the
    program's path as argv[0] (a wrapper such as strace has its own)."""
    want = f"WINEPREFIX={prefix}".encode()
    for d in Path("/proc").iterdir():
        if not d.name.isdigit():
            continue
        try:
            argv0 = (d / "cmdline").read_bytes().split(b"\0")[0]
            if not argv0.endswith(b"velmora.exe"):
                continue
            if want in (d / "environ").read_bytes().split(b"\0"):
                return int(d.name)
        except OSError:  # gone, or not ours
            continue
    return None


def committed_of_maps(maps_text):
    """Bytes of the private writable mappings in the text of /proc/PID/maps:
    the memory charged to the process whether touched yet or not (Windows'
    private commit). Wine reserves address space without access and commits
    it by making it writable; shared mappings (the X server's shared pixels)
    are not the process's own."""
    total = 0
    for line in maps_text.splitlines():
        fields = line.split(maxsplit=2)
        if len(fields) < 2 or fields[1][1] != "w" or fields[1][3] != "p":
            continue
        start, end = fields[0].split("-")
        total += int(end, 16) - int(start, 16)
    return total


def committed_bytes(pid):
    return committed_of_maps(Path(f"/proc/{pid}/maps").read_text())


def floor_growth(series):
    """How far the lowest private-memory reading of the last third of the run
    lies above the lowest of the first third. Wine's heap swings by a couple of
    megabytes between two readings as large blocks come and go; a leak raises
    the floor, a swing does not."""
    values = [b for _, b in series]
    third = max(len(values) // 3, 1)
    return min(values[-third:]) - min(values[:third])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cycles", nargs="?", type=int, default=2000, help="measured aim cycles (default 2000)")
    parser.add_argument("--block", type=int, default=100, help="cycles between changes of the trigger mode")
    parser.add_argument("--seed", type=int, default=1, help="seed of the balls' places and the choices")
    parser.add_argument("--quiet", action="store_true",
                        help="look at the pointer every 50 ms instead of every 5 ms while an aim is awaited, so "
                             "the program's own timing is taken on a machine as quiet as a player's")
    parser.add_argument("--slow-save", type=float, default=0.0, metavar="SECONDS",
                        help="hold every flush of a file to the disk (the learned tables' saves) this long, with "
                             "strace's fault injection")
    parser.add_argument("--table-choices", action="store_true",
                        help="tick the whole-table choices that leave the cursor on the ghost-ball point (every "
                             "aim then scans the whole table)")
    parser.add_argument("--workdir", type=Path, default=REPO / "out" / "soak",
                        help="where the run keeps its files (emptied first; default out/soak)")
    args = parser.parse_args()
    if args.cycles < 1 or args.block < 1:
        parser.error("cycles and --block must be positive")
    args.workdir = args.workdir.resolve()  # the Wine prefix inside must be an absolute path

    shutil.rmtree(args.workdir, ignore_errors=True)
    (args.workdir / "run").mkdir(parents=True)
    timing_file = args.workdir / "run" / "timing.txt"
    os.environ["VELMORA_HOOK_TIMING"] = wine_path(timing_file)

    started = time.monotonic()
    failures = []
    loader_failures = []
    session = WineSession(args.workdir, loader_failures)
    bench = x = None
    try:
        bench = Bench(session, args.workdir / "run")
        x = XInput(session.display.name)
        soak = Soak(bench, x, random.Random(args.seed), timing_file, poll=0.05 if args.quiet else 0.005)
        rng = soak.rng

        # The game, then the program, with nothing saved yet.
        bench.reg_delete()
        if args.table_choices:
            # Read only beside the trigger mode, which 保存 always writes.
            bench.reg_set("mzfs", str(HOTKEY))
            for key in DRAWING_TABLE_CHOICES:
                bench.reg_set(key, "1")
        soak.balls, soak.spot = choose_scene(rng)
        bench.write_scene(scene(*soak.balls))
        bench.start_sim(kind=KIND, pos=SIM_POS)
        flushes = args.workdir / "run" / "flushes.txt"
        velmora = bench.start_velmora(wrapper=slow_save(args.slow_save, flushes) if args.slow_save > 0 else ())
        bench.wait_status(STATUS_POOL)
        print(f"soak: velmora.exe started ({time.monotonic() - started:.0f} s)", flush=True)

        # Settings chosen and saved with 保存, as a player keeps them.
        soak.choose_mode(HOTKEY, save=True, nudge=NUDGE_MODE_2)
        saved = bench.reg_values()
        if saved.get("mzfs") != ("REG_SZ", str(HOTKEY)) or saved.get("wtfs") != ("REG_SZ", str(NUDGE_MODE_2)):
            raise Failure(f"保存 did not store the chosen settings: {saved}")
        if args.table_choices and any(saved.get(k) != ("REG_SZ", "1") for k in DRAWING_TABLE_CHOICES):
            raise Failure(f"the whole-table choices were not in force: {saved}")

        warm_up_from = time.monotonic()
        soak.run_cycles(3 * WARM_UP_PER_MODE, WARM_UP_PER_MODE)
        warm_up_cycles = soak.cycles
        before = soak.resources()
        print(f"soak: warm-up of {warm_up_cycles} cycles done ({time.monotonic() - warm_up_from:.0f} s); "
              f"{args.cycles} cycles to go", flush=True)

        soak_from = time.monotonic()

        # Private memory along the way, committed and resident: a leak climbs
        # from reading to reading, while a heap that only settles flattens out.
        series = [(0, before["committed"], before["private_bytes"])]

        def report(done):
            now = soak.resources()
            series.append((done, now["committed"], now["private_bytes"]))
            print(f"soak: {done}/{args.cycles} cycles, {soak.counts['landed']}/{soak.counts['aims']} aims landed, "
                  f"{len(soak.failures)} failures, private {kib(now['committed'])} committed, "
                  f"{kib(now['private_bytes'])} resident ({time.monotonic() - soak_from:.0f} s)", flush=True)
        soak.run_cycles(args.cycles, args.block, report, max(args.cycles // 10, 1))
        soak_seconds = time.monotonic() - soak_from
        after = soak.resources()

        overlay_ok = soak.overlay_left_empty()
        main = bench.main_window()
        if not main["visible"]:
            soak.fail("the main window is hidden at the end (an F9 lost)")
        if not control(main, IDC_OPTION1[soak.mode])["checked"]:
            soak.fail(f"the panel does not show the {MODE_NAMES[soak.mode]} mode in force")
        settings_after = bench.reg_values()
        if settings_after != saved:
            soak.fail(f"the saved settings changed: {saved} -> {settings_after}")

        # Exit through the program's own hotspot: the timing is written then.
        bench.click_control(IDC_LABEL3)
        velmora.wait_exit()
        x.move(*OFF_TABLE)
        x.click(1)  # the hotspot acts on the press: let Wine see a release
        timing = wait_for(lambda: timing_file.exists() and "message loop" in timing_file.read_text()
                          and timing_file.read_text(), "the program's timing report", timeout=10)
        hook, loop = parse_timing(timing)
        any_message = parse_any_message(timing)
        if not hook or len(loop) != 3 or not any_message:
            soak.fail(f"the timing report is incomplete: {timing!r}")
        failures = soak.failures

        # The figures.
        total = time.monotonic() - started
        c = soak.counts
        print()
        print(f"soak: {soak.cycles} aim cycles ({warm_up_cycles} warm-up + {args.cycles} measured) in {total:.0f} s "
              f"(measured cycles {soak_seconds:.0f} s, {1000 * soak_seconds / args.cycles:.0f} ms a cycle), "
              f"seed {args.seed}" + (", whole-table choices " + " ".join(DRAWING_TABLE_CHOICES) + " ticked"
                                     if args.table_choices else ""))
        print(f"  cycles per mode: " + ", ".join(f"{MODE_NAMES[m]} {n}" for m, n in soak.per_mode.items()))
        print(f"  aims on a ball: {c['landed']}/{c['aims']} put the cursor on the expected ghost-ball point; "
              f"triggers on bare cloth: {c['off_ball']}, other modes' triggers: {c['ignored_triggers']} "
              f"(none may aim); extra keys: {c['extras']}; ball scenes: {c['scenes']}; "
              f"mode changes: {c['mode_changes']}; pointer moves redone: {c['moves_redone']}")
        print()
        print(f"  {'resource (velmora.exe)':40} {'before':>12} {'after':>12} {'growth':>10}")
        rows = [("GDI objects (live, non-stock handles)", "gdi_objects", str),
                ("windows (top-level and child)", "windows", str),
                ("private bytes (committed, /proc maps)", "committed", kib),
                ("private bytes (PagefileUsage: resident)", "private_bytes", kib),
                ("working set", "working_set", kib)]
        for name, key, show in rows:
            growth = after[key] - before[key]
            print(f"  {name:40} {show(before[key]):>12} {show(after[key]):>12} {show(growth):>10}")
        series = ([p for p in series if p[0] != args.cycles]
                  + [(args.cycles, after["committed"], after["private_bytes"])])
        print("  private bytes along the way (cycles: committed/resident KiB): "
              + ", ".join(f"{done}: {c // 1024}/{r // 1024}" for done, c, r in series))
        print(f"  GDI objects by type, before: {before['gdi_by_type']}")
        print(f"                       after:  {after['gdi_by_type']}")
        g = after["gui_resources"]
        print(f"  GetGuiResources: GDI {g['gdi']}, USER {g['user']}, last error {g['error']}"
              + (" (not implemented: Wine's stub)" if g["error"] == 120 else ""))
        print()
        if hook:
            print(f"  mouse hook procedure: {hook.group(1)} calls, longest {float(hook.group(2)):.1f} us, "
                  f"mean {float(hook.group(3)):.1f} us")
        for (name, handled, aims, longest, mean, unpumped, other, median, placed, to_cursor, to_cursor_max,
             to_capture, capture, after_capture, cursor_call, yields) in loop:
            print(f"  message loop, {name}: {handled} handled, {aims} with a locate: median {float(median):.1f} us, "
                  f"longest {float(longest):.1f} us, mean {float(mean):.1f} us, longest stretch without a look "
                  f"at the queue {float(unpumped):.1f} us; to the cursor on the aim point ({placed} aims): "
                  f"median {float(to_cursor):.1f} us, longest {float(to_cursor_max):.1f} us (medians: to the "
                  f"capture {float(to_capture):.1f}, the capture {float(capture):.1f}, from it to the cursor "
                  f"{float(after_capture):.1f} us, of which the call that puts the cursor {float(cursor_call):.1f} "
                  f"us; looks at the queue before the cursor {float(yields):.1f} us); longest of the others "
                  f"{float(other):.1f} us")
        if any_message:
            print(f"  message loop, any message: {any_message.group(1)} dispatched, longest "
                  f"{float(any_message.group(2)) / 1000:.1f} ms ({any_message.group(3)}, wParam "
                  f"{any_message.group(4)}; {float(any_message.group(7)) / 1000:.1f} ms of it in screen copies), "
                  f"{any_message.group(5)} over 16 ms, {any_message.group(6)} over 50 ms")
        if args.slow_save > 0:
            held = flushes.read_text().count("fsync(") if flushes.exists() else 0
            print(f"  flushes to the disk held {args.slow_save:.1f} s each (learned-table saves): {held}")
        kept = re.search(r"overlay captures meeting marks: kept=(\d+) read_again=(\d+)", timing)
        if kept:
            print(f"  captures that met the program's own marks: {kept.group(1)} answered from what was kept "
                  f"beneath them, {kept.group(2)} read again with the marks taken off")
        print(f"  overlay: {'empty after the shot' if overlay_ok else 'missing'}; "
              f"settings saved at the start: {'unchanged' if settings_after == saved else 'CHANGED'} ({saved})")

        if before["gdi_objects"] < 0 or after["gdi_objects"] < 0:
            print("  GDI objects: the handle table could not be read (the program runs under strace); not checked")
        elif after["gdi_objects"] > before["gdi_objects"]:
            failures.append(f"GDI objects grew: {before['gdi_objects']} -> {after['gdi_objects']}")
        if after["windows"] > before["windows"]:
            failures.append(f"windows grew: {before['windows']} -> {after['windows']}")
        floors = floor_growth([(done, c) for done, c, _ in series])
        print(f"  private bytes, lowest reading of the last third less that of the first: {kib(floors)} committed, "
              f"{kib(floor_growth([(done, r) for done, _, r in series]))} resident (pages first written; not checked)")
        if floors > MEMORY_SLACK:
            failures.append(f"committed private memory grew by {kib(floors)} from the first third's lowest "
                            f"reading to the last third's (more than {kib(MEMORY_SLACK)})")
        if any_message and float(any_message.group(2)) > LONGEST_DISPATCH_US:
            failures.append(f"a dispatch held the message loop {float(any_message.group(2)) / 1000:.1f} ms "
                            f"({any_message.group(3)}, wParam {any_message.group(4)}), more than "
                            f"{LONGEST_DISPATCH_US / 1000:.0f} ms")
        if not overlay_ok:
            failures.append("the overlay window is gone")
        if c["landed"] != c["aims"]:
            failures.append(f"{c['aims'] - c['landed']} aims did not land")
    except (Failure, AssertionError) as e:
        failures = (soak.failures if "soak" in locals() else []) + [str(e)]
    finally:
        if x:
            x.close()
        if bench:
            bench.cleanup()
        session.close()
    if loader_failures:
        print(f"  Wine failed to load a program {len(loader_failures)} time(s); each was started again")
    print()
    if failures:
        print("soak: FAILED")
        for f in failures:
            print("  " + f)
        return 1
    print("soak: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
