"""The table simulator keeps its promises: every other end-to-end test and the
demo stand on its window, its pixels and its scene file."""
import pytest
from PIL import Image

from bench import GAME_TITLE, wait_for, wine_path

SIZES = {1: (800, 600), 2: (1024, 768), 3: (800, 600), 4: (1024, 768)}
RADII = {1: 10.2, 2: 13.2, 3: 12.6, 4: 16.0}


def crop(shot, rect):
    return shot.crop((rect["x"], rect["y"], rect["x"] + rect["w"], rect["y"] + rect["h"]))


def paint_expected(base, items, kind):
    """What the simulator must show: `base` with the scene's items painted in order."""
    img = base.copy()
    px = img.load()
    w, h = img.size
    for item in items:
        if item[0] == "ball":
            _, x, y, radius, colour = item
            radius = RADII[kind] if radius is None else radius
            for j in range(max(0, int(y - radius) - 1), min(h, int(y + radius) + 2)):
                for i in range(max(0, int(x - radius) - 1), min(w, int(x + radius) + 2)):
                    if (i - x) ** 2 + (j - y) ** 2 <= radius * radius:
                        px[i, j] = colour
        else:
            _, x, y, rw, rh, colour = item
            for j in range(max(0, y), min(h, y + rh)):
                for i in range(max(0, x), min(w, x + rw)):
                    px[i, j] = colour
    return img


def first_difference(a, b):
    if a.size != b.size:
        return f"size {b.size} instead of {a.size}"
    pa, pb = a.load(), b.load()
    for j in range(a.size[1]):
        for i in range(a.size[0]):
            if pa[i, j] != pb[i, j]:
                return f"pixel ({i}, {j}) is {pb[i, j]}, expected {pa[i, j]}"
    return None


def wait_for_picture(bench, rect, expected, what):
    """Polls screenshots of the window until it shows exactly `expected`."""
    last = {}

    def probe():
        last["shot"] = crop(bench.screenshot(), rect)
        return last["shot"].tobytes() == expected.tobytes()
    try:
        wait_for(probe, what)
    except AssertionError:
        raise AssertionError(f"{what}: {first_difference(expected, last['shot'])}")


@pytest.mark.parametrize("kind, pos", [(None, None), (1, (0, 0)), (2, (30, 40)), (4, (-20, 50))])
def test_window_has_the_game_title_its_place_and_size(bench, kind, pos):
    bench.start_sim(kind=kind, pos=pos, scene=False)
    w = bench.sim_window()
    x, y = pos or (100, 100)
    width, height = SIZES[kind or 3]
    assert w["title"] == GAME_TITLE
    assert w["rect"] == {"x": x, "y": y, "w": width, "h": height}
    assert not w["minimised"]
    # The X side carries the same title, so xdotool finds the window as a player's tools would.
    assert bench.x_window(GAME_TITLE)


def test_scene_is_painted_pixel_exact_over_the_empty_table(bench):
    bench.start_sim(kind=3)
    rect = bench.sim_window()["rect"]
    empty = crop(bench.screenshot(), rect)

    items = [
        ("ball", 400.25, 300.75, 12.6, (255, 0, 0)),
        ("ball", 200, 150, None, (255, 255, 255)),       # the kind's radius, white
        ("ball", 200.5, 150.5, 3.0, (0, 0, 255)),        # over the previous one
        ("ball", 799, 599, 10.0, (0, 255, 0)),           # clipped by the corner
        ("ball", 50, 500, 0.0, (255, 255, 0)),           # radius 0: the centre pixel alone
        ("rect", 10, 20, 30, 5, (0x12, 0x34, 0x56)),
        ("rect", -5, -5, 10, 10, (0, 0, 1)),             # clipped by the window
    ]
    bench.write_scene("""# a comment line
ball 400.25 300.75 12.6 FF0000
ball 200 150
ball 200.5 150.5 3 0000FF   # trailing comment
ball 799 599 10 00FF00
ball 50 500 0 FFFF00
rect 10 20 30 5 123456
rect -5 -5 10 10 000001
""")
    wait_for_picture(bench, rect, paint_expected(empty, items, 3), "the scene")

    # Removing the items repaints the empty table.
    bench.write_scene("")
    wait_for_picture(bench, rect, empty, "the empty table again")


def test_kind_line_switches_size_and_ball_radius_in_place(bench):
    bench.start_sim(kind=3, pos=(60, 70))
    bench.write_scene("kind 4\n")
    wait_for(lambda: bench.sim_window()["rect"] == {"x": 60, "y": 70, "w": 1024, "h": 768}, "the kind-4 window size")
    rect = bench.sim_window()["rect"]
    empty4 = crop(bench.screenshot(), rect)

    bench.write_scene("kind 4\nball 500 400\n")
    wait_for_picture(bench, rect, paint_expected(empty4, [("ball", 500, 400, None, (255, 255, 255))], 4),
                     "a ball of radius 16")

    bench.write_scene("ball 500 400\n")  # no kind line: the command line's kind again
    wait_for(lambda: bench.sim_window()["rect"] == {"x": 60, "y": 70, "w": 800, "h": 600}, "the kind-3 window size")


def test_bad_lines_are_reported_and_skipped(bench):
    bench.scene.unlink()  # the simulator may start before its scene exists
    sim = bench.start_sim(kind=1)
    wait_for(lambda: "cannot read scene file" in sim.stderr(), "the missing scene to be reported")
    rect = bench.sim_window()["rect"]
    empty = crop(bench.screenshot(), rect)

    bench.write_scene("""ball 100 100 5 FF0000
triangle 1 2 3
kind 7
ball 200 x
rect 1 2 3 4
ball 300 300 4 GGGGGG
rect 300 400 2 2 00FF00
""")
    expected = paint_expected(empty, [("ball", 100, 100, 5.0, (255, 0, 0)), ("rect", 300, 400, 2, 2, (0, 255, 0))], 1)
    wait_for_picture(bench, rect, expected, "the good lines")
    for line in (2, 3, 4, 5, 6):
        assert f"scene line {line} skipped" in sim.stderr()
    for line in (1, 7):
        assert f"scene line {line} skipped" not in sim.stderr()
    assert bench.sim_window()["rect"]["w"] == 800  # the bad kind changed nothing


# Pocket centres of the 8/9-ball table of the original size bound its cloth.
CLOTH_BOX = (56, 72, 743, 418)  # left, top, right, bottom


def test_texture_changes_the_cloth_and_nothing_else(bench):
    shots = {}
    for texture in (False, True):
        sim = bench.start_sim(kind=3, pos=(0, 0), scene=False, texture=texture)
        rect = bench.sim_window()["rect"]
        assert rect == {"x": 0, "y": 0, "w": 800, "h": 600}
        # Once the rail under the kind probe shows, the window is painted.
        shots[texture] = wait_for(lambda: (lambda s: s if s.getpixel((400, 30)) == (0x94, 0x5C, 0x41) else None)(
            crop(bench.screenshot(), rect)), "the table painted")
        sim.kill()
        wait_for(lambda: bench.sim_window() is None, "the simulator to close")
    plain, woven = shots[False].load(), shots[True].load()
    x0, y0, x1, y1 = CLOTH_BOX
    outside = [(i, j) for j in range(600) for i in range(800)
               if not (x0 < i < x1 and y0 < j < y1) and plain[i, j] != woven[i, j]]
    assert not outside, f"{len(outside)} pixels outside the cloth changed, e.g. {outside[:5]}"
    # The open cloth, clear of pockets and cushions: all but the markings changed.
    open_cloth = [(i, j) for j in range(y0 + 30, y1 - 29) for i in range(x0 + 30, x1 - 29)]
    same = sum(1 for p in open_cloth if plain[p] == woven[p])
    assert same * 50 < len(open_cloth), f"{same} of {len(open_cloth)} open-cloth pixels unchanged"


def test_picture_file_is_painted_in_place_of_the_table(bench, tmp_path):
    picture = Image.new("RGB", (300, 200))
    picture.putdata([((i * 7) % 256, (j * 5) % 256, (i + j) % 256) for j in range(200) for i in range(300)])
    path = tmp_path / "table.bmp"
    picture.save(path, "BMP")  # 24-bit, bottom-up
    bench.write_scene("ball 100 100 10 FF0000\n")
    bench.start_sim(kind=3, picture=path)
    rect = bench.sim_window()["rect"]
    assert (rect["w"], rect["h"]) == (800, 600)  # the kind still sizes the window
    base = Image.new("RGB", (800, 600), (0x20, 0x20, 0x20))  # the game's panels beyond the picture
    base.paste(picture, (0, 0))
    expected = paint_expected(base, [("ball", 100, 100, 10.0, (255, 0, 0))], 3)
    wait_for_picture(bench, rect, expected, "the picture with the scene over it")


@pytest.mark.parametrize("args, contents, message", [
    (["--picture", "{dir}\\absent.bmp"], None, "cannot read picture"),
    (["--picture", "{dir}\\bad.bmp"], b"BM" + bytes(60), "refused"),
    (["--texture", "--picture", "{dir}\\bad.bmp"], b"", "usage"),
    (["--kind", "3", "--texture", "on"], None, "usage"),
], ids=["missing", "not-a-bmp", "both", "texture-takes-no-value"])
def test_a_picture_it_cannot_paint_ends_it_with_a_message(bench, tmp_path, args, contents, message):
    if contents is not None:
        (tmp_path / "bad.bmp").write_bytes(contents)
    sim = bench.start("table-sim.exe", *[a.format(dir=wine_path(tmp_path)) for a in args])
    assert sim.wait_exit() == 2
    assert message in sim.stderr()
    assert bench.sim_window() is None


def test_minimised_and_restored_like_a_game_window(bench):
    bench.start_sim(kind=3, pos=(120, 90))
    xid = bench.x_window(GAME_TITLE)
    bench.xdo("windowminimize", xid)
    w = wait_for(lambda: (lambda s: s if s["minimised"] else None)(bench.sim_window()), "the window to minimise")
    assert w["rect"]["x"] == -32000

    bench.xdo("windowmap", xid)
    w = wait_for(lambda: (lambda s: s if not s["minimised"] else None)(bench.sim_window()), "the window to restore")
    assert w["rect"] == {"x": 120, "y": 90, "w": 800, "h": 600}


def test_closed_like_a_game_window(bench):
    sim = bench.start_sim(kind=3)
    bench.xdo("mousemove", 500, 400)  # over the window: X sends it the keys
    bench.xdo("key", "alt+F4")
    assert sim.wait_exit() == 0
    assert bench.sim_window() is None
