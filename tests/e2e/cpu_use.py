"""CPU time of velmora.exe under Wine beside the table simulator, per phase.

    /usr/bin/python3 tests/e2e/cpu_use.py [--seconds S]   (./dev bench runs it too)

On a private Xvfb and Wine prefix, with the 8/9-ball table at the screen's
top-left corner and the pointer off the table, it reads the time the program's
threads ran (/proc/<pid>/task/*/schedstat, to the nanosecond) over S seconds
(default 60) in three phases:

  idle      the game shown, nothing moving, nothing learned yet
  played    the balls move every 2 s (a new moment at every tracking tick,
            so learning counts a capture at each)
  settled   nothing moving again, after the played phase

and prints the share of one core each phase took, beside the simulator's own,
beside idle-baseline.exe's (a shown window whose two timers, of the same
periods, do nothing: what Wine itself costs a program that waits), beside
idle-baseline.exe --cursor's (the same, reading the cursor at each 0.5 s
tick: what any program that watches where the pointer rests costs) and beside
the wineserver's (shared by all three: every Win32 call that reaches the
server is paid there as well as in the caller). velmora.exe's share less the
baseline's is what its own work costs; less the cursor reader's, what its work
beyond watching the pointer costs.
It is not collected by pytest (no test_ prefix).
"""
import argparse
import os
import random
import shutil
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from bench import IDC_LEARNSTATUS, REPO, Bench, WineSession, control  # noqa: E402
from helpers.input_rig import KIND, OFF_TABLE, SIM_POS, STATUS_POOL, scene  # noqa: E402
from soak import XInput  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """Time a process has run on a CPU so far: the scheduler's nanosecond
    count summed over its threads (/proc/<pid>/task/*/schedstat), or, where
    the kernel keeps none, user plus system time in clock ticks."""
    total = 0
    try:
        for task in Path(f"/proc/{pid}/task").iterdir():
            try:
                total += int((task / "schedstat").read_text().split()[0])
            except (OSError, IndexError, ValueError):
                continue  # a thread that ended meanwhile
        if total:
            return total / 1e9
    except OSError:
        pass
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime (fields 14 and 15)


def wineserver_pid(prefix):
    """The wineserver of the session's Wine prefix, or None."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if not (entry / "comm").read_text().strip().startswith("wineserver"):
                continue
            environ = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"WINEPREFIX={prefix}".encode() in environ:
            return int(entry.name)
    return None


def random_balls(rng, count=6):
    return [(rng.randrange(100, 700), rng.randrange(120, 380)) for _ in range(count)]


def measure(pids, seconds, step=None):
    """Shares of a core per process over `seconds`; `step` runs every 2 s."""
    start = {name: cpu_seconds(pid) for name, pid in pids.items()}
    began = time.monotonic()
    while (left := seconds - (time.monotonic() - began)) > 0:
        time.sleep(min(2.0, left))
        if step and time.monotonic() - began < seconds:
            step()
    elapsed = time.monotonic() - began
    return {name: 100.0 * (cpu_seconds(pid) - start[name]) / elapsed for name, pid in pids.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=60.0, help="length of each phase (default 60)")
    parser.add_argument("--workdir", type=Path, default=REPO / "out" / "cpu-use",
                        help="where the run keeps its files (emptied first; default out/cpu-use)")
    args = parser.parse_args()
    args.workdir = args.workdir.resolve()  # the Wine prefix inside must be an absolute path

    shutil.rmtree(args.workdir, ignore_errors=True)
    (args.workdir / "run").mkdir(parents=True)
    rng = random.Random(7)
    session = WineSession(args.workdir, [])
    bench = x = None
    try:
        bench = Bench(session, args.workdir / "run")
        x = XInput(session.display.name)
        bench.reg_delete()
        bench.forget_learned()
        bench.write_scene(scene(*random_balls(rng)))
        sim = bench.start_sim(kind=KIND, pos=SIM_POS)
        velmora = bench.start_velmora()
        baseline = bench.start("idle-baseline.exe")
        reader = bench.start("idle-baseline.exe", "--cursor")
        x.move(*OFF_TABLE)
        bench.wait_status(STATUS_POOL)
        time.sleep(4)  # the first tracking ticks and the first whole copy
        pids = {"velmora.exe": velmora.pid, "idle-baseline.exe": baseline.pid, "... --cursor": reader.pid,
                "table-sim.exe": sim.pid}
        server = wineserver_pid(session.prefix)
        if server:
            pids["wineserver"] = server

        rows = [("idle, nothing learned yet", measure(pids, args.seconds))]
        rows.append(("played: balls move every 2 s",
                     measure(pids, args.seconds, lambda: bench.write_scene(scene(*random_balls(rng))))))
        rows.append(("idle again, after the played phase", measure(pids, args.seconds)))
        learned = control(bench.main_window(), IDC_LEARNSTATUS)["text"]

        print(f"\nCPU time, share of one core over {args.seconds:.0f} s per phase (scheduler run time of every thread)")
        columns = [name for name in ("velmora.exe", "idle-baseline.exe", "... --cursor", "table-sim.exe",
                                     "wineserver") if name in pids]
        print(f"{'phase':<38}" + "".join(f" {name:>17}" for name in columns)
              + f" {'velmora - baseline':>19} {'velmora - --cursor':>19}")
        for name, shares in rows:
            own = shares["velmora.exe"] - shares["idle-baseline.exe"]
            beyond = shares["velmora.exe"] - shares["... --cursor"]
            print(f"{name:<38}" + "".join(f" {shares[c]:>16.3f}%" for c in columns)
                  + f" {own:>18.3f}% {beyond:>18.3f}%")
        if learned:
            print(f"learning at the end: {learned}")
        print(f"load average at the end: {os.getloadavg()[0]:.2f}")
        return 0
    finally:
        if x:
            x.close()
        if bench:
            bench.cleanup()
        session.close()


if __name__ == "__main__":
    sys.exit(main())
