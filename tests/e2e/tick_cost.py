"""Runs tick-cost.exe (bench/tick_cost.cpp) under Wine beside the table
simulator and prints its table: the tracking tick and the aim tick on the real
Windows layer, stage by stage, with the game shown and nothing moving.

    /usr/bin/python3 tests/e2e/tick_cost.py [--reps N]   (./dev bench cpu runs it)

A private Xvfb and Wine prefix, the 8/9-ball table of the original size at the
screen's top-left corner with a few balls on it. Not collected by pytest.
"""
import argparse
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from bench import REPO, Bench, WineSession, exe, run_wine, wait_for  # noqa: E402
from helpers.input_rig import KIND, SIM_POS, scene  # noqa: E402

BALLS = [(200, 150), (420, 260), (600, 330)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--reps", type=int, default=200, help="timed runs of each stage (default 200)")
    parser.add_argument("--workdir", type=Path, default=REPO / "out" / "tick-cost",
                        help="where the run keeps its files (emptied first; default out/tick-cost)")
    args = parser.parse_args()
    args.workdir = args.workdir.resolve()  # the Wine prefix inside must be an absolute path
    shutil.rmtree(args.workdir, ignore_errors=True)
    (args.workdir / "run").mkdir(parents=True)
    session = WineSession(args.workdir, [])
    bench = None
    try:
        bench = Bench(session, args.workdir / "run")
        bench.write_scene(scene(*BALLS))
        bench.start_sim(kind=KIND, pos=SIM_POS)
        wait_for(lambda: bench.screenshot().getpixel(BALLS[0]) == (255, 255, 255), "the balls painted")
        rc, out, err = run_wine(session, [exe("tick-cost.exe"), "--reps", args.reps], timeout=600)
        print(out, end="")
        if rc != 0:
            print(err, file=sys.stderr)
        return rc
    finally:
        if bench:
            bench.cleanup()
        session.close()


if __name__ == "__main__":
    sys.exit(main())
