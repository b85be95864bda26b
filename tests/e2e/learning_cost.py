"""Runs learning-cost.exe (bench/learning_cost.cpp) under Wine and prints its
figures: the learning step of a tracking tick on the real Windows layer per
table size, with the learned picture's rebuild done within the step and handed
to the desktop's writer, in the same run.

    /usr/bin/python3 tests/e2e/learning_cost.py [--steps N] [--workdir DIR]

A private Xvfb and Wine prefix; the program shows its own moments of play in a
window of its own. Not collected by pytest.
"""
import argparse
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from bench import REPO, WineSession, exe, run_wine  # noqa: E402

if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--steps", type=int, default=32, help="timed steps per size and way (default 32)")
    parser.add_argument("--workdir", type=Path, default=REPO / "out" / "learning-cost",
                        help="where the run keeps its files (emptied first; default out/learning-cost)")
    args = parser.parse_args()
    args.workdir = args.workdir.resolve()
    shutil.rmtree(args.workdir, ignore_errors=True)
    args.workdir.mkdir(parents=True)
    session = WineSession(args.workdir, [])
    try:
        rc, out, err = run_wine(session, [exe("learning-cost.exe"), str(args.steps)], timeout=900)
        print(out, end="")
        if rc != 0:
            print(err, file=sys.stderr)
        sys.exit(rc)
    finally:
        session.close()
