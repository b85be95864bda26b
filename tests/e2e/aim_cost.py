"""Runs aim-cost.exe (bench/aim_cost.cpp) under Wine beside the table simulator
and prints its table: one aim on the real Windows layer, stage by stage, beside
a bare copy of the screen box the locator reads.

    /usr/bin/python3 tests/e2e/aim_cost.py [--reps N]   (./dev bench runs it when Wine is present)

A private Xvfb and Wine prefix, the 8/9-ball table of the original size at the
screen's top-left corner with the aimed ball (red), the cue ball (white) and
two more on it; one of them lies on the cue ball's way to the aimed ball, so
the whole-table rows look for kicks too. Not collected by pytest.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from bench import exe  # noqa: E402
from helpers.input_rig import KIND  # noqa: E402
from helpers.stage_bench import run_beside_sim  # noqa: E402

BALL = (200, 150)
CUE = (500, 300)
OTHERS = [((350, 230), "2050D0"), ((620, 140), "E0A020")]
SCENE = (f"kind {KIND}\nball {CUE[0]} {CUE[1]}\nball {BALL[0]} {BALL[1]} D02020\n"
         + "".join(f"ball {x} {y} {colour}\n" for (x, y), colour in OTHERS))

if __name__ == "__main__":
    sys.exit(run_beside_sim(__doc__, "aim-cost", [CUE, BALL], lambda reps: [
        exe("aim-cost.exe"), "--kind", KIND, "--ball", f"{BALL[0]},{BALL[1]}", "--reps", reps], scene_text=SCENE))
