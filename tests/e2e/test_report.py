"""The diagnostics report as a player makes it: "诊断报告" on the settings panel
writes a folder under %LOCALAPPDATA%\\Velmora\\reports holding the copy of the
game window, the empty table in use and a text of what the program knew, and a
message box says where; a folder that cannot be made is told, and nothing is
left that looks like a report."""
import re
from pathlib import Path

from PIL import Image

from bench import IDC_SAVEREPORT, IDOK, centre, dialog_button, dialog_text, wait_for
from shots import ball_line, ghost_point, open_settings, screen, wait_pointer

KIND = 3
POS = (100, 60)
TARGET = (250, 180)
SLOT = 2  # the top-middle pocket is the nearest
VERSION = (Path(__file__).resolve().parents[2] / "VERSION").read_text().strip()


def save_report(bench):
    """Clicks the button and reads the message box; returns its text."""
    open_settings(bench)
    bench.click_control(IDC_SAVEREPORT)
    box = wait_for(lambda: bench.dialogs("Velmora"), "the report's message box")[0]
    said = dialog_text(box)
    bench.click(*centre(dialog_button(box, IDOK)["rect"]))
    wait_for(lambda: not bench.dialogs("Velmora"), "the message box to close")
    return said


def test_the_report_holds_the_window_the_table_and_the_last_aim(bench):
    reports = bench.session.user_folder() / "reports"
    before = set(reports.iterdir()) if reports.is_dir() else set()
    bench.write_scene(ball_line(TARGET))
    bench.start_sim(kind=KIND, pos=POS)
    bench.start_velmora()
    bench.wait_status("状态：8,9球原始窗口")
    bench.xdo("mousemove", *screen(POS, (TARGET[0] + 2, TARGET[1] - 1)))
    aimed = screen(POS, ghost_point(KIND, TARGET, SLOT))
    wait_pointer(bench, aimed, "the cursor on the aim point")

    said = save_report(bench)
    m = re.fullmatch(r"诊断信息已保存到：\s*(.+)", said)
    assert m, said
    name = m.group(1).strip().split("\\")[-1]
    assert re.fullmatch(r"\d{8}-\d{6}(-\d+)?", name), said
    folder = reports / name
    assert set(reports.iterdir()) - before == {folder}
    assert sorted(p.name for p in folder.iterdir()) == ["empty-table.bmp", "game-window.bmp", "report.txt"]

    window = Image.open(folder / "game-window.bmp").convert("RGB")
    sim = bench.sim_window()["rect"]
    assert window.size == (sim["w"], sim["h"]), (window.size, sim)
    # The ball as the game shows it, where it lies.
    assert window.getpixel(TARGET) == (0xFA, 0xFA, 0xF0)
    table = Image.open(folder / "empty-table.bmp").convert("RGB")
    assert table.size == (800, 464)
    assert table.getpixel(TARGET) != (0xFA, 0xFA, 0xF0)

    text = (folder / "report.txt").read_bytes().decode("utf-8-sig")
    assert f"program version: {VERSION}\r\n" in text
    assert "status line: 状态：8,9球原始窗口\r\n" in text
    assert "picture in use: built in, at 100 %\r\n" in text
    assert "mouse hook held: yes, found removed and installed again 0 times\r\n" in text
    assert "hotkeys held (F2..F9): yes yes yes yes yes yes yes yes\r\n" in text
    assert "notice line: (empty)\r\n" in text
    assert "our overlay in screen copies: shown in screen copies\r\n" in text  # as Wine copies it
    centre_rel = f"{TARGET[0]},{TARGET[1]}"
    assert re.search(rf"\| yes \| {centre_rel} \| 12\.60 \| {SLOT} \| {aimed[0]},{aimed[1]} \| \d+\r\n", text), text


def test_a_report_folder_that_cannot_be_made_is_told_and_nothing_is_left(bench):
    velmora_folder = bench.session.user_folder()
    velmora_folder.mkdir(parents=True, exist_ok=True)
    reports = velmora_folder / "reports"
    moved = None
    if reports.exists():
        moved = reports.rename(velmora_folder / "reports.kept")
    try:
        reports.write_text("a file where the folder should be")
        bench.start_velmora()
        said = save_report(bench)
        assert said == "诊断信息未能保存：无法创建报告文件夹（没有写入权限？）", said
        assert reports.is_file()
        assert not any(p.name.endswith(".part") for p in velmora_folder.iterdir())
    finally:
        if reports.is_file():
            reports.unlink()
        if moved is not None:
            moved.rename(reports)
