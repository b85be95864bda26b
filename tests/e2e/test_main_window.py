"""The main window: its layout, the two panels, the hotspots and dragging."""
from bench import (IDC_CHECK2, IDC_CHECK3, IDC_COMBO1, IDC_COMMAND2, IDC_FRAME1, IDC_LABEL2, IDC_LABEL3,
                   IDC_LABELSETTINGS, IDC_OPTION1, IDC_OPTION2, IDC_PICTURE2, control, wait_for)

SCREEN_W, SCREEN_H = 1280, 1024


def panel_x(main, control_id):
    return control(main, control_id)["rel"]["x"]


def checked(main, control_id):
    return control(main, control_id)["checked"]


def test_shown_centred_with_the_main_panel_and_initial_settings(bench):
    bench.start_velmora()
    main = bench.main_window()
    assert (main["title"], main["rect"]) == ("KTR", {"x": (SCREEN_W - 400) // 2, "y": (SCREEN_H - 250) // 2,
                                                     "w": 400, "h": 250})
    assert control(main, IDC_PICTURE2)["rel"] == {"x": 0, "y": 0, "w": 400, "h": 250}
    assert panel_x(main, IDC_FRAME1) >= 400 or panel_x(main, IDC_FRAME1) <= -405  # outside the window
    assert [checked(main, i) for i in IDC_OPTION1] == [True, False, False]
    assert [checked(main, i) for i in IDC_OPTION2] == [True, False]
    assert checked(main, IDC_CHECK2) and checked(main, IDC_CHECK3)
    combo = control(main, IDC_COMBO1)
    assert (combo["text"], combo["selection"]) == ("斯诺克小", -1)
    assert combo["items"] == ["斯诺克小", "斯诺克大", "8，9球小", "8，9球大"]


def open_settings(bench):
    bench.click_control(IDC_LABELSETTINGS)
    return bench.wait_main(lambda m: panel_x(m, IDC_FRAME1) == 0 and panel_x(m, IDC_PICTURE2) == -500,
                           "the settings panel")


def test_panels_switch_and_close_keeps_changes_without_saving(bench):
    bench.start_velmora()
    open_settings(bench)
    bench.click_control(IDC_OPTION1[1])
    bench.wait_main(lambda m: checked(m, IDC_OPTION1[1]), "右键 selected")
    bench.click_control(IDC_COMMAND2)
    main = bench.wait_main(lambda m: panel_x(m, IDC_PICTURE2) == 0 and panel_x(m, IDC_FRAME1) == -500,
                           "the main panel back")
    assert [checked(main, i) for i in IDC_OPTION1] == [False, True, False]  # still in force
    assert bench.reg_values() == {}  # only Save writes

    main = open_settings(bench)  # and back again, the choice still there
    assert checked(main, IDC_OPTION1[1])


def test_minimise_hotspot(bench):
    velmora = bench.start_velmora()
    bench.click_control(IDC_LABEL2)
    bench.wait_main(lambda m: m["minimised"], "the main window minimised")
    assert velmora.running()


def test_exit_hotspot_ends_the_program_without_saving(bench):
    velmora = bench.start_velmora()
    open_settings(bench)
    bench.click_control(IDC_OPTION1[2])
    bench.wait_main(lambda m: checked(m, IDC_OPTION1[2]), "快捷键(F2) selected")
    bench.click_control(IDC_COMMAND2)
    bench.wait_main(lambda m: panel_x(m, IDC_PICTURE2) == 0, "the main panel back")
    bench.click_control(IDC_LABEL3)
    velmora.wait_exit()
    assert bench.main_window() is None
    assert bench.reg_values() == {}


def window_xy(bench):
    rect = bench.main_window()["rect"]
    return rect["x"], rect["y"]


def settled_xy(bench):
    """The window's position once two readings in a row agree."""
    first = window_xy(bench)
    return first if window_xy(bench) == first else None


def drag_window(bench, grab, shift):
    """Drags with the left button from `grab` and returns how far the window moved
    while the pointer moved by `shift` once the drag had begun.

    The drag begins on the first mouse move with the button held, and the system
    measures from where the pointer is then; Wine may fold several xdotool moves
    into that first one. So the pointer first creeps until the window has moved,
    then makes one measured move."""
    start = window_xy(bench)
    bench.xdo("mousemove", *grab)
    bench.xdo("mousedown", 1)
    try:
        pointer = grab
        for _ in range(20):
            pointer = (pointer[0] + 3, pointer[1] + 2)
            bench.xdo("mousemove", *pointer)
            if window_xy(bench) != start:
                break
        else:
            raise AssertionError("the window did not follow the pointer")
        began = wait_for(lambda: settled_xy(bench), "the window to settle")
        bench.xdo("mousemove", pointer[0] + shift[0], pointer[1] + shift[1])
        wanted = (began[0] + shift[0], began[1] + shift[1])
        wait_for(lambda: window_xy(bench) == wanted, f"the window to reach {wanted}")
    finally:
        bench.xdo("mouseup", 1)
    return wanted


def test_dragging_moves_the_window_with_the_left_button_only(bench):
    bench.start_velmora()
    x0, y0 = window_xy(bench)
    grab = (x0 + 250, y0 + 150)  # the main panel's own background, clear of the controls

    bench.drag(grab, (grab[0] + 60, grab[1] + 40), button=3)
    assert window_xy(bench) == (x0, y0)

    moved = drag_window(bench, grab, (-150, -100))
    bench.xdo("mousemove", moved[0] + 250, moved[1] + 150)  # released: the window stays
    assert window_xy(bench) == moved

    # In the settings panel a click on a check box works the check box, not the window.
    main = open_settings(bench)
    box = control(main, IDC_CHECK3)["rect"]
    start = (box["x"] + 4, box["y"] + box["h"] // 2)
    bench.drag(start, (box["x"] + box["w"] - 4, start[1] + 2), button=1)  # released on the box
    bench.wait_main(lambda m: not checked(m, IDC_CHECK3), "瞄准 unticked")
    assert window_xy(bench) == moved

    # The settings panel's own background drags, like the main panel's.
    frame = control(main, IDC_FRAME1)["rect"]
    drag_window(bench, (frame["x"] + 380, frame["y"] + 30), (100, 20))
    assert checked(bench.main_window(), IDC_CHECK2)


# Every caption of the settings panel, the two red hint lines and the hotspots' tips,
# as the program shows them.
CAPTIONS = [
    (1101, "瞄准方式"), (1102, "自动"), (1103, "右键"), (1104, "快捷键(F2)"),
    (1105, "其他设置"), (1106, "显示辅助线"), (1107, "瞄准"), (1108, "隐藏瞄准器（按‘F9’隐藏/显示）"),
    (1109, "微调方式1"), (1110, "微调方式2"), (1111, "用 F5-F8 替代方向键微调，F3反弹。"),
    (1112, "保存"), (1113, "关闭"), (1115, "显示窗口被遮住时 请手动选择类型"), (1117, "忘记学习"),
    (1118, "母球线"), (1119, "走位线"), (1120, "可进袋"), (1121, "两库线"), (1122, "选易袋"),
    (1123, "诊断报告"),
    (1124, "解球"), (1125, "组合球"), (1126, "全台建议"), (1127, "洗袋提示"), (1128, "更多…"), (1129, "总是解球"),
]
RED_LABELS = (1108, 1111)
TIPS = {IDC_LABEL2: "最小化", IDC_LABEL3: "退出瞄准器", IDC_LABELSETTINGS: "打开设置",
        # the whole-table check boxes say what they do
        1118: "画出母球到瞄准点的路线",
        1119: "画出母球撞球后的走向：定杆沿切线（白），跟杆约偏30°（蓝）",
        1120: "不能进的袋用橙色标出：有球挡路、切角超过80°或母球到不了",
        1121: "按F3时画一库和两库的反弹路线（从库边内一个球半径处反弹）",
        1122: "瞄准时选能进且切角最小的袋，而不是最近的袋",
        # and so do the five on the column's second page
        1124: "母球被挡住时找一库、两库、三库的解球路线：最好的一条用黄绿色，库边落点画圈，光标放在第一个库边落点",
        1125: "目标球不能直接进袋时，找目标球撞另一颗球入袋的组合球，光标放在目标球的瞄准点",
        1126: "光标停在母球上时，标出全台最容易进的三个球（1、2、3圈），光标不动",
        1127: "母球撞球后的切线或跟杆线先进袋口时，用玫红色圈出该袋",
        1129: "母球没被挡住时也找一库、两库、三库的解球路线，光标放在第一个库边落点",
        # the diagnostics report's button says what it saves
        1123: "保存诊断信息：把程序此刻看到的游戏画面和状态存进一个文件夹，可发给开发者"}
TABLE_BOXES = (1118, 1119, 1120, 1121, 1122)


def test_captions_red_hints_and_tooltips(bench):
    bench.start_velmora()
    main = open_settings(bench)
    for control_id, text in CAPTIONS:
        assert control(main, control_id)["text"] == text, control_id
    frames = [c["text"] for c in main["controls"] if c["class"] == "Button" and c["parent_id"] == IDC_FRAME1
              and int(c["style"], 16) & 0xF == 0x7]  # BS_GROUPBOX
    assert "设置" in frames

    shot = bench.screenshot()
    for control_id in RED_LABELS:
        r = control(main, control_id)["rect"]
        reds = sum(1 for x in range(r["x"], r["x"] + r["w"]) for y in range(r["y"], r["y"] + r["h"])
                   if (lambda p: p[0] >= 200 and p[1] <= 60 and p[2] <= 60)(shot.getpixel((x, y))))
        assert reds >= 20, f"label {control_id} is not drawn in red ({reds} red pixels)"

    tips = {t["id"]: t["text"] for t in bench.inspect(tooltips=True)["tooltips"]}
    assert tips == TIPS


def shown_tip(bench):
    """The text of the program's tooltip while it is shown, else None."""
    for w in bench.top_windows():
        if w["class"] == "tooltips_class32" and w["visible"] and w["title"]:
            return w["title"]
    return None


def test_a_tip_shows_while_the_mouse_rests_on_its_control(bench):
    """The tooltip sees the mouse over a hotspot and over a whole-table check
    box, and shows that control's tip."""
    bench.start_velmora()
    for control_id, in_settings in ((IDC_LABELSETTINGS, False), (TABLE_BOXES[4], True)):
        if in_settings:
            open_settings(bench)
        r = control(bench.main_window(), control_id)["rect"]
        # Over the control in two steps: the tooltip starts its wait at a move.
        bench.xdo("mousemove", str(r["x"] + 2), str(r["y"] + 2))
        bench.xdo("mousemove", str(r["x"] + r["w"] // 2), str(r["y"] + r["h"] // 2))
        wait_for(lambda: shown_tip(bench) == TIPS[control_id], f"the tip of control {control_id}", timeout=10)


def test_whole_table_check_boxes_fit_in_free_room_unticked(bench):
    bench.start_velmora()
    main = open_settings(bench)
    panel = control(main, IDC_FRAME1)["rect"]

    def box(c):
        r = c["rect"]
        return r["x"] - panel["x"], r["y"] - panel["y"], r["w"], r["h"]

    # The second page's boxes lie hidden in the same places.
    others = [c for c in main["controls"] if c["parent_id"] == IDC_FRAME1 and c["id"] not in TABLE_BOXES
              and c["visible"]
              and not (c["class"] == "Button" and int(c["style"], 16) & 0xF == 0x7)]  # frames surround, not cover
    for control_id in TABLE_BOXES:
        c = control(main, control_id)
        x, y, w, h = box(c)
        assert not c["checked"], control_id
        assert 0 <= x and x + w <= 400 and 0 <= y and y + h <= 249, f"{control_id} outside the window: {(x, y, w, h)}"
        for o in others:
            ox, oy, ow, oh = box(o)
            assert x + w <= ox or ox + ow <= x or y + h <= oy or oy + oh <= y, f"{control_id} covers {o['id']}"
        # The panel's own background at (380, 30), where it is dragged, stays free.
        assert not (x <= 380 < x + w and y <= 30 < y + h), control_id

    # A click ticks one; the others stay as they were, and nothing is saved.
    bench.click_control(TABLE_BOXES[2])
    main = bench.wait_main(lambda m: checked(m, TABLE_BOXES[2]), "可进袋 ticked")
    assert [checked(main, i) for i in TABLE_BOXES] == [False, False, True, False, False]
    assert bench.reg_values() == {}
