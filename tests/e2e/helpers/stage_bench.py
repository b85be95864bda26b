"""A Windows-side benchmark program run under Wine beside the table simulator:
a private Xvfb and Wine prefix, the 8/9-ball table of the original size at the
screen's top-left corner with the given balls on it, the program's table
printed as it printed it."""
import argparse
import shutil
import sys
from pathlib import Path

from bench import REPO, Bench, WineSession, run_wine, wait_for
from helpers.input_rig import KIND, SIM_POS, scene


def run_beside_sim(doc, name, balls, argv, scene_text=None):
    """Parses --reps and --workdir, runs `argv(reps)` and returns its exit code.
    `scene_text`, when given, is the simulator's scene in place of white balls
    at `balls`; its first ball is white and lies at balls[0]."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    parser.add_argument("--reps", type=int, default=200, help="timed runs of each stage (default 200)")
    parser.add_argument("--workdir", type=Path, default=REPO / "out" / name,
                        help=f"where the run keeps its files (emptied first; default out/{name})")
    args = parser.parse_args()
    args.workdir = args.workdir.resolve()  # the Wine prefix inside must be an absolute path
    shutil.rmtree(args.workdir, ignore_errors=True)
    (args.workdir / "run").mkdir(parents=True)
    session = WineSession(args.workdir, [])
    bench = None
    try:
        bench = Bench(session, args.workdir / "run")
        bench.write_scene(scene_text or scene(*balls))
        bench.start_sim(kind=KIND, pos=SIM_POS)
        wait_for(lambda: bench.screenshot().getpixel(balls[0]) == (255, 255, 255), "the balls painted")
        rc, out, err = run_wine(session, argv(args.reps), timeout=600)
        print(out, end="")
        if rc != 0:
            print(err, file=sys.stderr)
        return rc
    finally:
        if bench:
            bench.cleanup()
        session.close()
