"""The shots found on the whole table, as a player sees them on the 8/9-ball
table of the original size: the second page of whole-table choices on the
settings panel, a kick out of a snooker (the cursor on its first cushion
point), a kick asked for always with the way clear, a combination, the three easiest pots shown with the cursor on the cue
ball, and a scratch warning. Every expected point is worked out here from the
table's geometry (mirror images about the rails, the ghost-ball rule), not by
the program, and sampled on screenshots."""
import math

from bench import IDC_COMMAND1, IDC_FRAME1, control, wait_for
from test_table_guides import (BOTTOM, CUE, LEFT, R, RED_BALL, RIGHT, TOP, YELLOW_BALL, exact_ghost, px, start,
                               wait_colours, along)
from helpers.input_rig import POCKETS, in_overlay, open_settings

CHARTREUSE = (192, 255, 0)  # the best kick
AMBER = (255, 192, 64)      # the table's easiest pots
SKY = (128, 192, 255)       # a combination
ROSE = (255, 0, 128)        # a scratch risk

OLD_BOXES = (1118, 1119, 1120, 1121, 1122)
NEW_BOXES = {1124: ("解球", "Kicks"), 1125: ("组合球", "Combos"), 1126: ("全台建议", "BestShots"),
             1127: ("洗袋提示", "ScratchWarn"), 1129: ("总是解球", "KicksAlways")}
IDC_MORE = 1128


def rest_on(bench, point):
    bench.xdo("mousemove", *px(point))


def wait_pointer_near(bench, point, what, reach=1):
    """The scan measures each ball to about a pixel: the cursor within one of the point."""
    want = px(point)
    seen = {}

    def probe():
        seen["at"] = bench.pointer()
        return max(abs(seen["at"][0] - want[0]), abs(seen["at"][1] - want[1])) <= reach
    try:
        wait_for(probe, f"{what}: the pointer near {want}", timeout=15)
    except AssertionError as e:
        raise AssertionError(f"{e}; the pointer is on {seen.get('at')}") from None


# --- the second page of choices -------------------------------------------------------

def test_the_second_page_shows_the_shot_choices_and_saves_them(bench):
    bench.start_velmora()
    open_settings(bench)
    main = bench.main_window()
    for i in OLD_BOXES:
        assert control(main, i)["visible"], i
    for i, (text, _) in NEW_BOXES.items():
        assert not control(main, i)["visible"] and control(main, i)["text"] == text, i
    assert control(main, IDC_MORE)["text"] == "更多…"
    bench.screenshot(bench.tmp / "page-1.png")

    bench.click_control(IDC_MORE)
    main = bench.wait_main(lambda m: control(m, 1124)["visible"], "the second page")
    assert control(main, IDC_MORE)["text"] == "返回"
    assert not any(control(main, i)["visible"] for i in OLD_BOXES)
    bench.screenshot(bench.tmp / "page-2.png")
    # Inside the window, clear of every other control that shows.
    panel = control(main, IDC_FRAME1)["rect"]

    def box(c):
        r = c["rect"]
        return r["x"] - panel["x"], r["y"] - panel["y"], r["w"], r["h"]
    shown = [c for c in main["controls"] if c["parent_id"] == IDC_FRAME1 and c["visible"]
             and not (c["class"] == "Button" and int(c["style"], 16) & 0xF == 0x7)]
    for c in [control(main, i) for i in (*NEW_BOXES, IDC_MORE)]:
        x, y, w, h = box(c)
        assert 0 <= x and x + w <= 400 and 0 <= y and y + h <= 249, c["id"]
        for o in shown:
            if o["id"] == c["id"]:
                continue
            ox, oy, ow, oh = box(o)
            assert x + w <= ox or ox + ow <= x or y + h <= oy or oy + oh <= y, f"{c['id']} covers {o['id']}"

    # Ticked live, saved as "1" beside the others; back to the first page, the old boxes work as before.
    bench.click_control(1124)
    bench.click_control(1127)
    main = bench.wait_main(lambda m: control(m, 1124)["checked"] and control(m, 1127)["checked"], "two ticked")
    bench.click_control(IDC_MORE)
    bench.wait_main(lambda m: control(m, 1118)["visible"], "the first page again")
    bench.click_control(1118)
    bench.wait_main(lambda m: control(m, 1118)["checked"], "母球线 ticked")
    bench.click_control(IDC_COMMAND1)
    wait_for(lambda: bench.reg_values().get("Kicks") == ("REG_SZ", "1"), "解球 saved")
    values = bench.reg_values()
    assert values.get("ScratchWarn") == ("REG_SZ", "1") and values.get("CueLine") == ("REG_SZ", "1")
    assert "Combos" not in values and "BestShots" not in values  # never ticked: not written
    assert "KicksAlways" not in values


# --- a kick out of a snooker --------------------------------------------------------

def test_a_blocked_cue_ball_gets_the_kick_off_the_top_cushion(bench):
    target, cue = (600, 250), (150, 150)
    pocket = POCKETS[5]  # the nearest, bottom-right
    ghost = exact_ghost(target, pocket)
    blocker = (round((cue[0] + ghost[0]) / 2), round((cue[1] + ghost[1]) / 2))
    balls = [(cue[0], cue[1], CUE), (blocker[0], blocker[1], YELLOW_BALL), (target[0], target[1], RED_BALL)]
    baseline = start(bench, balls, Kicks=True)

    # The ghost point mirrored in the top rail; the straight line from the cue
    # ball to that image meets the rail where the cue must point. Off the top
    # the unfolded line is 473 px long, off the bottom 598: the top's window is the wider.
    image = (ghost[0], 2 * TOP - ghost[1])
    t = (cue[1] - TOP) / (cue[1] - image[1])
    cushion = (cue[0] + t * (image[0] - cue[0]), TOP)
    assert LEFT < cushion[0] < RIGHT and math.dist(cushion, POCKETS[1]) > 3 * R
    rest_on(bench, target)
    wait_pointer_near(bench, cushion, "the best kick's first cushion point")

    samples = [(px(along(cue, cushion, s)), CHARTREUSE) for s in (0.3, 0.6)]
    samples += [(px(along(cushion, ghost, s)), CHARTREUSE) for s in (0.3, 0.6, 0.9)]
    samples += [(px((cushion[0], cushion[1] + R)), CHARTREUSE)]  # its ring
    assert all(in_overlay(*p) for p, _ in samples)
    wait_colours(bench, samples, "the kick's path", baseline)
    bench.screenshot(bench.tmp / "kick.png")


def test_kicks_asked_for_always_take_the_kick_with_the_way_clear(bench):
    # The table above without the ball in the way: the straight pot is clear,
    # and 总是解球 still puts the cursor on the top cushion's kick point.
    target, cue = (600, 250), (150, 150)
    ghost = exact_ghost(target, POCKETS[5])
    balls = [(cue[0], cue[1], CUE), (target[0], target[1], RED_BALL)]
    baseline = start(bench, balls, KicksAlways=True)
    image = (ghost[0], 2 * TOP - ghost[1])
    t = (cue[1] - TOP) / (cue[1] - image[1])
    cushion = (cue[0] + t * (image[0] - cue[0]), TOP)
    rest_on(bench, target)
    wait_pointer_near(bench, cushion, "the kick's first cushion point, the way clear")
    samples = [(px(along(cue, cushion, s)), CHARTREUSE) for s in (0.3, 0.6)]
    samples += [(px(along(cushion, ghost, s)), CHARTREUSE) for s in (0.3, 0.6)]
    wait_colours(bench, samples, "the kick's path", baseline)


# --- a combination --------------------------------------------------------------------

def test_with_no_pot_on_the_combination_is_drawn_and_aimed(bench):
    # A ball on the target's line to every pocket but the top-right one, 120 or
    # 150 px out; B 100 px out towards the top-right pocket.
    target, cue = (400, 250), (250, 250)
    balls = [(cue[0], cue[1], CUE)]
    b = None
    for k, p in enumerate(POCKETS):
        d = math.dist(target, p)
        out = 100 if k == 2 else 120 if k in (1, 4) else 150
        c = (round(target[0] + out * (p[0] - target[0]) / d), round(target[1] + out * (p[1] - target[1]) / d))
        balls.append((c[0], c[1], YELLOW_BALL))
        if k == 2:
            b = c
    balls.append((target[0], target[1], RED_BALL))
    baseline = start(bench, balls, Combos=True)

    gb = exact_ghost(b, POCKETS[2])
    d = math.dist(target, gb)
    gt = (target[0] - 2 * R * (gb[0] - target[0]) / d, target[1] - 2 * R * (gb[1] - target[1]) / d)
    rest_on(bench, target)
    wait_pointer_near(bench, gt, "the target's ghost-ball point for the combination")
    samples = [(px(along(target, gb, s)), SKY) for s in (0.4, 0.7)]
    samples += [(px(along(b, POCKETS[2], s)), SKY) for s in (0.3, 0.6)]
    wait_colours(bench, samples, "the combination's lines", baseline)


# --- the table's easiest pots -----------------------------------------------------------

def score(cue, ball, pocket, facing):
    """The difficulty the README gives: d_c / (2R cos θ α), α = atan(3R cos φ / d_o)."""
    ghost = exact_ghost(ball, pocket)
    d_o = math.dist(ball, pocket)
    u = ((pocket[0] - ball[0]) / d_o, (pocket[1] - ball[1]) / d_o)
    d_c = math.dist(cue, ghost)
    cos_cut = ((ghost[0] - cue[0]) * u[0] + (ghost[1] - cue[1]) * u[1]) / d_c
    cos_face = -(u[0] * facing[0] + u[1] * facing[1])
    return d_c / (2 * R * cos_cut * math.atan(3 * R * cos_face / d_o))


def test_resting_on_the_cue_ball_numbers_the_three_easiest_pots(bench):
    cue = (400, 250)
    a, b = (400, 150), (400, 330)  # straight into the top and bottom middle pockets
    # Straight from the cue ball's line into the top-left corner, 200 px on.
    d = math.dist(cue, POCKETS[0])
    e = (round(cue[0] + 200 * (POCKETS[0][0] - cue[0]) / d), round(cue[1] + 200 * (POCKETS[0][1] - cue[1]) / d))
    h = math.sqrt(0.5)
    scores = {"a": score(cue, a, POCKETS[1], (0, 1)), "b": score(cue, b, POCKETS[4], (0, -1)),
              "e": score(cue, e, POCKETS[0], (h, h))}
    order = sorted(scores, key=scores.get)
    assert order == ["b", "a", "e"], scores
    balls = [(a[0], a[1], YELLOW_BALL), (b[0], b[1], YELLOW_BALL), (e[0], e[1], RED_BALL), (cue[0], cue[1], CUE)]
    baseline = start(bench, balls, BestShots=True)

    rest_on(bench, cue)
    at = {"a": a, "b": b, "e": e}
    samples = []
    for rank, name in enumerate(order, start=1):
        ball = at[name]
        samples += [(px((ball[0] - R - 3 * r, ball[1])), AMBER) for r in range(1, rank + 1)]
    samples += [(px(along(b, POCKETS[4], 0.5)), AMBER), (px(along(e, POCKETS[0], 0.5)), AMBER)]
    wait_colours(bench, samples, "the three pots numbered by rings", baseline)
    shot = bench.screenshot(bench.tmp / "best-shots.png")
    # The first has one ring only, the second two.
    assert not any(shot.getpixel(px((b[0] - R - 3 * r, b[1]))) == AMBER for r in (2, 3))
    assert shot.getpixel(px((a[0] - R - 9, a[1]))) != AMBER
    assert bench.pointer() == px(cue), "the cursor stays on the cue ball"


# --- a scratch warning -------------------------------------------------------------------

def test_a_straight_follow_into_the_pocket_is_marked_as_a_scratch(bench):
    # Straight up into the top middle pocket: the rolling cue ball follows on to
    # the rail at (400, TOP), 24 px from the pocket's centre, within 3R.
    target, cue = (400, 160), (400, 300)
    balls = [(cue[0], cue[1], CUE), (target[0], target[1], RED_BALL)]
    baseline = start(bench, balls, ScratchWarn=True)
    assert math.dist((400, TOP), POCKETS[1]) < 3 * R
    rest_on(bench, target)
    pocket = POCKETS[1]
    samples = [(px((pocket[0] - 2 * R, pocket[1])), ROSE), (px((pocket[0] + 2 * R, pocket[1])), ROSE)]
    wait_colours(bench, samples, "the scratch ring on the top middle pocket", baseline)
