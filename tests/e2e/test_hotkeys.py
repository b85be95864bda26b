"""F2..F9 as a player uses them: F2 aims in the hotkey mode, F3 draws the bank
lines, F5..F8 fine-tune by single pixels or shift the pocket grid, F9 hides
and shows the main window; a key another program holds is named below the
status line, leaves the others working and is ours once that program ends,
and exit gives every key back."""
import math
import re
import shutil
import subprocess
import time
from pathlib import Path

import pytest

from bench import (IDC_COMMAND2, IDC_LABEL3, IDC_NOTICE, IDC_OPTION1, WINE, Process, control, run_wine, wait_for,
                   wine_path)
from helpers.input_rig import (CYAN, MAGENTA, OFF_TABLE, POCKETS, SIM_POS, YELLOW, aim_point, colour_count, holds,
                               in_overlay, key, marks, move_to, near, on_ball, open_settings, overlay_visible, start,
                               wait_pointer)

AUTOMATIC, RIGHT_BUTTON, HOTKEY = 0, 1, 2
MODE_1, MODE_2 = 0, 1
FUNCTION_KEYS = [f"F{n}" for n in range(2, 10)]

HOLDER_SOURCE = Path(__file__).with_name("helpers") / "hotkey_holder.cpp"


@pytest.fixture(scope="module")
def holder_exe(tmp_path_factory):
    """The other program that wants our keys, built for this session."""
    compiler = shutil.which("x86_64-w64-mingw32-g++-posix")
    assert compiler, "x86_64-w64-mingw32-g++-posix is missing: run ./dev setup"
    out = tmp_path_factory.mktemp("holder") / "hotkey_holder.exe"
    subprocess.run([compiler, "-municode", "-static", "-O2", "-Wall", "-Wextra", "-Werror", "-o", str(out),
                    str(HOLDER_SOURCE)], check=True, stdin=subprocess.DEVNULL, timeout=300)
    return out


def start_holder(bench, holder_exe, *keys):
    """Starts the holder keeping `keys` until the test ends; returns it once it
    has said which keys it got."""
    n = len(bench.processes) + 1
    proc = Process([WINE, str(holder_exe), "--hold", *keys], bench.session.env(),
                   bench.tmp / f"{n:02d}-holder.out", bench.tmp / f"{n:02d}-holder.err")
    bench.processes.append(proc)  # ended by the bench with the test's other programs

    def holding():
        failure = proc.relaunch_if_not_loaded()
        if failure:
            bench.session.loader_failures.append(f"{holder_exe.name}: {failure}")
        return "holding" in holder_output(proc)
    wait_for(holding, "the holder to register its keys")
    return proc


def holder_output(proc):
    return proc.out_path.read_text(errors="replace").replace("\r", "")


def notice(bench):
    """The line below the status line that tells what the system refused us."""
    main = bench.main_window()
    return control(main, IDC_NOTICE)["text"] if main else None


TAKEN = " 已被其他程序占用，关闭该程序后自动恢复"


def try_keys(bench, holder_exe):
    """Registers F2..F9 in a fresh process and lets them go: {key: 'held' | 'refused'}."""
    rc, out, err = run_wine(bench.session, [holder_exe, *FUNCTION_KEYS])
    result = dict(re.findall(r"^(F\d+) (held|refused)\s*$", out, re.M))
    assert sorted(result) == sorted(FUNCTION_KEYS), f"holder said {out!r} {err!r}"
    assert rc == list(result.values()).count("refused")
    return result


# --- F2 -----------------------------------------------------------------------

BALL_A = (150, 150)  # nearest pocket 1, top-left
BALL_B = (300, 200)  # nearest pocket 2, top-middle


def test_f2_does_nothing_in_the_right_button_mode(bench):
    start(bench, [BALL_A], RIGHT_BUTTON)
    move_to(bench, on_ball(BALL_A))
    key(bench, "F2")
    holds(lambda: bench.pointer() == on_ball(BALL_A), 1.5, "the pointer resting on the ball")
    assert not overlay_visible(bench)

    # The same ball is aimed at by the mode's own trigger: only F2 was ignored.
    bench.xdo("click", 3)
    wait_pointer(bench, aim_point(BALL_A), "the right-button aim")


# Each ball is aimed at with F2 in turn; the cursor lands on the ghost-ball
# point of its nearest pocket.
F2_BALLS = [
    (150, 150),  # pocket 1: (170, 165)
    (400, 245),  # as far from pocket 2 as from pocket 5: the lower slot wins, (400, 270)
    (650, 330),  # pocket 6: (631, 313)
    (150, 150),  # again, after another ball: a fresh aim each time
]


def test_f2_puts_the_cursor_on_the_ghost_ball_point_of_the_nearest_pocket(bench):
    start(bench, sorted(set(F2_BALLS)), HOTKEY)
    assert math.dist((400, 245), POCKETS[1]) == math.dist((400, 245), POCKETS[4])  # a true tie
    for ball in F2_BALLS:
        move_to(bench, on_ball(ball))
        key(bench, "F2")
        wait_pointer(bench, aim_point(ball), f"F2 on the ball at {ball}")
    assert overlay_visible(bench)
    # The aim holds: the aim-tracking tick keeps the cursor on the point.
    holds(lambda: bench.pointer() == aim_point(F2_BALLS[-1]), 1.5, "the cursor on the aim point")


# --- F3 -----------------------------------------------------------------------

def bank_segments(t, q):
    """The nine lines between the target T and the previous target Q, in the
    order they are drawn: each ball to the mirror images of the other in the
    four cushion lines, then Q to T."""
    (tx, ty), (qx, qy) = t, q
    y1, y4, x1, x3 = POCKETS[0][1], POCKETS[3][1], POCKETS[0][0], POCKETS[2][0]
    yellow = [(t, (qx, 2 * y1 - qy)), (t, (qx, 2 * y4 - qy)), (t, (2 * x1 - qx, qy)), (t, (2 * x3 - qx, qy)),
              (q, (tx, 2 * y1 - ty)), (q, (tx, 2 * y4 - ty)), (q, (2 * x1 - tx, ty)), (q, (2 * x3 - tx, ty))]
    return [(a, b, YELLOW) for a, b in yellow] + [(q, t, MAGENTA)]


def distance_to_segment(p, a, b):
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return ((px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2) ** 0.5


def line_samples(segments, balls):
    """Screen points along each line where its own colour must show: on the
    overlay, clear of the balls' marks and of every other line."""
    samples = []
    for i, (a, b, colour) in enumerate(segments):
        for t in (0.15, 0.3, 0.45, 0.6, 0.75):
            x, y = round(a[0] + t * (b[0] - a[0])), round(a[1] + t * (b[1] - a[1]))
            p = (SIM_POS[0] + x, SIM_POS[1] + y)
            if not all(in_overlay(p[0] + dx, p[1] + dy) for dx in (-2, 2) for dy in (-2, 2)):
                continue
            if any(((x - bx) ** 2 + (y - by) ** 2) ** 0.5 < 16 for bx, by in balls):
                continue
            if any(distance_to_segment((x, y), c, d) < 4 for j, (c, d, _) in enumerate(segments) if j != i):
                continue
            samples.append((p, colour))
    return samples


def test_f3_draws_the_bank_lines_between_the_last_two_targets(bench):
    start(bench, [BALL_A, BALL_B], HOTKEY)
    baseline = bench.screenshot()
    for ball in (BALL_A, BALL_B):
        move_to(bench, on_ball(ball))
        key(bench, "F2")
        wait_pointer(bench, aim_point(ball), f"F2 on the ball at {ball}")
    wait_for(lambda: (lambda s: marks(s, baseline) > 0 and colour_count(s, CYAN) > 0)(bench.screenshot()),
             "the aim's marks")
    assert colour_count(bench.screenshot(), MAGENTA) == 0  # nothing but the bank lines is magenta

    segments = bank_segments(BALL_B, BALL_A)
    samples = line_samples(segments, [BALL_A, BALL_B])
    assert sum(c == MAGENTA for _, c in samples) >= 4 and sum(c == YELLOW for _, c in samples) >= 12
    key(bench, "F3")
    seen = {}

    def lines_drawn():
        seen["shot"] = shot = bench.screenshot()
        seen["missing"] = [(p, c) for p, c in samples if not near(shot, p, c)]
        return not seen["missing"]
    wait_for(lines_drawn, "the bank lines", timeout=10)
    # The lines stay while the bank-shot mode lasts: each tick draws them again.
    holds(lines_drawn, 1.5, "the bank lines")
    assert bench.pointer() == aim_point(BALL_B)

    # F3 again leaves the bank-shot mode: the aim goes on with its usual marks.
    key(bench, "F3")
    wait_for(lambda: (lambda s: colour_count(s, MAGENTA) == 0 and colour_count(s, CYAN) > 0)(bench.screenshot()),
             "the bank lines gone and the shot line back")
    assert bench.pointer() == aim_point(BALL_B)


# --- F5..F8 -------------------------------------------------------------------

# Key pressed -> the cursor's offset from the aim point after it, in mode 2.
NUDGES = [("F8", (1, 0)), ("F8", (2, 0)), ("F8", (3, 0)), ("F5", (2, 0)), ("F7", (2, 1)), ("F6", (2, 0))]


def test_mode_2_keys_move_the_cursor_by_single_pixels(bench):
    start(bench, [BALL_A], HOTKEY, nudge=MODE_2)
    move_to(bench, on_ball(BALL_A))
    # Without an aim the fine-tune keys do nothing.
    key(bench, "F8")
    holds(lambda: bench.pointer() == on_ball(BALL_A), 1.5, "the pointer resting on the ball")

    key(bench, "F2")
    ax, ay = aim_point(BALL_A)
    wait_pointer(bench, (ax, ay), "the F2 aim")
    for name, (dx, dy) in NUDGES:
        key(bench, name)
        wait_pointer(bench, (ax + dx, ay + dy), f"{name}")
    # The offset stays with the aim: the tracking tick keeps the cursor there.
    holds(lambda: bench.pointer() == (ax + 2, ay), 1.5, "the cursor 2 pixels right of the aim point")


BALL_NEAR_POCKET_1 = (100, 81)  # level with pocket 1: a shift of the pocket moves the aim point


@pytest.mark.parametrize("keys, shift", [(["F6"], -5), (["F7", "F7"], 10)], ids=["F6-up", "F7-twice-down"])
def test_mode_1_keys_shift_the_pocket_grid_by_5_pixels(bench, keys, shift):
    start(bench, [BALL_NEAR_POCKET_1], HOTKEY, nudge=MODE_1)
    move_to(bench, on_ball(BALL_NEAR_POCKET_1))
    key(bench, "F2")
    before = aim_point(BALL_NEAR_POCKET_1)
    wait_pointer(bench, before, "the F2 aim")

    shifted = [(x, y + shift) for x, y in POCKETS]
    after = aim_point(BALL_NEAR_POCKET_1, shifted)
    assert after != before
    for name in keys:
        key(bench, name)
    # The next tracking tick moves the pockets, and the aim point follows.
    wait_pointer(bench, after, "the aim point of the shifted pocket")
    holds(lambda: bench.pointer() == after, 1.5, "the cursor on the new aim point")


# --- F9 -----------------------------------------------------------------------

def main_visible(bench, visible):
    return bench.wait_main(lambda m: m["visible"] == visible, "the main window " + ("shown" if visible else "hidden"))


def test_f9_hides_and_shows_the_main_window_while_the_keys_keep_working(bench):
    start(bench, [BALL_A], HOTKEY, nudge=MODE_2)
    move_to(bench, on_ball(BALL_A))  # over the game: X hands it the keys
    key(bench, "F9")
    main_visible(bench, False)

    # Hidden, the program still aims and fine-tunes.
    key(bench, "F2")
    ax, ay = aim_point(BALL_A)
    wait_pointer(bench, (ax, ay), "the F2 aim with the window hidden")
    key(bench, "F8")
    wait_pointer(bench, (ax + 1, ay), "F8 with the window hidden")

    key(bench, "F9")
    main_visible(bench, True)
    key(bench, "F9")  # and so on, aim or no aim
    main_visible(bench, False)
    key(bench, "F9")
    main_visible(bench, True)


# --- keys another program holds ------------------------------------------------

def test_a_key_held_by_another_program_leaves_the_others_working(bench, holder_exe):
    holder = start_holder(bench, holder_exe, "F2")
    assert "F2 held" in holder_output(holder)
    start(bench, [BALL_A], HOTKEY, nudge=MODE_2)
    # Named from start-up on, and again at every tick while the holder keeps it.
    assert notice(bench) == "F2" + TAKEN

    # F2 goes to its holder; velmora, in the hotkey mode, does not aim.
    move_to(bench, on_ball(BALL_A))
    key(bench, "F2")
    wait_for(lambda: "F2 pressed" in holder_output(holder), "the holder to receive F2")
    holds(lambda: bench.pointer() == on_ball(BALL_A), 1.5, "the pointer resting on the ball")
    assert not overlay_visible(bench)

    key(bench, "F9")
    main_visible(bench, False)
    key(bench, "F9")
    main_visible(bench, True)

    # The fine-tune keys too: aim with the right button instead, chosen in the panel.
    open_settings(bench)
    bench.click_control(IDC_OPTION1[RIGHT_BUTTON])
    bench.wait_main(lambda m: control(m, IDC_OPTION1[RIGHT_BUTTON])["checked"], "右键 selected")
    bench.click_control(IDC_COMMAND2)
    move_to(bench, on_ball(BALL_A))
    bench.xdo("click", 3)
    ax, ay = aim_point(BALL_A)
    wait_pointer(bench, (ax, ay), "the right-button aim")
    for name, offset in [("F8", 1), ("F8", 2), ("F5", 1)]:
        key(bench, name)
        wait_pointer(bench, (ax + offset, ay), name)


def test_a_key_held_at_start_is_ours_once_its_holder_ends(bench, holder_exe):
    holder = start_holder(bench, holder_exe, "F2", "F7")
    assert "F2 held" in holder_output(holder) and "F7 held" in holder_output(holder)
    start(bench, [BALL_A], HOTKEY)
    assert notice(bench) == "F2、F7" + TAKEN

    move_to(bench, on_ball(BALL_A))
    key(bench, "F2")
    wait_for(lambda: "F2 pressed" in holder_output(holder), "the holder to receive F2")
    assert bench.pointer() == on_ball(BALL_A)

    # The holder ends: within one tracking tick (2 s) the keys are ours and
    # nothing is named any more.
    holder.kill()
    wait_for(lambda: notice(bench) == "", "the notice to clear", timeout=6)
    key(bench, "F2")
    wait_pointer(bench, aim_point(BALL_A), "F2 after its holder ended")
    assert try_keys(bench, holder_exe)["F2"] == "refused", "F2 is held by velmora now"


# --- exit ----------------------------------------------------------------------

def test_exit_gives_every_key_back(bench, holder_exe, monkeypatch):
    # The hook reports its own longest call when it is removed at exit.
    timing = bench.tmp / "hook-timing.txt"
    monkeypatch.setenv("VELMORA_HOOK_TIMING", wine_path(timing))
    velmora = start(bench, [BALL_A], RIGHT_BUTTON)

    assert try_keys(bench, holder_exe) == {k: "refused" for k in FUNCTION_KEYS}

    # Mouse traffic through the hook: clicks off the table, and one right-button aim.
    clicks = 40
    move_to(bench, OFF_TABLE)
    bench.xdo("click", "--repeat", clicks, "--delay", 20, 1)
    move_to(bench, on_ball(BALL_A))
    bench.xdo("click", 3)
    wait_pointer(bench, aim_point(BALL_A), "the right-button aim")
    move_to(bench, OFF_TABLE)
    bench.xdo("click", "--repeat", clicks, "--delay", 20, 1)
    # Moves the hook saw: it is not taken for removed at the ticks that
    # follow them, and nothing else was refused.
    for point in ((120, 700), (700, 120), (400, 900)):
        bench.xdo("mousemove", *point)
        time.sleep(0.7)
    time.sleep(2.5)
    assert notice(bench) == ""

    bench.click_control(IDC_LABEL3)
    velmora.wait_exit()
    # The hotspot acts on the press; let Wine see a release on a window it watches.
    bench.click(*OFF_TABLE)
    assert try_keys(bench, holder_exe) == {k: "held" for k in FUNCTION_KEYS}

    report = wait_for(lambda: timing.exists() and timing.read_text(), "the hook's timing report", timeout=5)
    m = re.search(r"mouse hook: calls=(\d+) longest_us=([\d.]+) mean_us=([\d.]+)", report)
    assert m, report
    calls, longest, mean = int(m.group(1)), float(m.group(2)), float(m.group(3))
    # Every press and release reached the hook (moves come on top).
    assert calls >= 2 * (2 * clicks + 1) + 1, report
    print(f"\nmouse hook under Wine: {calls} calls, longest {longest:.1f} us, mean {mean:.1f} us")
