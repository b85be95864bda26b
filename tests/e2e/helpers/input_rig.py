"""Shared rig of the hotkey and mouse-trigger tests: the 8/9-ball table of the
original size at the screen's top-left corner, white balls on it, where an aim
must put the cursor, and what the overlay shows.

The simulator sits at (0, 0), so window-relative points are screen points, and
the main window (centred, 440..840 x 387..637) covers only the lower right of
the table, away from every ball used here.
"""
import math
import struct
import time

from PIL import Image, ImageChops

from bench import IDC_FRAME1, IDC_LABELSETTINGS, IDC_PICTURE2, control, wait_for

SIM_POS = (0, 0)
KIND = 3
STATUS_POOL = "状态：8,9球原始窗口"
# Pocket centres of the 8/9-ball table of the original size, slots 1..6.
POCKETS = [(56, 81), (400, 72), (743, 81), (56, 412), (400, 418), (743, 412)]
# The ball radius as the program keeps it: a single-precision float.
RADIUS = struct.unpack("f", struct.pack("f", 12.6))[0]
OVERLAY_W, OVERLAY_H = 800, 433  # pocket 5's y + R + 2, once a ball was located
MAIN_RECT = (440, 387, 840, 637)  # left, top, right, bottom

# Overlay colours as the screenshot shows them (RGB).
RED = (255, 0, 0)
YELLOW = (255, 255, 0)
CYAN = (0, 255, 255)
MAGENTA = (255, 0, 255)

OFF_TABLE = (200, 520)  # the game's own panel below the table: clicks there touch no ball


def ghost_point(target, pocket, radius=RADIUS):
    """Where the cue ball's centre must be to send `target` into `pocket`:
    two radii beyond the target, rounded half to even (Python's round)."""
    tx, ty = target
    px, py = pocket
    d = math.hypot(tx - px, ty - py)
    return round(tx + 2 * radius * (tx - px) / d), round(ty + 2 * radius * (ty - py) / d)


def nearest_pocket(target, pockets=POCKETS):
    """Slot 1..6 of the nearest pocket; on equal distances the lower slot."""
    best, slot = 10000.0, 0
    for k, (px, py) in enumerate(pockets, start=1):
        d = math.hypot(target[0] - px, target[1] - py)
        if d < best:
            best, slot = d, k
    return slot


def aim_point(target, pockets=POCKETS):
    """The screen point an aim at the ball centred on `target` puts the cursor on."""
    slot = nearest_pocket(target, pockets)
    x, y = ghost_point(target, pockets[slot - 1])
    return SIM_POS[0] + x, SIM_POS[1] + y


def on_ball(centre):
    """A screen point on the ball, off its centre: the locator must find the centre itself."""
    return SIM_POS[0] + centre[0] + 3, SIM_POS[1] + centre[1] - 2


def scene(*centres):
    return f"kind {KIND}\n" + "".join(f"ball {x} {y}\n" for x, y in centres)


def start(bench, balls, trigger, nudge=None, env=None):
    """Settings pre-set in the registry, the simulator with `balls`, then velmora
    once its tracking tick has recognised the table."""
    bench.reg_set("mzfs", str(trigger))
    if nudge is not None:
        bench.reg_set("wtfs", str(nudge))
    bench.write_scene(scene(*balls))
    bench.start_sim(kind=KIND, pos=SIM_POS)
    wait_for(lambda: all(bench.screenshot().getpixel(b) == (255, 255, 255) for b in balls), "the balls painted")
    velmora = bench.start_velmora()
    bench.wait_status(STATUS_POOL)
    return velmora


def move_to(bench, point):
    """Puts the pointer on `point` and makes sure it stays there: an aim-tracking
    tick that read the cursor just before the move may put it back once."""
    def settled():
        if bench.pointer() != point:
            bench.xdo("mousemove", *point)
            return False
        time.sleep(0.1)
        return bench.pointer() == point
    wait_for(settled, f"the pointer to rest on {point}", timeout=10)


def wait_pointer(bench, point, what):
    seen = {}

    def probe():
        seen["at"] = bench.pointer()
        return seen["at"] == point
    try:
        wait_for(probe, f"{what}: the pointer on {point}")
    except AssertionError as e:
        raise AssertionError(f"{e}; the pointer is on {seen.get('at')}") from None


def holds(probe, seconds, what, interval=0.1):
    """Asserts that `probe` stays truthy for `seconds` (at least three aim ticks
    when it is 1.5 s): the only way to see that something does not happen."""
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        assert value, f"{what} stopped holding: {value!r}"
        if time.monotonic() > deadline:
            return value
        time.sleep(interval)


def key(bench, name):
    """Presses a function key; X hands it to the window under the pointer, which
    must be a Wine window for the hotkeys to see it."""
    bench.xdo("key", name)


def open_settings(bench):
    bench.click_control(IDC_LABELSETTINGS)
    bench.wait_main(lambda m: control(m, IDC_FRAME1)["rel"]["x"] == 0 and control(m, IDC_PICTURE2)["rel"]["x"] != 0,
                    "the settings panel")


def overlay_visible(bench):
    overlay = bench.inspect()["overlay"]
    return bool(overlay and overlay["visible"])


# --- what the overlay shows -------------------------------------------------------

def in_overlay(x, y):
    """A screen pixel the overlay covers and the main window does not."""
    left, top, right, bottom = MAIN_RECT
    inside = SIM_POS[0] <= x < SIM_POS[0] + OVERLAY_W and SIM_POS[1] <= y < SIM_POS[1] + OVERLAY_H
    return inside and not (left <= x < right and top <= y < bottom)


def _table_area(shot):
    return shot.crop((SIM_POS[0], SIM_POS[1], SIM_POS[0] + OVERLAY_W, SIM_POS[1] + OVERLAY_H))


def _count_nonzero(difference):
    """Pixels of an RGB difference image that differ in any channel, leaving out
    the main window's corner of the table."""
    r, g, b = difference.split()
    mask = ImageChops.lighter(ImageChops.lighter(r, g), b).point(lambda v: 255 if v else 0)
    left, top, right, bottom = MAIN_RECT
    mask.paste(0, (left - SIM_POS[0], top - SIM_POS[1], right - SIM_POS[0], bottom - SIM_POS[1]))
    return mask.histogram()[255]


def colour_count(shot, colour):
    """Pixels of exactly `colour` over the table, outside the main window."""
    area = _table_area(shot)
    differing = _count_nonzero(ImageChops.difference(area, Image.new("RGB", area.size, colour)))
    left, top, right, bottom = MAIN_RECT
    hidden = max(0, min(right, SIM_POS[0] + OVERLAY_W) - left) * max(0, min(bottom, SIM_POS[1] + OVERLAY_H) - top)
    return OVERLAY_W * OVERLAY_H - hidden - differing


def marks(shot, baseline):
    """Pixels over the table that differ from the game as it looks without the
    overlay: every mark the overlay shows, and nothing else."""
    return _count_nonzero(ImageChops.difference(_table_area(shot), _table_area(baseline)))


def near(shot, point, colour, reach=1):
    """Whether `colour` lies within `reach` pixels of `point`: a drawn line may
    step one pixel off the ideal segment."""
    px = shot.load()
    x0, y0 = point
    return any(px[x, y] == colour for y in range(y0 - reach, y0 + reach + 1) for x in range(x0 - reach, x0 + reach + 1)
               if in_overlay(x, y))

