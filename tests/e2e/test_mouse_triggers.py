"""The mouse side of the trigger modes, through the real low-level hook: a
right-button release aims in the right-button mode only, a left-button release
anywhere ends the aim and clears the overlay."""
import pytest

from bench import IDC_COMMAND2, IDC_OPTION1, IDC_PICTURE2, control, wait_for
from helpers.input_rig import (MAGENTA, MAIN_RECT, OFF_TABLE, aim_point, colour_count, holds, key, marks, move_to,
                               on_ball, open_settings, overlay_visible, start, wait_pointer)

RIGHT_BUTTON, HOTKEY = 1, 2

BALL_A = (150, 150)  # nearest pocket 1
BALL_B = (300, 200)  # nearest pocket 2
BALL_C = (650, 330)  # nearest pocket 6


def test_right_button_release_aims_only_in_the_right_button_mode(bench):
    start(bench, [BALL_A], HOTKEY)
    move_to(bench, on_ball(BALL_A))
    bench.xdo("click", 3)
    holds(lambda: bench.pointer() == on_ball(BALL_A), 1.5, "the pointer resting on the ball")
    assert not overlay_visible(bench)

    # 右键 chosen in the panel acts at once, unsaved.
    open_settings(bench)
    bench.click_control(IDC_OPTION1[RIGHT_BUTTON])
    bench.wait_main(lambda m: control(m, IDC_OPTION1[RIGHT_BUTTON])["checked"], "右键 selected")
    bench.click_control(IDC_COMMAND2)
    bench.wait_main(lambda m: control(m, IDC_PICTURE2)["rel"]["x"] == 0, "the main panel back")

    move_to(bench, on_ball(BALL_A))
    bench.xdo("mousedown", 3)
    try:
        # A press is not a release: no aim yet.
        holds(lambda: bench.pointer() == on_ball(BALL_A), 1.5, "the pointer resting on the ball, button held")
    finally:
        bench.xdo("mouseup", 3)
    wait_pointer(bench, aim_point(BALL_A), "the right-button release")
    assert overlay_visible(bench)
    assert bench.reg_values() == {"mzfs": ("REG_SZ", str(HOTKEY))}


def bank_lines_shown(bench):
    return colour_count(bench.screenshot(), MAGENTA) > 0


# Where the shot's left-button release happens: on the game below the table, or
# on the program's own main panel (its background, clear of the controls).
RELEASE_POINTS = {"on-the-game": OFF_TABLE, "on-the-main-panel": (MAIN_RECT[0] + 250, MAIN_RECT[1] + 150)}


@pytest.mark.parametrize("release_at", RELEASE_POINTS.values(), ids=RELEASE_POINTS.keys())
def test_left_button_release_ends_the_aim_and_clears_the_overlay(bench, release_at):
    start(bench, [BALL_A, BALL_B, BALL_C], RIGHT_BUTTON)
    baseline = bench.screenshot()  # the game as it looks with no marks over it

    move_to(bench, on_ball(BALL_A))
    bench.xdo("click", 3)
    wait_pointer(bench, aim_point(BALL_A), "the aim at A")
    # Off the ball the tracking tick ends the aim; then B can be aimed at.
    move_to(bench, on_ball(BALL_B))
    wait_for(lambda: marks(bench.screenshot(), baseline) == 0, "the aim at A to end")
    bench.xdo("click", 3)
    wait_pointer(bench, aim_point(BALL_B), "the aim at B")

    # The bank-shot mode keeps the aim wherever the cursor goes, so only the
    # left button can end it now.
    key(bench, "F3")
    wait_for(lambda: bank_lines_shown(bench), "the bank lines")
    move_to(bench, on_ball(BALL_C))
    bench.xdo("click", 3)  # the aim is still active: a right-button release does nothing
    holds(lambda: bench.pointer() == on_ball(BALL_C) and bank_lines_shown(bench), 1.5,
          "the pointer on C and the bank lines")

    move_to(bench, release_at)
    holds(lambda: bank_lines_shown(bench), 1.5, "the bank lines, away from the balls")
    bench.xdo("click", 1)
    wait_for(lambda: marks(bench.screenshot(), baseline) == 0, "every mark gone")
    holds(lambda: marks(bench.screenshot(), baseline) == 0, 1.5, "an empty overlay")

    # Ended: the next right-button release starts a new aim.
    move_to(bench, on_ball(BALL_C))
    bench.xdo("click", 3)
    wait_pointer(bench, aim_point(BALL_C), "the aim at C")
