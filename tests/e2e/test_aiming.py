"""Aiming as a player sees it in the automatic mode: the cursor rested on a ball
jumps to the ghost-ball point of the nearest pocket, with the guide marks drawn;
moving it onto another pocket's aim point switches the pocket; moving it off the
ball ends the aim; the two check boxes turn the cursor move and the marks off."""
import pytest

from bench import IDC_CHECK2, IDC_CHECK3
from shots import (RADIUS, aim_of, ball_line, ghost_point, no_marks, outside_main_window, overlay_box, preset,
                   pointer_stays, screen, toward, untick, wait_no_marks, wait_pointer, wait_shot_drawn)

KIND = 3
POS = (256, 0)  # the main window then covers only the bottom middle of the table

# Balls (window-relative integer centres) and the pocket each one should go to.
BALLS = {
    "top-left": ((150, 150), 1),
    "top-right": ((640, 140), 3),      # the corrected top-right pocket
    "bottom-right": ((660, 340), 6),   # the corrected bottom-right pocket
    "bottom-left": ((120, 330), 4),
    "bottom-middle": ((460, 360), 5),
    "tie": ((400, 245), 2),            # as far from pocket 2 as from pocket 5: the lower slot wins
}
OFF_BALL = (300, 110)  # bare cloth inside the table, far from every ball


def test_resting_on_a_ball_aims_at_the_nearest_pocket_and_leaving_it_ends_the_aim(bench):
    for target, slot in BALLS.values():  # the hand-made table agrees with the arithmetic
        assert aim_of(KIND, target)[0] == slot
        assert outside_main_window(screen(POS, target), margin=int(RADIUS[KIND]) + 2)

    bench.write_scene("".join(ball_line(target) for target, _ in BALLS.values()))
    bench.start_sim(kind=KIND, pos=POS)
    bench.start_velmora()
    bench.wait_status("状态：8,9球原始窗口")

    off = screen(POS, OFF_BALL)
    for name, (target, slot) in BALLS.items():
        # Rested a little off the centre: the centre comes from the ball's chords.
        bench.xdo("mousemove", *screen(POS, (target[0] + 3, target[1] - 2)))
        wait_pointer(bench, screen(POS, ghost_point(KIND, target, slot)), f"the cursor on ball {name}'s aim point")
        wait_shot_drawn(bench, POS, KIND, target, slot)

        # Off the ball, on the cloth: the marks go and the cursor stays where it was put.
        bench.xdo("mousemove", *off)
        wait_no_marks(bench, overlay_box(bench))
        pointer_stays(bench, off)


def test_moving_onto_another_pockets_aim_point_switches_the_pocket(bench):
    target = (150, 150)
    bench.write_scene(ball_line(target))
    bench.start_sim(kind=KIND, pos=POS)
    bench.start_velmora()
    bench.wait_status("状态：8,9球原始窗口")

    bench.xdo("mousemove", *screen(POS, target))
    first, point = aim_of(KIND, target)
    wait_pointer(bench, screen(POS, point))

    for other in (2, 4, first):
        aim = screen(POS, ghost_point(KIND, target, other))
        bench.xdo("mousemove", *aim)
        # The shot line now runs from the new pocket; the cursor is kept on its point.
        wait_shot_drawn(bench, POS, KIND, target, other)
        pointer_stays(bench, aim)


@pytest.mark.parametrize("box, cursor_moves, marks_drawn", [
    (IDC_CHECK3, False, True),   # 瞄准 unticked: marks, but the cursor stays where the player left it
    (IDC_CHECK2, True, False),   # 显示辅助线 unticked: the cursor moves, nothing is drawn
], ids=["aim-unticked", "guides-unticked"])
def test_check_boxes_turn_the_cursor_move_and_the_marks_off(bench, box, cursor_moves, marks_drawn):
    target = (640, 140)
    bench.write_scene(ball_line(target))
    bench.start_sim(kind=KIND, pos=POS)
    bench.start_velmora()
    bench.wait_status("状态：8,9球原始窗口")
    untick(bench, box)  # live: no Save needed

    slot, point = aim_of(KIND, target)
    # On the ball, on the side of its aim point: the aim point is then also the
    # one nearest to the cursor, and the shot line stays on its pocket.
    rest = screen(POS, toward(target, point, 9))
    bench.xdo("mousemove", *rest)
    if marks_drawn:
        wait_shot_drawn(bench, POS, KIND, target, slot)
    if cursor_moves:
        wait_pointer(bench, screen(POS, point))
        pointer_stays(bench, screen(POS, point))
    else:
        pointer_stays(bench, rest)
    if not marks_drawn:
        # Never shown, and nothing of ours on the screen over the game.
        assert not bench.inspect()["overlay"]["visible"]
        assert no_marks(bench, overlay_box(bench))


# The scenes of tests/unit/test_table_sim_scene.cpp, MarkedTargets: keep the two
# alike. A target touching other balls (the apex of a rack, the middle of a row,
# the top of a column) under the game's aiming line from the cue ball to the
# pointer, its ghost ball and the cue stick, all drawn as a game draws them.
MARKED_TARGETS = [
    ("ball 400 200 solid 3\nball 421.87 187.38 solid 4\nball 421.87 212.63 striped 10\n"
     "ball 443.73 174.75 solid 6\nball 443.73 200 striped 12\nball 443.73 225.25 solid 2\n"
     "ball 250 260 cue\nline 250 260 397 202 FFFFFF 1.5\nghost 376.6 209.36\ncue 234.59 266.17 36.44 345.43\n",
     (400, 200), (397, 202)),
    ("ball 300 120 solid 5\nball 325.25 120 striped 9\nball 274.75 120 solid 1\n"
     "ball 200 300 cue\nline 200 300 302 117 FFFFFF 1.5\nghost 287.76 142.03\ncue 191.94 314.51 88.3 501.1\n",
     (300, 120), (302, 117)),
    ("ball 600 150 solid 7\nball 600 175.25 striped 14\nball 600 200.5 solid 2\n"
     "ball 500 60 cue\nline 500 60 603 149 FFFFFF 1.5\nghost 581.27 133.14\ncue 487.66 48.89 440.54 6.48\n",
     (600, 150), (603, 149)),
]


@pytest.mark.parametrize("scene, target, pointer", MARKED_TARGETS, ids=["rack", "row", "column"])
def test_touching_balls_under_the_games_marks_aim_as_the_ball_alone(bench, scene, target, pointer):
    """Rested on the target, the cursor goes to the target's own ghost-ball
    point, as on the ball alone: neither the balls it touches nor the game's
    marks over it shift or hide it."""
    slot, point = aim_of(KIND, target)
    assert outside_main_window(screen(POS, point), margin=2)
    bench.write_scene(scene)
    bench.start_sim(kind=KIND, pos=POS)
    bench.start_velmora()
    bench.wait_status("状态：8,9球原始窗口")
    bench.xdo("mousemove", *screen(POS, pointer))
    wait_pointer(bench, screen(POS, point), f"the cursor on the aim point of the ball at {target}")
    wait_shot_drawn(bench, POS, KIND, target, slot)


@pytest.mark.parametrize("trigger", [1, 2], ids=["right-button", "hotkey"])
def test_touching_balls_under_the_games_marks_in_the_other_trigger_modes(bench, trigger):
    """The rack's apex under the game's marks, aimed by a right-button release
    or by F2: the same ghost-ball point."""
    scene, target, pointer = MARKED_TARGETS[0]
    slot, point = aim_of(KIND, target)
    preset(bench, trigger=trigger)
    bench.write_scene(scene)
    bench.start_sim(kind=KIND, pos=POS)
    bench.start_velmora()
    bench.wait_status("状态：8,9球原始窗口")
    bench.xdo("mousemove", *screen(POS, pointer))
    if trigger == 1:
        bench.xdo("click", 3)
    else:
        bench.xdo("key", "F2")
    wait_pointer(bench, screen(POS, point), f"the cursor on the aim point of the ball at {target}")
    wait_shot_drawn(bench, POS, KIND, target, slot)
