"""Learning from game-like play, end to end: the 8/9-ball table under an
unevenly lit cloth the program has never seen, balls drawn as a game draws
them, several of which never move, the program's own main window over part of
the table, and play as it goes: between ticks the cue ball and one object ball
roll elsewhere, sometimes with the player's cue and aiming line on screen. Once
the learned picture is in use, an aim in the automatic mode on each still ball
and on each ball that moved puts the cursor on its ghost-ball point, and
nothing of the main window was learned as table."""
import re
import time

from bench import FIGURES, IDC_LEARNSTATUS, control, wait_for
from shots import MAIN_RECT, RADIUS, Play, aim_of, grab, outside_main_window, screen, wait_pointer

KIND = 3
POS = (256, 0)  # the main window covers the bottom middle of the table
STATUS = "状态：8,9球原始窗口"
LEARNED = re.compile(r"^球台图片：已学习（(\d+) 次）$")
SEED = 23  # a lit cloth no test learns elsewhere
PARK = (1270, 1000)  # bare root window: no aim starts while the program learns

# Balls that never move (window-relative centres, looks of a real set), kept
# clear of the pockets, of each other and of the main window.
STILL = [((170, 150), "solid 2"), ((330, 130), "striped 11"), ((520, 170), "eight"),
         ((640, 300), "solid 6"), ((230, 300), "striped 14")]
# Where the cue ball and one object ball stop in each moment of play: every
# place shows a ball in at most two moments of nine.
PLACES = [(110 + 70 * i, 110 + 60 * j) for j in range(4) for i in range(9)]
MOVING = ["cue", "solid 3", "striped 13", "solid 5"]
OFF_BALL = (450, 240)  # bare cloth, clear of every ball
MARK = "rect 600 4 6 4 123456\n"


def clear_of_still(p):
    return all(abs(p[0] - s[0]) > 2 * RADIUS[KIND] + 4 or abs(p[1] - s[1]) > 2 * RADIUS[KIND] + 4
               for s, _ in STILL)


PLACES = [p for p in PLACES if clear_of_still(p) and outside_main_window(screen(POS, p), int(RADIUS[KIND]) + 2)]


def ball(rel, look):
    return f"ball {rel[0]} {rel[1]} {look}\n"


def moment(k):
    """The scene of moment k: the still balls, the cue ball and one object ball
    somewhere, and in every third moment the player's cue and aiming line."""
    cue_at = PLACES[(2 * k) % len(PLACES)]
    obj_at = PLACES[(2 * k + 7) % len(PLACES)]
    lines = [ball(p, look) for p, look in STILL]
    lines.append(ball(cue_at, "cue"))
    lines.append(ball(obj_at, MOVING[1 + k % 3]))
    if k % 3 == 0:
        lines.append(f"line {cue_at[0]} {cue_at[1]} {obj_at[0]} {obj_at[1]} FFFFFF 1\n")
        lines.append(f"cue {cue_at[0] - 16} {cue_at[1] + 4} {cue_at[0] - 220} {cue_at[1] + 60}\n")
    return "lit %d\n" % SEED + "".join(lines)


def learn_line(main):
    return control(main, IDC_LEARNSTATUS)["text"]


def test_game_like_play_is_learned_still_and_moved_balls_are_aimed_at(bench):
    for p, _ in STILL:
        assert outside_main_window(screen(POS, p), margin=int(RADIUS[KIND]) + 2)

    bench.write_scene(moment(0))
    bench.start_sim(kind=KIND, pos=POS, lit=SEED)
    bench.xdo("mousemove", *PARK)
    bench.start_velmora()
    bench.wait_status(STATUS)

    started = time.monotonic()
    with Play(bench, moment):
        main = bench.wait_main(lambda m: LEARNED.match(learn_line(m)), "the table to be learned", timeout=180)
    took = time.monotonic() - started
    captures = int(LEARNED.match(learn_line(main)).group(1))

    # The table at rest: the still balls, and two balls that moved, now elsewhere.
    # A mark in the title bar, away from the probes, tells when it is drawn.
    moved = [((600, 230), "cue"), ((140, 230), "solid 3")]
    scene = "lit %d\n" % SEED + "".join(ball(p, look) for p, look in STILL + moved) + MARK
    bench.write_scene(scene)
    wait_for(lambda: grab(bench).getpixel(screen(POS, (602, 6))) == (0x12, 0x34, 0x56), "the final scene drawn")

    aimed = []
    for p, look in STILL + moved:
        _, point = aim_of(KIND, p)
        bench.xdo("mousemove", *screen(POS, (p[0] + 3, p[1] - 2)))
        wait_pointer(bench, screen(POS, point), f"the cursor on the aim point of the {look} ball at {p}")
        aimed.append(p)
        bench.xdo("mousemove", *screen(POS, OFF_BALL))  # off the ball: the aim ends
    bench.xdo("mousemove", *PARK)

    # The main window did lie over the table all along, and learning never paused.
    x, y, w, h = MAIN_RECT
    assert y < POS[1] + 464 and x + w > POS[0] and x < POS[0] + 800
    main = bench.main_window()
    assert LEARNED.match(learn_line(main)), learn_line(main)

    figure = (f"learning game-like play under Wine: learned after {captures} counted captures, {took:.1f} s of play; "
              f"{len(STILL)} still and {len(moved)} moved balls aimed at their ghost-ball points (automatic mode)")
    FIGURES.append(figure)
    print("\n" + figure)
