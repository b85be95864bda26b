"""The overlay: where it lies, that the game shows through it and clicks pass
through it, and that its marks never reach the ball locator's capture."""
import re

import pytest

from bench import GAME_TITLE, IDC_LABEL2, IDC_LABEL3, control, wait_for, wine_path
from shots import (BALL, CYAN, KEY, MAGENTA, MARKS, RADIUS, RED, STATUS, aim_of, ball_line, count, grab, holds,
                   overlay_box, preset, screen, wait_pointer)

KIND = 3


def overlay(bench):
    return bench.inspect()["overlay"]


def overlay_at(bench, x, y, w, h):
    want = {"x": x, "y": y, "w": w, "h": h}
    return wait_for(lambda: (lambda o: o if o["rect"] == want else None)(overlay(bench)),
                    f"the overlay at {want} (it is at {overlay(bench)['rect']})")


def test_overlay_covers_the_top_of_the_game_window_and_follows_it(bench):
    target = (150, 150)
    bench.write_scene(ball_line(target))
    bench.start_sim(kind=KIND, pos=(100, 50))
    bench.start_velmora()
    bench.wait_status(STATUS[KIND])

    # Down to two pixels below the bottom-middle pocket (418); no ball measured yet.
    assert not overlay_at(bench, 100, 50, 800, 418 + 2)["visible"]

    bench.xdo("mousemove", *screen((100, 50), target))
    wait_pointer(bench, screen((100, 50), aim_of(KIND, target)[1]))
    # Shown by the aim, and now reaching a ball's radius further: 418 + 12.6 + 2.
    assert overlay_at(bench, 100, 50, 800, 433)["visible"]

    # Out of the table, so that nothing is aimed at while the window moves.
    bench.xdo("mousemove", 1270, 1010)
    bench.xdo("windowmove", bench.x_window(GAME_TITLE), 300, 120)
    overlay_at(bench, 300, 120, 800, 433)

    # Each layout has its own bottom-middle pocket; the width is the window's.
    for kind, width, height in [(4, 1024, 545), (1, 800, 453)]:  # 530 + 12.6 + 2, 438 + 12.6 + 2
        bench.write_scene(f"kind {kind}\n")
        bench.wait_status(STATUS[kind])
        overlay_at(bench, 300, 120, width, height)


def test_the_game_shows_through_the_overlay_wherever_nothing_is_drawn(bench):
    pos = (256, 0)
    target = (300, 200)
    bench.write_scene(ball_line(target))
    bench.start_sim(kind=KIND, pos=pos)
    bench.start_velmora()
    bench.wait_status(STATUS[KIND])
    assert not overlay(bench)["visible"]
    before = grab(bench)  # the screen with nothing of ours over the game

    bench.xdo("mousemove", *screen(pos, target))
    wait_pointer(bench, screen(pos, aim_of(KIND, target)[1]))
    box = overlay_box(bench)
    after = wait_for(lambda: (lambda s: s if count(s, box, (RED,)) and count(s, box, (CYAN,)) else None)(grab(bench)),
                     "the marks of the aim")

    # Every pixel under the overlay is the game's own, or one of the marks.
    x0, y0, w, h = box
    b, a = before.load(), after.load()
    foreign = [(x, y, a[x, y]) for y in range(y0, y0 + h) for x in range(x0, x0 + w)
               if a[x, y] != b[x, y] and a[x, y] not in MARKS]
    assert not foreign, f"{len(foreign)} pixels are neither the game's nor a mark's, e.g. {foreign[:5]}"
    assert count(after, box, (KEY,)) == 0  # the key colour itself never shows
    # And the marks are few: the overlay is not painted all over.
    assert count(after, box, MARKS) < w * h // 50


def test_a_click_on_a_mark_goes_through_to_the_window_beneath(bench):
    """The window beneath is the aimer's own main window: its minimise hotspot
    shows where a click went, which the simulator's table cannot."""
    # The ball sits just above the main window's minimise hotspot, so that the
    # aim circle of the top-middle pocket, two radii below the ball, lies over
    # the hotspot. With 瞄准 unticked the cursor stays where the player puts it.
    pos, target = (362, 0), (400, 372)
    preset(bench, aim=False)
    bench.write_scene(ball_line(target))
    bench.start_sim(kind=KIND, pos=pos)
    bench.start_velmora()
    bench.wait_status(STATUS[KIND])
    hotspot = control(bench.main_window(), IDC_LABEL2)["rect"]
    ball = screen(pos, target)
    assert ball[1] + RADIUS[KIND] < hotspot["y"] - 2  # the whole ball is over the game, not the main window

    bench.xdo("mousemove", *ball)
    wait_for(lambda: overlay(bench)["visible"], "the overlay to show the aim")

    def red_under_pointer():
        """Puts the pointer on a red pixel over the hotspot that is still red
        after the next aim-tracking tick has redrawn the marks."""
        shot = grab(bench)
        px = shot.load()
        x0, y0 = hotspot["x"] + 2, hotspot["y"] + 2
        reds = [(x, y) for y in range(y0, y0 + hotspot["h"] - 4) for x in range(x0, x0 + hotspot["w"] - 4)
                if px[x, y] == RED and (x - ball[0]) ** 2 + (y - ball[1]) ** 2 < (2.8 * RADIUS[KIND]) ** 2]
        if not reds:
            return None
        spot = reds[len(reds) // 2]
        bench.xdo("mousemove", *spot)
        holds(lambda: bench.pointer() == spot, "the pointer on the mark", 0.6)  # a tick or more
        return spot if grab(bench).getpixel(spot) == RED else None

    spot = wait_for(red_under_pointer, "a red mark over the minimise hotspot under the pointer")
    assert not bench.main_window()["minimised"]
    bench.xdo("click", 1)
    bench.wait_main(lambda m: m["minimised"], f"the click on the mark at {spot} to minimise the main window")


def test_marks_of_the_last_aim_do_not_disturb_the_next_locate(bench):
    """All marks of an aim stay on the screen in the bank-shot mode (F3); F2
    then aims afresh at the ball, moved meanwhile, under the marks."""
    pos = (256, 0)
    # On the row of the old target, a bank line runs straight to the left edge
    # of the window (to the mirror image of the window's corner in the top
    # cushion, y = 2 * 81 - 0): a capture that saw it would find no left edge.
    first, moved = (300, 162), (305, 162)
    preset(bench, trigger=2)  # 快捷键(F2)
    bench.write_scene(ball_line(first))
    bench.start_sim(kind=KIND, pos=pos)
    bench.start_velmora()
    bench.wait_status(STATUS[KIND])

    bench.xdo("mousemove", *screen(pos, (first[0] + 2, first[1])))
    bench.xdo("key", "F2")
    wait_pointer(bench, screen(pos, aim_of(KIND, first)[1]), "the cursor on the first aim point")

    bench.write_scene(ball_line(moved))
    # The simulator has repainted once the crescent the ball moved into shows it.
    crescent = (screen(pos, (first[0] + 13, first[1] - 3)), (5, 7))
    wait_for(lambda: count(grab(bench), (*crescent[0], *crescent[1]), (tuple(bytes.fromhex(BALL)),)) > 0,
             "the ball moved on the screen")

    bench.xdo("key", "F3")
    box = overlay_box(bench)
    wait_for(lambda: count(grab(bench), box, (MAGENTA,)) > 0, "the bank-shot lines")

    bench.xdo("mousemove", *screen(pos, (moved[0] + 2, moved[1])))
    bench.xdo("key", "F2")
    new_point = aim_of(KIND, moved)[1]
    assert new_point != aim_of(KIND, first)[1]
    wait_pointer(bench, screen(pos, new_point), "the cursor on the moved ball's aim point")


def capture_counts(timing):
    """How the program answered the captures that met its marks, from the line
    it writes at exit with VELMORA_HOOK_TIMING: (kept beneath, read again)."""
    report = wait_for(lambda: timing.exists() and timing.read_text(), "the timing report", timeout=5)
    m = re.search(r"overlay captures meeting marks: kept=(\d+) read_again=(\d+)", report)
    assert m, report
    return int(m.group(1)), int(m.group(2))


@pytest.mark.parametrize("change", ["nothing", "a ball moved under a bank line"])
def test_an_aim_under_the_last_aims_marks_lands_exactly(bench, monkeypatch, change):
    """The marks of an aim and its bank-shot lines (F3) stay on the screen and
    F2 aims again under them. With the game unchanged the capture is answered
    from what was kept beneath the marks, without taking them off the screen;
    with a ball moved under a bank line it is read again once they are off.
    Either way the cursor lands exactly on the ghost-ball point."""
    pos = (256, 0)
    # As above: a bank line runs along the old target's row to the left edge.
    first = (300, 162)
    other, moved = (200, 300), (200, 162)  # then under that bank line, its centre row on it
    timing = bench.tmp / "timing.txt"
    monkeypatch.setenv("VELMORA_HOOK_TIMING", wine_path(timing))
    preset(bench, trigger=2)  # 快捷键(F2)
    bench.write_scene(ball_line(first) + ball_line(other))
    bench.start_sim(kind=KIND, pos=pos)
    velmora = bench.start_velmora()
    bench.wait_status(STATUS[KIND])

    def aim_at(ball, what):
        bench.xdo("mousemove", *screen(pos, (ball[0] + 2, ball[1])))
        bench.xdo("key", "F2")
        wait_pointer(bench, screen(pos, aim_of(KIND, ball)[1]), what)

    def bank_lines():
        bench.xdo("key", "F3")
        box = overlay_box(bench)
        wait_for(lambda: count(grab(bench), box, (MAGENTA,)) > 0, "the bank-shot lines")

    aim_at(first, "the cursor on the first aim point")
    bank_lines()
    if change == "nothing":
        aim_at(first, "the cursor on the aim point under the marks")
    else:
        bench.write_scene(ball_line(first) + ball_line(moved))
        above = screen(pos, (moved[0], moved[1] - 4))  # clear of the bank line
        wait_for(lambda: grab(bench).getpixel(above) == tuple(bytes.fromhex(BALL)), "the ball moved on the screen")
        aim_at(moved, "the cursor on the aim point of the ball moved under the bank line")

    bench.click_control(IDC_LABEL3)
    velmora.wait_exit()
    kept, again = capture_counts(timing)
    print(f"\ncaptures that met the marks: {kept} kept beneath, {again} read again")
    # Wine's copies show the overlay: found out at start with one sentinel
    # pixel, and the captures guarded.
    found = re.search(r"overlay (.+?): probe paints=(\d+) guard sentinels=(\d+) guard waits=(\d+)", timing.read_text())
    assert found and found.group(1) == "shown in screen copies" and found.group(2) == "1", timing.read_text()
    # The learner's reads of the window may meet the marks too: at least the
    # aim's capture is answered the way it must be.
    if change == "nothing":
        assert kept >= 1
    else:
        assert again >= 1
