"""Start-up refusals: a second instance, and a display that is not in 32-bit colour."""
import pytest

from bench import (IDNO, IDOK, IDYES, centre, dialog_button, dialog_text, wait_for)

ALREADY_RUNNING = "已经有一个瞄准器在运行。"
COLOUR_DEPTH = "检测到你的系统颜色不是32位，必须将颜色位数设置为32位才能使用。"
NOT_RUNNING = "状态：游戏未启动"


def wait_dialog(bench, title, display=None):
    return wait_for(lambda: bench.dialogs(title, display=display), f"the message box {title!r}")[0]


def visible_mains(bench, display=None):
    return [w for w in bench.top_windows(display) if w["class"] == "VelmoraMain" and w["visible"]]


def test_second_instance_is_refused_and_the_first_keeps_running(bench):
    first = bench.start_velmora()
    bench.wait_status(NOT_RUNNING)

    second = bench.start_velmora(wait=False)
    box = wait_dialog(bench, "Velmora")
    assert dialog_text(box) == ALREADY_RUNNING
    assert len(visible_mains(bench)) == 1
    bench.click(*centre(dialog_button(box, IDOK)["rect"]))
    second.wait_exit()

    assert first.running()
    assert len(visible_mains(bench)) == 1
    # Its tracking tick still runs: it notices the game arriving.
    bench.start_sim()
    wait_for(lambda: bench.status() not in (None, NOT_RUNNING), "the first instance to see the game")


@pytest.mark.parametrize("answer", [IDYES, IDNO], ids=["yes", "no"])
def test_16_bit_display_shows_the_colour_message_and_either_answer_ends(bench, answer):
    display = bench.session.shallow_display(16)
    velmora = bench.start_velmora(display=display.name, wait=False)
    box = wait_dialog(bench, "发现问题：", display=display.name)
    assert dialog_text(box) == COLOUR_DEPTH
    assert not visible_mains(bench, display.name)
    bench.click(*centre(dialog_button(box, answer)["rect"]), display=display.name)
    velmora.wait_exit()
    assert not visible_mains(bench, display.name)


def test_single_instance_check_comes_before_the_colour_check(bench):
    first = bench.start_velmora()
    display = bench.session.shallow_display(16)
    second = bench.start_velmora(display=display.name, wait=False)
    box = wait_dialog(bench, "Velmora", display=display.name)
    assert dialog_text(box) == ALREADY_RUNNING
    assert not bench.dialogs("发现问题：", display=display.name)
    bench.click(*centre(dialog_button(box, IDOK)["rect"]), display=display.name)
    second.wait_exit()
    assert first.running()
