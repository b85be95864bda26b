"""The status line follows the game window: not running, minimised, shown, and
the table kind read from the probe pixels."""
from bench import GAME_TITLE, wait_for

NOT_RUNNING = "状态：游戏未启动"
MINIMISED = "状态：游戏处于最小化"


def test_status_follows_the_game_window(bench):
    bench.start_velmora()
    bench.wait_status(NOT_RUNNING)

    sim = bench.start_sim(kind=3)
    shown = "状态：8,9球原始窗口"  # the simulator's own empty table
    bench.wait_status(shown)

    xid = bench.x_window(GAME_TITLE)
    bench.xdo("windowminimize", xid)
    bench.wait_status(MINIMISED)

    bench.xdo("windowmap", xid)
    bench.wait_status(shown)

    bench.xdo("mousemove", 300, 300)  # over the game: X sends it the keys
    bench.xdo("key", "alt+F4")
    sim.wait_exit()
    bench.wait_status(NOT_RUNNING)


def probe_scene(kind, kind_colour, title_colour="0F5B7C", confirm_colour=None):
    """The game window's probe pixels painted with exact colours (RRGGBB)."""
    lines = [f"kind {kind}",
             f"rect 400 30 1 1 {kind_colour}",   # decides the kind
             f"rect 10 15 1 1 {title_colour}"]   # the title bar: unknown layout or covered window
    if confirm_colour:
        lines.append(f"rect 36 150 1 1 {confirm_colour}")  # confirms the enlarged 8/9-ball table
    return "\n".join(lines) + "\n"


# Each case changes the text, so seeing it proves a new tracking tick read the pixels.
KIND_CASES = [
    (probe_scene(1, "4E391A"), "状态：斯诺克原始窗口"),
    (probe_scene(2, "8D594F"), "状态：斯诺克放大窗口"),
    (probe_scene(3, "945C41"), "状态：8,9球原始窗口"),
    (probe_scene(4, "101316", confirm_colour="9A5A26"), "状态：8,9球放大窗口"),
    (probe_scene(3, "010203"), "状态：未知类型。请设置"),
    (probe_scene(3, "010203", title_colour="FFFFFF"), "状态：游戏窗口被遮住。请设置"),
    (probe_scene(1, "4E391A"), "状态：斯诺克原始窗口"),
]


def test_table_kind_is_read_from_the_probe_pixels(bench):
    bench.start_sim(kind=3)
    bench.start_velmora()
    for scene, expected in KIND_CASES:
        bench.write_scene(scene)
        bench.wait_status(expected)


def test_colours_that_change_nothing_keep_the_last_kind(bench):
    bench.write_scene(probe_scene(2, "8D594F"))
    bench.start_sim()
    bench.start_velmora()
    bench.wait_status("状态：斯诺克放大窗口")
    # Each case also changes the window's width; the overlay follows the width on
    # every tick, so its width shows that a tick has read the new pixels.
    for scene, width in [(probe_scene(1, "925D41"), 800),     # 0x415D92, near the pool colour
                         (probe_scene(2, "945C42"), 1024),    # 0x425C94
                         (probe_scene(1, "16171F"), 800),     # 0x1F1716
                         (probe_scene(2, "101316", confirm_colour="000000"), 1024)]:
        bench.write_scene(scene)
        wait_for(lambda: (bench.inspect()["overlay"] or {}).get("rect", {}).get("w") == width,
                 f"the overlay to follow the window to width {width}")
        assert bench.status() == "状态：斯诺克放大窗口"


def test_the_simulators_empty_tables_are_recognised(bench):
    bench.start_sim()
    bench.start_velmora()
    for kind, expected in [(1, "状态：斯诺克原始窗口"), (2, "状态：斯诺克放大窗口"), (4, "状态：8,9球放大窗口"),
                           (3, "状态：8,9球原始窗口")]:
        bench.write_scene(f"kind {kind}\n")
        bench.wait_status(expected)
