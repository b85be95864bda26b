"""Each table kind brings its own pockets and ball size, and the kind chosen by
hand in the combo box takes over when the layout is not recognised.
(test_status_line.py covers the status texts of the probe colours.)"""
import pytest

from shots import (RADIUS, STATUS, aim_of, ball_line, choose_kind, ghost_point, outside_main_window,
                   pointer_stays, pocket, screen, wait_pointer)

POS = (256, 0)  # the main window then covers only the bottom middle of every table
OFF_BALL = (150, 250)  # bare cloth inside every table, far from the balls below


def balls_near(kind, slots, inward):
    """Ball centres a short way into the table from the given pockets."""
    out = []
    for slot in slots:
        px, py = pocket(kind, slot)
        dx = inward[0] if px < 400 else -inward[0]
        dy = inward[1] if py < 200 else -inward[1]
        out.append((px + dx, py + dy))
    return out


@pytest.mark.parametrize("kind", [1, 2, 4, 3])
def test_each_kind_aims_with_its_own_pockets_and_ball_size(bench, kind):
    # The corrected right-hand pockets (3 and 6) and one on the left.
    targets = balls_near(kind, (3, 6, 4), (90, 60))
    for target, slot in zip(targets, (3, 6, 4)):
        assert aim_of(kind, target)[0] == slot
        assert outside_main_window(screen(POS, target), margin=int(RADIUS[kind]) + 2)

    bench.write_scene("".join(ball_line(t) for t in targets))
    bench.start_sim(kind=kind, pos=POS)  # the kind's built-in table
    bench.start_velmora()
    bench.wait_status(STATUS[kind])

    off = screen(POS, OFF_BALL)
    for target, slot in zip(targets, (3, 6, 4)):
        bench.xdo("mousemove", *screen(POS, (target[0] - 2, target[1] + 3)))
        wait_pointer(bench, screen(POS, ghost_point(kind, target, slot)), f"the cursor on the aim point of {target}")
        bench.xdo("mousemove", *off)
        pointer_stays(bench, off, 0.8)  # the aim ends here; the next ball starts afresh


# A probe colour no layout has at (400, 30); over the title bar, a colour that is not the title bar's.
UNKNOWN = "rect 400 30 1 1 010203\n"
COVERED = UNKNOWN + "rect 0 0 40 24 FFFFFF\n"


@pytest.mark.parametrize("scene, status", [
    (UNKNOWN, "状态：未知类型。请设置"),
    (COVERED, "状态：游戏窗口被遮住。请设置"),
], ids=["unknown-layout", "covered"])
def test_kind_chosen_in_the_combo_box_is_aimed_with(bench, scene, status):
    kind, target = 3, (653, 141)
    bench.start_sim(kind=kind, pos=POS)
    bench.start_velmora()
    bench.wait_status(STATUS[kind])  # recognised once: the pocket table is written

    # The table is still the 8,9-ball one, but its probe pixels are not.
    bench.write_scene(scene + ball_line(target))
    bench.wait_status(status)

    # No kind chosen yet: resting on the ball aims at nothing.
    rest = screen(POS, target)
    bench.xdo("mousemove", *rest)
    pointer_stays(bench, rest, 2.5)
    assert not bench.inspect()["overlay"]["visible"]

    choose_kind(bench, 2)  # "8，9球小"
    # The player comes back to the ball from the settings panel.
    bench.xdo("mousemove", *rest)
    wait_pointer(bench, screen(POS, aim_of(kind, target)[1]), "the cursor on the aim point")
    assert bench.status() == status  # the layout itself is still not recognised
