"""The game on a scaled display: the simulator stretches its window, table and
scene by 1.25 or 1.5 with smoothing, as the system stretches a game made before
DPI awareness. The program recognises layout and scale from the window's size,
says both on its status line, aims on the ghost-ball points in screen pixels,
lays the overlay over the stretched table, learns the stretched cloth into a
file of its own, takes a player's picture of the stretched size, and tells the
player once how to switch the scaling off for the game."""
import io
import math
import struct
import time

import pytest

from bench import IDC_LEARNSTATUS, IDOK, centre, control, dialog_button, dialog_text, wait_for
from shots import (POCKETS, RADIUS, RED, STATUS, Play, around, ball_line, count, grab, outside_main_window,
                   pointer_stays)
from test_learning import LEARNED, PARK, learn_line, moment
from test_pictures import start_beside

POS = (40, 0)  # a 1200 x 900 window (800 x 600 at 150 %) still fits the 1280 x 1024 screen
ADVICE_TITLE = "Velmora：显示缩放"
STILL = [(150, 150), (640, 140)]  # window-relative in the game's own pixels


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def shown(v, s):
    """Where the screen shows the game's position v at scale s (window-relative)."""
    return (v + 0.5) * s - 0.5


def pockets_at(kind, s):
    return [(round(shown(x, s)), round(shown(y, s))) for x, y in POCKETS[kind]]


def aim_points(kind, s, target):
    """Every screen point the aim may put the cursor on for a ball the game drew
    at `target`: the ghost-ball point towards the nearest pocket, for each whole
    centre within one pixel of where the screen shows the ball's centre. The
    pockets, the radius and the centre are those of the scale."""
    radius = f32(f32(RADIUS[kind]) * s)
    pockets = pockets_at(kind, s)
    cx, cy = shown(target[0], s), shown(target[1], s)
    out = set()
    for tx in range(math.ceil(cx - 1), math.floor(cx + 1) + 1):
        for ty in range(math.ceil(cy - 1), math.floor(cy + 1) + 1):
            distances = [math.hypot(tx - px, ty - py) for px, py in pockets]
            px, py = pockets[distances.index(min(distances))]
            d = math.hypot(tx - px, ty - py)
            out.add((POS[0] + round(tx + 2 * radius * (tx - px) / d), POS[1] + round(ty + 2 * radius * (ty - py) / d)))
    return out


def status_at(kind, s):
    return f"{STATUS[kind]}（{round(s * 100)}%）"


def on_screen(target, s):
    return POS[0] + round(shown(target[0], s)), POS[1] + round(shown(target[1], s))


def aims_at(bench, kind, s, target):
    expected = aim_points(kind, s, target)
    x, y = on_screen(target, s)
    bench.xdo("mousemove", x + 3, y - 2)
    wait_for(lambda: bench.pointer() in expected,
             f"the cursor on the aim point of the ball at {target} ({sorted(expected)}, it is at {bench.pointer()})")


def start_scaled(bench, kind, s, advised=True, **sim):
    if advised:
        bench.reg_set("dpiTip", "1")  # told at an earlier start
    for ball in STILL:
        assert outside_main_window(on_screen(ball, s), margin=int(RADIUS[kind] * s) + 2)
    bench.write_scene("".join(ball_line(b) for b in STILL))
    bench.start_sim(kind=kind, pos=POS, scale=s, **sim)
    bench.xdo("mousemove", *PARK)


@pytest.mark.parametrize("kind, s", [(3, 1.25), (1, 1.5), (1, 1.25), (3, 1.5)],
                         ids=["pool-125", "snooker-150", "snooker-125", "pool-150"])
def test_a_stretched_game_is_recognised_aimed_at_and_overlaid(bench, kind, s):
    start_scaled(bench, kind, s)
    bench.start_velmora()
    bench.wait_status(status_at(kind, s))

    width = round(800 * s)
    bottom = pockets_at(kind, s)[4][1]  # pocket 5
    for target in STILL:
        aims_at(bench, kind, s, target)
        # The marks are drawn over the stretched table: red around the ball.
        ball = on_screen(target, s)
        wait_for(lambda: count(grab(bench), around(ball, int(3 * RADIUS[kind] * s)), (RED,)) > 0,
                 f"the red marks around the ball at {ball}")
        bench.xdo("mousemove", *PARK)

    # The overlay lies over the stretched window, down to two pixels below a
    # mark of the scaled radius around the bottom-middle pocket.
    radius = f32(f32(RADIUS[kind]) * s)
    expected = {"x": POS[0], "y": POS[1], "w": width, "h": round(bottom + radius + 2)}
    wait_for(lambda: {k: bench.inspect()["overlay"]["rect"][k] for k in "xywh"} == expected,
             f"the overlay at {expected} (it is at {bench.inspect()['overlay']['rect']})")
    assert not bench.dialogs(ADVICE_TITLE)


def test_the_stretched_cloth_is_learned_into_a_file_of_its_own(bench):
    kind, s = 3, 1.25
    start_scaled(bench, kind, s, texture=True)
    bench.start_velmora()
    bench.wait_status(status_at(kind, s))

    # The built-in picture does not match this cloth: resting on a ball finds nothing.
    x, y = on_screen(STILL[0], s)
    bench.xdo("mousemove", x + 3, y - 2)
    pointer_stays(bench, (x + 3, y - 2), seconds=2.5)
    bench.xdo("mousemove", *PARK)

    # The balls of play move under the main window too: what it covers stays the
    # same from moment to moment and is learned as it shows.
    with Play(bench, moment):
        bench.wait_main(lambda m: LEARNED.match(learn_line(m)), "the stretched table to be learned", timeout=150)
    saved = bench.learned_files()
    assert list(saved) == ["learned-table3-125.bin"], "the model of 100 % is neither written nor mixed in"
    assert saved["learned-table3-125.bin"].stat().st_size == 24 + 5 * 1000 * 580

    bench.write_scene("".join(ball_line(b) for b in STILL))
    wait_for(lambda: grab(bench).getpixel(on_screen(STILL[1], s)) == (250, 250, 240), "the still balls drawn")
    for target in STILL:
        aims_at(bench, kind, s, target)
        bench.xdo("mousemove", *PARK)


def test_a_picture_of_the_stretched_table_is_taken_at_its_scale(bench):
    kind, s = 3, 1.25
    bench.reg_set("dpiTip", "1")
    bench.write_scene("")
    bench.start_sim(kind=kind, pos=POS, scale=s, texture=True)
    wait_for(lambda: grab(bench).getpixel((POS[0] + 500, POS[1] + 38)) == (148, 92, 65), "the stretched table drawn")
    empty = grab(bench).crop((POS[0], POS[1], POS[0] + 1000, POS[1] + 580))
    shot = io.BytesIO()
    empty.save(shot, "BMP")
    start_beside(bench, shot.getvalue())

    bench.wait_status(status_at(kind, s))
    assert not bench.dialogs("Velmora"), "a picture of the stretched size is not refused"
    bench.wait_main(lambda m: control(m, IDC_LEARNSTATUS)["text"] == "球台图片：玩家提供（table3.bmp）",
                    "the player's picture in use")
    bench.write_scene("".join(ball_line(b) for b in STILL))
    for target in STILL:
        aims_at(bench, kind, s, target)
        bench.xdo("mousemove", *PARK)


def test_the_advice_on_switching_the_scaling_off_comes_once(bench):
    kind, s = 1, 1.25
    start_scaled(bench, kind, s, advised=False)
    velmora = bench.start_velmora()
    box = wait_for(lambda: bench.dialogs(ADVICE_TITLE), "the advice")[0]
    text = dialog_text(box)
    for step in ("125%", "属性", "兼容性", "更改高 DPI 设置", "替代高 DPI 缩放行为", "应用程序", "只显示一次"):
        assert step in text, f"{step!r} not in {text!r}"
    assert bench.reg_values().get("dpiTip", (None, None))[1] == "1"
    assert bench.status() == status_at(kind, s)
    bench.click(*centre(dialog_button(box, IDOK)["rect"]))
    wait_for(lambda: not bench.dialogs(ADVICE_TITLE), "the advice closed")
    aims_at(bench, kind, s, STILL[0])
    bench.xdo("mousemove", *PARK)

    # The next start: the store remembers it.
    velmora.kill()
    wait_for(lambda: bench.main_window() is None, "the program to end")
    bench.start_velmora()
    bench.wait_status(status_at(kind, s))
    time.sleep(4.5)  # two more tracking ticks
    assert not bench.dialogs(ADVICE_TITLE)
