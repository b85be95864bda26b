"""Pictures of the empty table beside the exe: a screenshot of the player's
table (24- or 32-bit BMP, or PNG) is used at once and learning never replaces
it; a file that cannot be
used is refused at start-up with a message naming it and the reason, and the
program goes on with its built-in picture (an aim on the simulator's table,
which is that picture, still works)."""
import io
import shutil
import subprocess
import time

import pytest
from PIL import Image

from bench import IDC_LEARNSTATUS, IDOK, Process, WINE, centre, control, dialog_button, dialog_text, exe, wait_for
from shots import aim_of, ball_line, grab, screen, wait_pointer

KIND = 3
SIZE = (800, 464)  # the 8,9-ball table's picture, table3.bmp
POS = (256, 0)
TARGET = (150, 150)  # window-relative, clear of the main window


def bmp(size, mode="RGB"):
    out = io.BytesIO()
    Image.new(mode, size, (20, 120, 40) if mode == "RGB" else 7).save(out, "BMP")
    return out.getvalue()


def png(size):
    out = io.BytesIO()
    Image.new("RGB", size, (20, 120, 40)).save(out, "PNG")
    return out.getvalue()


def gif(size):
    out = io.BytesIO()
    Image.new("RGB", size, (20, 120, 40)).save(out, "GIF")
    return out.getvalue()


def start_beside(bench, picture, name="table3.bmp"):
    """velmora.exe started from a folder of its own with `picture` as its `name`."""
    folder = bench.tmp / "app"
    folder.mkdir()
    shutil.copy(exe("velmora.exe"), folder / "velmora.exe")
    (folder / name).write_bytes(picture)
    bench.processes.append(Process([WINE, str(folder / "velmora.exe")], bench.session.env(),
                                   bench.tmp / "velmora.out", bench.tmp / "velmora.err"))


def as_bmp24(empty, tmp):
    shot = io.BytesIO()
    empty.save(shot, "BMP")
    return shot.getvalue()


def as_png(empty, tmp):
    """As the system's snipping tool saves it: a PNG, here with an alpha channel."""
    shot = io.BytesIO()
    with_alpha = empty.convert("RGBA")
    with_alpha.putalpha(255)
    with_alpha.save(shot, "PNG")
    return shot.getvalue()


def as_bmp32(empty, tmp):
    """A 32-bit BMP as ImageMagick writes it: a version 5 header, BI_BITFIELDS,
    and an alpha channel at half opacity (which must be ignored)."""
    source = tmp / "empty.png"
    empty.save(source)
    target = tmp / "empty32.bmp"
    subprocess.run(["convert", str(source), "-alpha", "on", "-channel", "A", "-evaluate", "set", "50%", "+channel",
                    f"BMP:{target}"], check=True)
    data = target.read_bytes()
    assert data[:2] == b"BM" and int.from_bytes(data[28:30], "little") == 32, "ImageMagick wrote no 32-bit BMP"
    return data


SCREENSHOTS = {
    "bmp-24-bit": ("table3.bmp", as_bmp24),
    "png": ("table3.png", as_png),
    "bmp-32-bit": ("table3.bmp", as_bmp32),
}


@pytest.mark.parametrize("name, save", SCREENSHOTS.values(), ids=SCREENSHOTS.keys())
def test_a_supplied_screenshot_is_used_at_once_and_learning_never_replaces_it(bench, name, save):
    # The game's cloth differs from the built-in picture; the player's screenshot
    # of the empty table is what the locator needs.
    bench.start_sim(kind=KIND, pos=POS, texture=True)
    empty = grab(bench).crop((POS[0], POS[1], POS[0] + SIZE[0], POS[1] + SIZE[1])).convert("RGB")
    start_beside(bench, save(empty, bench.tmp), name)

    bench.wait_status("状态：8,9球原始窗口")
    supplied = f"球台图片：玩家提供（{name}）"
    assert control(bench.main_window(), IDC_LEARNSTATUS)["text"] == supplied
    targets = [(150, 150), (640, 140)]
    for target in targets:
        bench.write_scene(ball_line(target))
        bench.xdo("mousemove", *screen(POS, target))
        wait_pointer(bench, screen(POS, aim_of(KIND, target)[1]), f"the aim on the ball at {target}")
        bench.xdo("mousemove", 1270, 1000)  # off the table: no aim while the balls move

    # Balls moving across more tracking ticks than learning needs to settle:
    # the line would say "已学习" if a learned picture took over.
    for k in range(10):
        bench.write_scene(ball_line((120 + 60 * k, 120 + 20 * (k % 5))))
        time.sleep(2.1)
        assert control(bench.main_window(), IDC_LEARNSTATUS)["text"] == supplied


REFUSED = {
    "empty": ("table3.bmp", b"", "文件是空的或太短，不是 BMP 图片"),
    "not-a-bmp": ("table3.bmp", gif(SIZE), "不是 BMP 图片（文件开头不是“BM”）"),
    "truncated": ("table3.bmp", bmp(SIZE)[: len(bmp(SIZE)) // 2], "文件不完整：像素数据被截断"),
    "wrong-size": ("table3.bmp", bmp((800, 462)), "图片尺寸是 800×462，这种球台需要 800×464（显示缩放为 125%、150%、175%、200% "
                                                  "时分别是 1000×580、1200×696、1400×812、1600×928）"),
    "wrong-depth": ("table3.bmp", bmp(SIZE, "P"), "颜色位数是 8 位，只支持 24 位和 32 位"),
    "png-truncated": ("table3.png", png(SIZE)[: len(png(SIZE)) // 2], "文件不完整：PNG 数据被截断"),
    "png-wrong-size": ("table3.png", png((800, 462)), "图片尺寸是 800×462，这种球台需要 800×464（显示缩放为 125%、150%、175%、"
                                                      "200% 时分别是 1000×580、1200×696、1400×812、1600×928）"),
}


@pytest.mark.parametrize("name, content, reason", REFUSED.values(), ids=REFUSED.keys())
def test_an_unusable_picture_is_refused_with_its_reason_and_the_built_in_one_serves(bench, name, content, reason):
    bench.write_scene(ball_line(TARGET))
    bench.start_sim(kind=KIND, pos=POS)
    start_beside(bench, content, name)

    box = wait_for(lambda: bench.dialogs("Velmora"), "the picture's message box")[0]
    assert dialog_text(box) == f"{name}：{reason}。已改用内置的球台图片。"
    bench.click(*centre(dialog_button(box, IDOK)["rect"]))

    bench.wait_status("状态：8,9球原始窗口")
    assert not bench.dialogs("Velmora"), "one message for one refused file"
    slot, point = aim_of(KIND, TARGET)
    bench.xdo("mousemove", *screen(POS, TARGET))
    wait_pointer(bench, screen(POS, point), f"the aim on the built-in picture (pocket {slot})")
