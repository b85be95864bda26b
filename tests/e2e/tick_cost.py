"""Runs tick-cost.exe (bench/tick_cost.cpp) under Wine beside the table
simulator and prints its table: the tracking tick and the aim tick on the real
Windows layer, stage by stage, with the game shown and nothing moving.

    /usr/bin/python3 tests/e2e/tick_cost.py [--reps N]   (./dev bench cpu runs it)

A private Xvfb and Wine prefix, the 8/9-ball table of the original size at the
screen's top-left corner with a few balls on it. Not collected by pytest.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from bench import exe  # noqa: E402
from helpers.input_rig import KIND  # noqa: E402
from helpers.stage_bench import run_beside_sim  # noqa: E402

BALLS = [(200, 150), (420, 260), (600, 330)]

if __name__ == "__main__":
    sys.exit(run_beside_sim(__doc__, "tick-cost", BALLS, lambda reps: [exe("tick-cost.exe"), "--reps", reps]))
