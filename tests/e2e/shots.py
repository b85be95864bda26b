"""What the aiming tests share: the table geometry the bench expects the aimer
to use, the ghost-ball arithmetic worked out independently of the program, the
player's moves (resting the cursor, ticking boxes, choosing in the combo box)
and the checks read off screenshots.

Positions named `rel` are window-relative (the game window's outer top-left is
(0, 0)); screen positions are the simulator's --pos plus those.
"""
import math
import struct
import threading
import time

from PIL import ImageGrab

from bench import (IDC_COMBO1, IDC_FRAME1, IDC_LABELSETTINGS, control, wait_for)

# Ball radius per table kind, as the program holds it: a single-precision float.
RADIUS = {kind: struct.unpack("f", struct.pack("f", r))[0] for kind, r in {1: 10.2, 2: 13.2, 3: 12.6, 4: 16.0}.items()}

# The pocket correction of the top-right and bottom-right pockets.
DELTA = 32

# Pocket centres of slots 1..6 per kind, window-relative.
POCKETS = {
    1: list(zip((35, 400, 765, 35, 400, 765), (58, 50, 90 - DELTA, 430, 438, 398 + DELTA))),
    2: list(zip((44, 513, 981, 44, 513, 981), (67, 58, 99 - DELTA, 544, 553, 512 + DELTA))),
    3: list(zip((56, 400, 743, 56, 400, 743), (81, 72, 113 - DELTA, 412, 418, 380 + DELTA))),
    4: list(zip((72, 512, 952, 72, 512, 952), (95, 83, 127 - DELTA, 520, 530, 488 + DELTA))),
}

STATUS = {1: "状态：斯诺克原始窗口", 2: "状态：斯诺克放大窗口", 3: "状态：8,9球原始窗口", 4: "状态：8,9球放大窗口"}

# Screen colours (red, green, blue) of the marks and of the overlay's key.
RED = (255, 0, 0)
CYAN = (0, 255, 255)
YELLOW = (255, 255, 0)
MAGENTA = (255, 0, 255)
KEY = (192, 255, 255)
MARKS = (RED, CYAN, YELLOW, MAGENTA)

# A ball colour that none of the empty tables holds (they do hold pure white).
BALL = "FAFAF0"

# The main window sits centred on the 1280 x 1024 screen: (440, 387), 400 x 250.
MAIN_RECT = (440, 387, 400, 250)


def pocket(kind, slot):
    return POCKETS[kind][slot - 1]


def ghost_point(kind, target, slot):
    """The ghost-ball point for one pocket: two radii beyond the target centre,
    on the line from the pocket through it, rounded half to even."""
    tx, ty = target
    px, py = pocket(kind, slot)
    d = math.sqrt((tx - px) ** 2 + (ty - py) ** 2)
    two_r = 2.0 * RADIUS[kind]
    return round(tx + two_r * (tx - px) / d), round(ty + two_r * (ty - py) / d)


def nearest_pocket(kind, target):
    """The slot of the nearest pocket; a tie goes to the lower slot."""
    tx, ty = target
    distances = [math.hypot(tx - px, ty - py) for px, py in POCKETS[kind]]
    return 1 + distances.index(min(distances))


def aim_of(kind, target):
    """(slot, ghost-ball point) the aimer should choose for a ball at `target`."""
    slot = nearest_pocket(kind, target)
    return slot, ghost_point(kind, target, slot)


def toward(start, end, distance):
    """The whole pixel `distance` from `start` on the way to `end`."""
    d = math.hypot(end[0] - start[0], end[1] - start[1])
    return (round(start[0] + distance * (end[0] - start[0]) / d),
            round(start[1] + distance * (end[1] - start[1]) / d))


def screen(pos, rel):
    return pos[0] + rel[0], pos[1] + rel[1]


def ball_line(rel, radius=None):
    """A scene line for a ball of the kind's own radius (or `radius`)."""
    size = f" {radius}" if radius is not None else ""
    return f"ball {rel[0]} {rel[1]}{size} {BALL}\n"


def outside_main_window(point, margin=0):
    x, y, w, h = MAIN_RECT
    return not (x - margin <= point[0] < x + w + margin and y - margin <= point[1] < y + h + margin)


# Settings --------------------------------------------------------------------

def preset(bench, trigger=0, guides=True, aim=True):
    """Stores the settings as the Save button writes them, for the next start."""
    bench.reg_set("mzfs", str(trigger))
    bench.reg_set("wtfs", "0")
    bench.reg_set("Check", f"1{int(guides)}{int(aim)}10")


def open_settings(bench):
    bench.click_control(IDC_LABELSETTINGS)
    return bench.wait_main(lambda m: control(m, IDC_FRAME1)["rel"]["x"] == 0, "the settings panel")


def untick(bench, box):
    """Unticks a check box of the settings panel with the mouse."""
    open_settings(bench)
    bench.click_control(box)
    bench.wait_main(lambda m: not control(m, box)["checked"], f"check box {box} unticked")


def choose_kind(bench, index):
    """Chooses entry `index` of the table-kind combo box with the mouse: opens
    its list with the arrow button and clicks the entry."""
    main = open_settings(bench)
    combo = control(main, IDC_COMBO1)
    rect = combo["rect"]
    bench.click(rect["x"] + rect["w"] - 6, rect["y"] + rect["h"] // 2)
    listbox = wait_for(lambda: next((w for w in bench.top_windows() if w["class"] == "ComboLBox" and w["visible"]),
                                    None), "the combo box's list")["rect"]
    item_height = (listbox["h"] - 2) // len(combo["items"])
    bench.click(listbox["x"] + listbox["w"] // 2, listbox["y"] + 1 + item_height * index + item_height // 2)
    return bench.wait_main(lambda m: control(m, IDC_COMBO1)["selection"] == index, f"combo entry {index} chosen")


# The cursor --------------------------------------------------------------------

def wait_pointer(bench, expected, what="the cursor"):
    expected = tuple(expected)
    return wait_for(lambda: bench.pointer() == expected, f"{what} at {expected} (it is at {bench.pointer()})")


def holds(probe, what, seconds):
    """Checks that `probe` stays true for `seconds`, polling; for states that
    must not change, where there is nothing to wait for."""
    deadline = time.monotonic() + seconds
    while True:
        assert probe(), f"{what} no longer holds"
        if time.monotonic() > deadline:
            return
        time.sleep(0.1)


def pointer_stays(bench, point, seconds=1.2):
    """The cursor stays put through a few aim-tracking ticks (every 0.5 s)."""
    point = tuple(point)
    holds(lambda: bench.pointer() == point, f"the cursor resting at {point} (now {bench.pointer()})", seconds)


# Screenshots -----------------------------------------------------------------

def grab(bench):
    """The whole screen, read straight from the X server: several times faster
    than the bench's screenshot, which also writes a file."""
    return ImageGrab.grab(xdisplay=bench.session.display.name).convert("RGB")


def count(shot, box, colours, exclude=None):
    """How many pixels of box (x, y, w, h, screen) have one of `colours`,
    leaving out those in the box `exclude`."""
    x0, y0, w, h = box
    x0, y0 = max(x0, 0), max(y0, 0)
    x1, y1 = min(box[0] + w, shot.size[0]), min(box[1] + h, shot.size[1])
    ex0, ey0, ew, eh = exclude or (0, 0, 0, 0)
    px = shot.load()
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if px[x, y] in colours and not (ex0 <= x < ex0 + ew and ey0 <= y < ey0 + eh))


def around(point, half):
    """The square box of side 2*half+1 centred on a screen point."""
    return point[0] - half, point[1] - half, 2 * half + 1, 2 * half + 1


def overlay_box(bench):
    r = bench.inspect()["overlay"]["rect"]
    return r["x"], r["y"], r["w"], r["h"]


def shows_shot(shot, pos, kind, target, slot):
    """The marks of an aim at `target` towards pocket `slot` are on the screen:
    red around the ball and the cyan shot line between the pocket and its
    aim point (checked at the middle of the line, clear of every circle)."""
    ball = screen(pos, target)
    reach = int(3 * RADIUS[kind]) + 2
    px, py = pocket(kind, slot)
    ax, ay = ghost_point(kind, target, slot)
    middle = screen(pos, ((px + ax) // 2, (py + ay) // 2))
    return count(shot, around(ball, reach), (RED,)) > 0 and count(shot, around(middle, 2), (CYAN,)) > 0


def wait_shot_drawn(bench, pos, kind, target, slot):
    return wait_for(lambda: (lambda s: s if shows_shot(s, pos, kind, target, slot) else None)(grab(bench)),
                    f"the marks of the shot at {target} towards pocket {slot}")


def main_box(bench):
    r = bench.main_window()["rect"]
    return r["x"], r["y"], r["w"], r["h"]


def no_marks(bench, box):
    """No mark colour in box, on the screen; the main window, whose skin may
    use those colours, is left out."""
    return count(grab(bench), box, MARKS, exclude=main_box(bench)) == 0


def wait_no_marks(bench, box):
    """Polls screenshots until no mark colour is left in box."""
    return wait_for(lambda: no_marks(bench, box), f"no marks left in {box}")


class Play:
    """Writes the scene of moment k, k = 0, 1, ..., one a second until stopped:
    every two-second tick then sees a moment other than the one before it."""

    def __init__(self, bench, scene_of):
        self.bench = bench
        self.scene_of = scene_of
        self.stop_event = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        k = 0
        while not self.stop_event.is_set():
            self.bench.write_scene(self.scene_of(k))
            k += 1
            self.stop_event.wait(1.0)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop_event.set()
        self.thread.join()
