"""Settings round trips through the real registry: HKCU\\Software\\Tarnwick\\Velmora Pro,
text values mzfs, wtfs and Check."""
import pytest

from bench import (IDC_CHECK2, IDC_CHECK3, IDC_COMMAND1, IDC_FRAME1, IDC_LABELSETTINGS, IDC_OPTION1, IDC_OPTION2,
                   IDC_PICTURE2, control)

INITIAL = {"trigger": 0, "nudge": 0, "guides": True, "aim": True}


def panel_state(main):
    def selected(ids):
        chosen = [i for i, c in enumerate(ids) if control(main, c)["checked"]]
        return chosen[0] if len(chosen) == 1 else chosen
    return {"trigger": selected(IDC_OPTION1), "nudge": selected(IDC_OPTION2),
            "guides": control(main, IDC_CHECK2)["checked"], "aim": control(main, IDC_CHECK3)["checked"]}


def save(bench, trigger, nudge, guides, aim):
    """Sets the panel as a player would and presses 保存."""
    bench.click_control(IDC_LABELSETTINGS)
    bench.wait_main(lambda m: control(m, IDC_FRAME1)["rel"]["x"] == 0, "the settings panel")
    bench.click_control(IDC_OPTION1[trigger])
    bench.click_control(IDC_OPTION2[nudge])
    main = bench.main_window()
    for box, wanted in ((IDC_CHECK2, guides), (IDC_CHECK3, aim)):
        if control(main, box)["checked"] != wanted:
            bench.click_control(box)
    wanted = {"trigger": trigger, "nudge": nudge, "guides": guides, "aim": aim}
    bench.wait_main(lambda m: panel_state(m) == wanted, f"the panel to show {wanted}")
    bench.click_control(IDC_COMMAND1)
    # Save also brings the main panel back.
    bench.wait_main(lambda m: control(m, IDC_PICTURE2)["rel"]["x"] == 0 and control(m, IDC_FRAME1)["rel"]["x"] == -500,
                    "the main panel back")


@pytest.mark.parametrize("choice, stored", [
    ((1, 1, False, True), {"mzfs": "1", "wtfs": "1", "Check": "10110"}),
    ((0, 0, True, True), {"mzfs": "0", "wtfs": "0", "Check": "11110"}),
    ((2, 0, True, False), {"mzfs": "2", "wtfs": "0", "Check": "11010"}),
], ids=["right-button", "initial", "hotkey"])
def test_save_writes_the_panel_and_the_next_start_restores_it(bench, choice, stored):
    velmora = bench.start_velmora()
    save(bench, *choice)
    assert bench.reg_values() == {name: ("REG_SZ", text) for name, text in stored.items()}

    velmora.kill()
    bench.start_velmora()
    trigger, nudge, guides, aim = choice
    assert panel_state(bench.main_window()) == {"trigger": trigger, "nudge": nudge, "guides": guides, "aim": aim}


# What the store holds before start-up -> what the panel shows.
LOAD_CASES = {
    "hotkey-no-wtfs": ({"mzfs": "2", "Check": "11010"}, {"trigger": 2, "nudge": 0, "guides": True, "aim": False}),
    "right-mode2": ({"mzfs": "1", "wtfs": "1", "Check": "10010"}, {"trigger": 1, "nudge": 1, "guides": False,
                                                                   "aim": False}),
    "no-mzfs": ({"wtfs": "1", "Check": "10010"}, INITIAL),
    "empty-mzfs": ({"mzfs": "", "wtfs": "1", "Check": "10010"}, INITIAL),
    # Values Save never writes: each leaves its control as it starts.
    "mzfs-not-a-number": ({"mzfs": "2x"}, INITIAL),
    "mzfs-out-of-range": ({"mzfs": "5"}, INITIAL),
    "mzfs-negative": ({"mzfs": "-1"}, INITIAL),
    "wtfs-out-of-range": ({"mzfs": "0", "wtfs": "7"}, INITIAL),
    "short-check": ({"mzfs": "0", "Check": "1"}, INITIAL),
    "mzfs-dword": ({"mzfs": ("REG_DWORD", "2")}, INITIAL),
    "check-dword": ({"mzfs": "0", "Check": ("REG_DWORD", "10010")}, INITIAL),
}


@pytest.mark.parametrize("stored, expected", LOAD_CASES.values(), ids=LOAD_CASES.keys())
def test_start_up_loads_the_stored_settings(bench, stored, expected):
    for name, value in stored.items():
        kind, data = value if isinstance(value, tuple) else ("REG_SZ", value)
        bench.reg_set(name, data, kind)
    before = bench.reg_values()
    velmora = bench.start_velmora()
    assert panel_state(bench.main_window()) == expected
    assert velmora.running()
    assert bench.reg_values() == before  # loading never writes
