"""The game window in the awkward places a player puts it: partly or wholly off
the screen, at negative coordinates (a monitor left of or above the primary
one), resized to a size of no layout, and closed in the middle of an aim. The
program keeps working through all of them and never puts the cursor on a point
worked out from a window that is no longer there.

The screen is one 1280 x 1024 monitor; without a window manager the simulator's
window can lie anywhere, across the screen's edges or beyond them.
"""
import time

import pytest

from bench import GAME_TITLE, wait_for
from shots import (MAIN_RECT, RADIUS, STATUS, aim_of, ball_line, choose_kind, no_marks, outside_main_window,
                   screen, wait_pointer)

KIND = 3  # 8/9-ball, original size: an 800 x 600 window
NOT_RUNNING = "状态：游戏未启动"
UNKNOWN = "状态：未知类型。请设置"
COVERED = "状态：游戏窗口被遮住。请设置"
SCREEN_W, SCREEN_H = 1280, 1024
HOME = (256, 0)  # the main window then covers only the bottom middle of the table
BALL = (150, 150)
OFF_BALL = (300, 110)  # bare cloth inside the table, far from the ball
# The main window's background, clear of its controls: a Wine window under the
# pointer, so that X hands it the function keys.
ON_MAIN = (MAIN_RECT[0] + 250, MAIN_RECT[1] + 150)


def on_screen(point, margin=0):
    return margin <= point[0] < SCREEN_W - margin and margin <= point[1] < SCREEN_H - margin


def overlay_at(bench, pos):
    def corner():
        rect = (bench.inspect()["overlay"] or {}).get("rect", {})
        return (rect.get("x"), rect.get("y"))
    return wait_for(lambda: corner() == tuple(pos), f"the overlay at the window's corner {pos} (it is at {corner()})")


def cursor_stays(bench, point, seconds, what):
    """The cursor stays on `point` for `seconds`: through several aim-tracking
    ticks (every 0.5 s), and through a tracking tick (every 2 s) when longer."""
    point = tuple(point)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        now = bench.pointer()
        assert now == point, f"{what}: the cursor was moved from {point} to {now}"
        time.sleep(0.05)


def via_main_window(bench, point):
    """Moves the pointer to `point` by way of the main window.

    Wine moves the pointer for SetCursorPos only when the position it last knew
    differs from the new one, and a pointer moved over the bare desktop goes
    unnoticed: a move back onto the point the cursor was last put on would then
    be dropped, and could not be seen. Over the main window Wine sees where the
    pointer is."""
    bench.xdo("mousemove", *ON_MAIN)
    time.sleep(0.3)
    bench.xdo("mousemove", *point)


def rest_and_expect_aim(bench, pos, target, when="", end=True):
    """Rests the cursor on the ball a little off its centre and waits for it on
    the aim point of the nearest pocket, where the arithmetic puts it; then,
    with `end`, moves it onto the cloth beside the ball, which ends the aim."""
    point = screen(pos, aim_of(KIND, target)[1])
    bench.xdo("mousemove", *screen(pos, (target[0] + 3, target[1] - 2)))
    wait_pointer(bench, point, f"the cursor on the aim point of the ball at {target}{when}")
    if end:
        end_aim(bench, pos)
    return point


def end_aim(bench, pos):
    """Rests the cursor on bare cloth away from the ball: the next aim-tracking
    tick ends any aim (an aim still active would instead follow the cursor
    back onto the ball, to the aim point nearest to it)."""
    off = screen(pos, OFF_BALL)
    bench.xdo("mousemove", *off)
    cursor_stays(bench, off, 1.2, "the cursor on the cloth")


# --- partly off the screen ------------------------------------------------------

# (window position, ball, status): the ball and its aim point lie on the screen.
# A layout is recognised while the probe at (400, 30) is on the screen; with it
# off the screen, the title-bar probe is off too and the window counts as covered.
PARTLY_OFF = {
    "left-negative": ((-300, 100), (650, 140), STATUS[KIND]),
    "top-negative": ((100, -25), (150, 150), STATUS[KIND]),
    "left-and-top-negative": ((-300, -25), (650, 200), STATUS[KIND]),
    "right-past-the-edge": ((700, 100), (150, 150), STATUS[KIND]),
    "bottom-past-the-edge": ((100, 700), (150, 150), STATUS[KIND]),
    "right-and-bottom-past": ((860, 700), (150, 150), STATUS[KIND]),
    "probe-off-to-the-left": ((-500, 60), (700, 200), COVERED),
}


@pytest.mark.parametrize("pos, target, status", PARTLY_OFF.values(), ids=PARTLY_OFF.keys())
def test_window_partly_off_the_screen(bench, pos, target, status):
    ball, point = screen(pos, target), screen(pos, aim_of(KIND, target)[1])
    r = int(RADIUS[KIND]) + 2
    assert on_screen(ball, r) and on_screen(point, r)
    assert outside_main_window(ball, r) and outside_main_window(point, r)

    bench.write_scene(ball_line(target))
    recognised = status == STATUS[KIND]
    # A window that cannot be recognised where it is was recognised before it
    # went there: the pocket table is then the layout's own.
    sim = bench.start_sim(kind=KIND, pos=pos if recognised else HOME)
    velmora = bench.start_velmora()
    if not recognised:
        bench.wait_status(STATUS[KIND])
        bench.xdo("windowmove", bench.x_window(GAME_TITLE), *pos)
    overlay_at(bench, pos)  # the tracking tick has the window's own, negative or far, corner
    bench.wait_status(status)
    if not recognised:
        # Nothing is aimed at until the player chooses the table.
        bench.xdo("mousemove", *ball)
        cursor_stays(bench, ball, 2.5, "a layout not recognised")
        choose_kind(bench, KIND - 1)
    rest_and_expect_aim(bench, pos, target, end=False)
    cursor_stays(bench, point, 1.2, "the aim point kept")
    assert bench.status() == status
    assert velmora.running() and sim.running()


# --- wholly off the screen, and back --------------------------------------------

OFF_SCREEN = {  # beyond every edge, and far out on a monitor left of and above the primary one
    "right": (1300, 100),
    "below": (100, 1030),
    "left": (-820, 100),
    "above": (100, -620),
    "far-up-left": (-30000, -30000),
}


def test_window_wholly_off_the_screen_aims_at_nothing_and_is_found_again(bench):
    bench.write_scene(ball_line(BALL))
    bench.start_sim(kind=KIND, pos=HOME)
    velmora = bench.start_velmora()
    bench.wait_status(STATUS[KIND])
    xid = bench.x_window(GAME_TITLE)
    rest = (200, 300)  # bare desktop once the window has gone
    for name, pos in OFF_SCREEN.items():
        bench.xdo("mousemove", *rest)
        bench.xdo("windowmove", xid, *pos)
        overlay_at(bench, pos)
        bench.wait_status(COVERED)
        # Nothing of the game on the screen: the cursor rests where it is put,
        # and no mark is left over the place the table had.
        cursor_stays(bench, rest, 1.5, f"window off the screen ({name})")
        assert no_marks(bench, (0, 0, SCREEN_W, SCREEN_H)), name

        bench.xdo("windowmove", xid, *HOME)
        bench.wait_status(STATUS[KIND])
        rest_and_expect_aim(bench, HOME, BALL, f", back from {name}")
    assert velmora.running()


# --- resized to a size of no layout -----------------------------------------------

RESIZE_POS = (64, 32)  # its rectangle text holds no "800" or "1024" of its own


def overlay_width(bench, width):
    return wait_for(lambda: (bench.inspect()["overlay"] or {}).get("rect", {}).get("w") == width,
                    f"the overlay to follow the window to width {width}")


def test_window_resized_to_a_size_of_no_layout(bench):
    # The simulator resizes its window whenever the scene's size line changes.
    bench.write_scene(ball_line(BALL))
    bench.start_sim(kind=KIND, pos=RESIZE_POS)
    velmora = bench.start_velmora()
    bench.wait_status(STATUS[KIND])
    ball = screen(RESIZE_POS, BALL)

    # Too small to reach the probe at (400, 30): the screen beyond the window
    # shows no layout, the title bar still shows, so the layout is unknown and
    # nothing is aimed at until the player chooses a table.
    bench.write_scene("size 350 250\n" + ball_line(BALL))
    overlay_width(bench, 350)
    bench.wait_status(UNKNOWN)
    bench.xdo("mousemove", *ball)
    cursor_stays(bench, ball, 2.5, "a layout not recognised")

    # Large enough for the probes again, though the size is no layout's: the
    # probes decide, and the ball is aimed at; then the layout's own size.
    for size in ("size 790 590\n", ""):
        bench.xdo("mousemove", 1270, 1010)
        bench.write_scene(size + ball_line(BALL))
        overlay_width(bench, 790 if size else 800)
        bench.wait_status(STATUS[KIND])
        rest_and_expect_aim(bench, RESIZE_POS, BALL)
    assert velmora.running()


# --- closed in the middle of an aim -------------------------------------------------

# When the simulator is killed: seconds after the cursor is rested on the ball
# (before the aim lands, or while the locator and the capture run), or after
# the aim has landed and the tracking ticks keep the cursor on the aim point.
KILL_MOMENTS = [("rested", 0.05), ("rested", 0.3), ("aimed", 0.1), ("aimed", 0.7), ("aimed", 1.3)]
KEYS = ["F8", "F5", "F4", "F7", "F3"]


def test_game_closed_in_the_middle_of_an_aim(bench):
    bench.write_scene(ball_line(BALL))
    velmora = None
    ball = screen(HOME, BALL)
    point = screen(HOME, aim_of(KIND, BALL)[1])
    for (after, delay), key in zip(KILL_MOMENTS, KEYS):
        bench.xdo("mousemove", 1270, 1010)
        sim = bench.start_sim(kind=KIND, pos=HOME)
        if velmora is None:
            velmora = bench.start_velmora()
        bench.wait_status(STATUS[KIND])
        end_aim(bench, HOME)  # the aim the last game took with it is over

        bench.xdo("mousemove", ball[0] + 3, ball[1] - 2)
        if after == "aimed":
            wait_pointer(bench, point, "the cursor on the aim point")
        time.sleep(delay)
        sim.kill()
        wait_for(lambda: bench.x_window(GAME_TITLE) is None, "the game window gone")

        # On the ball's old place: an aim that still held would pull the cursor
        # onto an aim point, now worked out from a window that is gone.
        via_main_window(bench, ball)
        cursor_stays(bench, ball, 2.6, f"game killed {delay} s after the cursor was {after}")
        bench.wait_status(NOT_RUNNING)
        assert no_marks(bench, (0, 0, SCREEN_W, SCREEN_H)), f"marks left on the screen ({after} {delay})"

        # A fine-tune or reset key does not bring the cursor back either.
        bench.xdo("mousemove", *ON_MAIN)
        bench.xdo("key", key)
        cursor_stays(bench, ON_MAIN, 1.2, f"{key} with the game gone")
        assert no_marks(bench, (0, 0, SCREEN_W, SCREEN_H)), f"marks drawn after {key}"
        assert velmora.running()

    # The game started again: aiming works as before.
    bench.xdo("mousemove", 1270, 1010)
    bench.start_sim(kind=KIND, pos=HOME)
    bench.wait_status(STATUS[KIND])
    end_aim(bench, HOME)
    rest_and_expect_aim(bench, HOME, BALL)
