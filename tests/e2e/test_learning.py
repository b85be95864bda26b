"""Learning the empty table from the live game, end to end: the simulator shows
the 8/9-ball table with a cloth the built-in picture does not match, so an aim
finds no ball; balls moving between tracking ticks let the program learn the
real cloth, after which the same aim puts the cursor on the ghost-ball point;
a restart uses the saved picture at once, and "忘记学习" goes back to the
built-in one. A save made slow (its flush to the disk held 2 s by strace's
fault injection) holds neither the mouse hook nor the message loop."""
import re
import time

from bench import FIGURES, IDC_FORGETLEARNED, IDC_LABEL3, IDC_LEARNSTATUS, control, slow_save, wait_for, wine_path
from shots import (BALL, RADIUS, Play, aim_of, ball_line, grab, open_settings, outside_main_window, pointer_stays,
                   preset, screen, wait_pointer)

KIND = 3
POS = (256, 0)  # the main window then covers only the bottom middle of the table
STATUS = "状态：8,9球原始窗口"
LEARNED = re.compile(r"^球台图片：已学习（(\d+) 次）$")
LEARNING = "球台图片：内置（学习中 "
BUILT_IN = "球台图片：内置"
FILE = "learned-table3.bin"
FILE_BYTES = 24 + 5 * 800 * 464  # the saved record of a 800 x 464 picture

# The balls that stand still while the player aims (window-relative centres).
STILL = [(150, 150), (640, 140), (460, 300)]
PARK = (1270, 1000)  # bare root window: no aim starts while the program learns
OFF_BALL = (300, 110)  # bare cloth, clear of every still ball

# Moments of play: four balls a moment, each on its own place of a 9 x 4 grid
# in the upper part of the table, so no pixel is covered in more than one
# moment of nine and every tick sees balls somewhere else.
GRID = [(100 + 75 * i, 120 + 70 * j) for j in range(4) for i in range(9)]
MOMENTS = [[GRID[(k + 9 * b) % len(GRID)] for b in range(4)] for k in range(9)]


def moment(k):
    """The scene of the k-th moment of play."""
    return "".join(ball_line(b) for b in MOMENTS[k % len(MOMENTS)])


def learn_line(main):
    return control(main, IDC_LEARNSTATUS)["text"]


def show_still(bench):
    """Puts the still balls on the table and waits until the screen shows them."""
    bench.write_scene("".join(ball_line(b) for b in STILL))
    colour = tuple(int(BALL[i:i + 2], 16) for i in (0, 2, 4))
    wait_for(lambda: all(grab(bench).getpixel(screen(POS, b)) == colour for b in STILL), "the still balls drawn")


def rest_on(bench, target):
    """Rests the cursor on the ball, a little off its centre."""
    bench.xdo("mousemove", *screen(POS, (target[0] + 3, target[1] - 2)))


def aims_at(bench, target):
    slot, point = aim_of(KIND, target)
    rest_on(bench, target)
    wait_pointer(bench, screen(POS, point), f"the cursor on the aim point of the ball at {target}")
    bench.xdo("mousemove", *screen(POS, OFF_BALL))  # off the ball: the aim ends


def finds_nothing(bench, target):
    rest_on(bench, target)
    pointer_stays(bench, screen(POS, (target[0] + 3, target[1] - 2)), seconds=2.5)
    bench.xdo("mousemove", *PARK)


def test_learns_the_cloth_from_play_uses_it_after_a_restart_and_forgets_it(bench):
    for ball in STILL + GRID:
        assert outside_main_window(screen(POS, ball), margin=int(RADIUS[KIND]) + 2)

    bench.write_scene("".join(ball_line(b) for b in STILL))
    bench.start_sim(kind=KIND, pos=POS, texture=True)
    bench.xdo("mousemove", *PARK)
    velmora = bench.start_velmora()
    bench.wait_status(STATUS)
    show_still(bench)

    # The built-in picture does not match this cloth: resting on a ball finds nothing.
    finds_nothing(bench, STILL[0])
    line = learn_line(bench.main_window())
    assert line.startswith(LEARNING), line

    started = time.monotonic()
    with Play(bench, moment):
        main = bench.wait_main(lambda m: LEARNED.match(learn_line(m)), "the table to be learned", timeout=120)
    took = time.monotonic() - started
    captures = int(LEARNED.match(learn_line(main)).group(1))
    # A settled picture is saved at once, where the next start looks for it.
    saved = bench.learned_files()
    assert list(saved) == [FILE]
    assert saved[FILE].stat().st_size == FILE_BYTES

    show_still(bench)
    for ball in STILL:
        aims_at(bench, ball)
    bench.xdo("mousemove", *PARK)

    # A new start, the game unchanged and still: no moment to learn from, yet
    # the saved picture is in use from the first tick.
    velmora.kill()
    wait_for(lambda: bench.main_window() is None, "the program to end")
    bench.start_velmora()
    bench.wait_status(STATUS)
    main = bench.wait_main(lambda m: LEARNED.match(learn_line(m)), "the learned picture at start-up")
    restarted = int(LEARNED.match(learn_line(main)).group(1))
    assert captures <= restarted <= captures + 1, (captures, restarted)  # at most the first tick's capture
    aims_at(bench, STILL[1])

    # "忘记学习": the file goes and the built-in picture is back.
    open_settings(bench)
    bench.click_control(IDC_FORGETLEARNED)
    bench.wait_main(lambda m: learn_line(m).startswith(BUILT_IN), "the built-in picture again")
    assert bench.learned_files() == {}
    finds_nothing(bench, STILL[1])

    figure = (f"learning under Wine: settled after {captures} counted captures, "
              f"{took:.1f} s of play (tracking tick 2 s)")
    FIGURES.append(figure)
    print("\n" + figure)


# Balls that stay while the others move, low on the table, clear of every
# moment's balls and of the main window.
STEADY = [(130, 370), (670, 370)]
RIGHT_BUTTON = 1


def test_a_slow_save_holds_neither_the_hook_nor_the_message_loop(bench, tmp_path):
    for ball in STEADY:
        assert outside_main_window(screen(POS, ball), margin=int(RADIUS[KIND]) + 2)
        assert all((ball[0] - g[0]) ** 2 + (ball[1] - g[1]) ** 2 > (2 * RADIUS[KIND] + 4) ** 2 for g in GRID)
    timing = tmp_path / "timing.txt"
    preset(bench, trigger=RIGHT_BUTTON)
    steady = "".join(ball_line(b) for b in STEADY)
    bench.write_scene(steady)
    bench.start_sim(kind=KIND, pos=POS, texture=True)
    bench.xdo("mousemove", *PARK)
    velmora = bench.start_velmora(wrapper=slow_save(2.0), env={"VELMORA_HOOK_TIMING": wine_path(timing)})
    bench.wait_status(STATUS)
    part = bench.session.user_folder() / (FILE + ".part")

    # Whenever a save is being written (its part file there, the flush held),
    # the right button's release over a steady ball aims and the shot's click
    # ends the aim: the hook and the loop are free.
    during, saves_seen, held_for = 0, 0, 0.0
    started = time.monotonic()
    with Play(bench, lambda k: steady + moment(k)):
        while time.monotonic() - started < 150 and during < 2:
            if not part.exists():
                time.sleep(0.02)
                continue
            saves_seen += 1
            seen_at = time.monotonic()
            while part.exists():
                for ball in STEADY:
                    _, point = aim_of(KIND, ball)
                    bench.click(*screen(POS, (ball[0] + 3, ball[1] - 2)), button=3)
                    wait_pointer(bench, screen(POS, point), f"the right button's aim at the ball at {ball}")
                    landed_during = part.exists()
                    bench.click(*screen(POS, OFF_BALL))  # the shot, on the game: the aim ends
                    during += 1 if landed_during else 0
            held_for = max(held_for, time.monotonic() - seen_at)
    assert during >= 2, f"{during} aims landed while a save was being written ({saves_seen} saves seen)"
    assert held_for >= 1.0, f"the slow save was seen for {held_for:.2f} s only: the flush was not held"
    wait_for(lambda: not part.exists() and FILE in bench.learned_files(), "the save to land")
    assert bench.learned_files()[FILE].stat().st_size == FILE_BYTES

    # The loop's longest dispatch is far from the save's 2 s.
    bench.click_control(IDC_LABEL3)
    velmora.wait_exit()
    bench.click(*PARK)  # the hotspot acts on the press: let Wine see a release
    report = wait_for(lambda: timing.exists() and "any message" in timing.read_text() and timing.read_text(),
                      "the timing report")
    longest = re.search(r"message loop, any message: dispatched=(\d+) longest_us=([\d.]+) "
                        r"longest_message=(\S+) longest_wparam=(\d+)", report)
    assert longest, report
    assert float(longest.group(2)) < 1_000_000, report
    hook = re.search(r"mouse hook: calls=(\d+)", report)
    assert hook and int(hook.group(1)) > 0, report
    FIGURES.append(f"learned-table save held 2 s (strace): {during} aims landed while it was written "
                   f"(part file seen for {held_for:.1f} s at most); longest dispatch of any message "
                   f"{float(longest.group(2)) / 1000:.1f} ms ({longest.group(3)}, wParam {longest.group(4)}), "
                   f"{longest.group(1)} dispatched")
