import json
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))

from bench import FIGURES, Bench, WineSession, wait_for  # noqa: E402


LOADER_FAILURES = []
SESSIONS = []


@pytest.fixture(scope="session")
def wine_session(tmp_path_factory):
    session = WineSession(tmp_path_factory.mktemp("wine"), LOADER_FAILURES)
    SESSIONS.append(session)
    yield session
    session.close()


def pytest_terminal_summary(terminalreporter):
    """What the tests measured, and what the bench had to mend in Wine on the
    way: visible, never silent."""
    if FIGURES:
        terminalreporter.section("Figures")
        for line in FIGURES:
            terminalreporter.write_line(line)
    stuck = sum(s.stuck_buttons for s in SESSIONS)
    if LOADER_FAILURES or stuck:
        terminalreporter.section("Wine")
    if LOADER_FAILURES:
        terminalreporter.write_line(f"Wine failed to load a program {len(LOADER_FAILURES)} time(s); "
                                    "each was started again:")
        for line in LOADER_FAILURES:
            terminalreporter.write_line("  " + line)
    if stuck:
        terminalreporter.write_line(f"Wine believed a mouse button held at the start of {stuck} test(s); "
                                    "released with a click on a helper window.")


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """On a failure, keeps what the screen and the windows looked like beside the
    test's process output (in its tmp_path)."""
    outcome = yield
    report = outcome.get_result()
    b = item.funcargs.get("bench") if hasattr(item, "funcargs") else None
    if report.failed and b is not None and report.when == "call":
        try:
            b.screenshot(b.tmp / "failure.png")
            (b.tmp / "failure-windows.json").write_text(json.dumps(b.inspect(windows=True), ensure_ascii=False,
                                                                   indent=1))
            report.sections.append(("bench", f"screenshot and windows kept in {b.tmp}"))
        except Exception as e:  # the report matters more than the extras
            report.sections.append(("bench", f"no failure snapshot: {e}"))


@pytest.fixture
def bench(wine_session, tmp_path):
    b = Bench(wine_session, tmp_path)
    # A clean start: no settings, no learned table, the pointer parked over the
    # bare root window with no button held (a failed drag must not leak into the
    # next test).
    b.reg_delete()
    b.forget_learned()
    b.xdo("mousemove", 1279, 1023)
    b.xdo("mouseup", 1)
    b.xdo("mouseup", 3)
    b.release_stuck_buttons()
    yield b
    b.cleanup()
    # The next test must not see this one's windows.
    wait_for(lambda: not any(w["class"] in ("VelmoraMain", "VelmoraOverlay", "VelmoraTableSim", "#32770")
                             and w["visible"] for w in b.top_windows()),
             "the test's windows to close")
