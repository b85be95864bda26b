#!/usr/bin/env python3
"""Breaks the product on purpose, one named fault at a time (faults.txt), and
shows whether the fuzz target that should notice does.

Each fault is applied to a scratch copy of the tree, the target is built
there (clang, libFuzzer, ASan+UBSan) and run for a bounded time from the
corpus kept in the repository (fuzz/seeds/<target>). First the unbroken copy
is run the same way: a target that fails on it could not tell anything.

    fuzz/mutants/run.py [--seconds N] [--only NAME ...] [--keep]

Prints caught or survived for each fault, with the time and executions it
took, and exits non-zero when a fault survives, no longer applies, or the
unbroken tree fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FAULTS = os.path.join(ROOT, "fuzz", "mutants", "faults.txt")
# What a fuzz build needs from the tree.
COPIED = ["CMakeLists.txt", "cmake", "src", "tests/fake", "fuzz"]
FINDING = re.compile(r"check failed|ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error|"
                     r"deadly signal|timeout after")


def read_faults(path):
    faults, current = [], {}
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("#"):
                continue
            if not line.strip():
                if current:
                    faults.append(current)
                current = {}
                continue
            key, _, value = line.partition(" ")
            current[key] = value.lstrip(" ")
    if current:
        faults.append(current)
    for f in faults:
        missing = [k for k in ("fault", "target", "file", "find", "put") if k not in f]
        if missing:
            sys.exit(f"mutants: {f.get('fault', '?')}: missing {', '.join(missing)} in {path}")
    return faults


def run(cmd, log, cwd=None, timeout=None):
    with open(log, "w") as out:
        try:
            return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            return None


def build(build_dir, target, log, jobs):
    return run(["cmake", "--build", build_dir, "-j", str(jobs), "--target", target], log) == 0


def fuzz(scratch, build_dir, target, seconds, name):
    """Runs the target from a fresh copy of the kept corpus: (finding, seconds, executions, log)."""
    corpus = os.path.join(scratch, "corpus", name)
    shutil.rmtree(corpus, ignore_errors=True)
    seeds = os.path.join(ROOT, "fuzz", "seeds", target)
    if os.path.isdir(seeds):
        shutil.copytree(seeds, corpus)
    else:
        os.makedirs(corpus)
    findings = os.path.join(scratch, "findings", name) + os.sep
    os.makedirs(findings, exist_ok=True)
    log = os.path.join(scratch, f"{name}.log")
    cmd = [os.path.join(build_dir, "fuzz", target), f"-max_total_time={seconds}", "-timeout=10",
           "-print_final_stats=1", f"-artifact_prefix={findings}", corpus]
    if target == "fuzz_bmp":
        cmd.append("-dict=" + os.path.join(ROOT, "fuzz", "bmp.dict"))
    started = time.monotonic()
    rc = run(cmd, log, timeout=seconds + 120)
    took = time.monotonic() - started
    with open(log, errors="replace") as f:
        text = f.read()
    executions = re.findall(r"^stat::number_of_executed_units: *(\d+)", text, re.M)
    if not executions:
        runs = re.findall(r"^#(\d+)\s", text, re.M)
        executions = runs[-1:] if runs else ["?"]
    found = rc != 0 and bool(FINDING.search(text))
    return found, took, executions[-1], log


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=int, default=120, help="longest fuzzing time per fault (default 120)")
    parser.add_argument("--baseline-seconds", type=int, default=20, help="fuzzing time of the unbroken tree per target")
    parser.add_argument("--only", nargs="*", help="the faults to try (default: all)")
    parser.add_argument("--keep", action="store_true", help="keep the scratch copy and its logs")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS", "4")))
    args = parser.parse_args()

    clang = shutil.which("clang++")
    if not clang:
        sys.exit("mutants: clang++ not found (Debian: apt-get install clang)")
    faults = read_faults(FAULTS)
    if args.only:
        unknown = set(args.only) - {f["fault"] for f in faults}
        if unknown:
            sys.exit(f"mutants: no such fault: {', '.join(sorted(unknown))}")
        faults = [f for f in faults if f["fault"] in args.only]

    started = time.monotonic()
    os.makedirs(os.path.join(ROOT, "out"), exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="mutants-", dir=os.path.join(ROOT, "out"))
    tree = os.path.join(scratch, "tree")
    for part in COPIED:
        source = os.path.join(ROOT, part)
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(tree, part), ignore=shutil.ignore_patterns("__pycache__"))
        else:
            os.makedirs(os.path.dirname(os.path.join(tree, part)), exist_ok=True)
            shutil.copy2(source, os.path.join(tree, part))
    build_dir = os.path.join(scratch, "build")
    print(f"== scratch copy in {scratch}", flush=True)
    if run(["cmake", "-S", tree, "-B", build_dir, "-G", "Unix Makefiles", f"-DCMAKE_CXX_COMPILER={clang}",
            "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DVELMORA_FUZZ=ON"], os.path.join(scratch, "configure.log")) != 0:
        sys.exit(f"mutants: configuring failed, see {scratch}/configure.log")

    failed = False
    targets = sorted({f["target"] for f in faults})
    for target in targets:
        if not build(build_dir, target, os.path.join(scratch, f"build-{target}.log"), args.jobs):
            sys.exit(f"mutants: the unbroken {target} does not build, see {scratch}/build-{target}.log")
        found, took, executions, log = fuzz(scratch, build_dir, target, args.baseline_seconds, f"unbroken-{target}")
        print(f"unbroken {target}: {'FINDING' if found else 'no finding'} in {took:.0f} s, {executions} executions",
              flush=True)
        if found:
            print(f"mutants: the unbroken tree fails {target} (log: {log}); nothing below could be told", flush=True)
            sys.exit(1)

    results = []
    for f in faults:
        path = os.path.join(tree, f["file"])
        with open(path, encoding="utf-8") as src:
            original = src.read()
        count = original.count(f["find"])
        if count != 1:
            results.append((f, "DOES NOT APPLY", 0.0, "-", f"the text to replace occurs {count} times in {f['file']}"))
            failed = True
            print(f"{f['fault']}: does not apply ({count} matches in {f['file']})", flush=True)
            continue
        with open(path, "w", encoding="utf-8") as dst:
            dst.write(original.replace(f["find"], f["put"]))
        try:
            blog = os.path.join(scratch, f"build-{f['fault']}.log")
            if not build(build_dir, f["target"], blog, args.jobs):
                # A fault that does not even build is a fault in this list.
                results.append((f, "DOES NOT BUILD", 0.0, "-", blog))
                failed = True
                print(f"{f['fault']}: does not build (log: {blog})", flush=True)
                continue
            found, took, executions, log = fuzz(scratch, build_dir, f["target"], args.seconds, f["fault"])
            verdict = "caught" if found else "SURVIVED"
            failed |= not found
            results.append((f, verdict, took, executions, log))
            print(f"{f['fault']}: {verdict} by {f['target']} in {took:.0f} s, {executions} executions", flush=True)
        finally:
            with open(path, "w", encoding="utf-8") as dst:
                dst.write(original)

    print("\n== summary")
    width = max(len(r[0]["fault"]) for r in results) if results else 10
    for f, verdict, took, executions, _ in results:
        print(f"{f['fault']:<{width}}  {f['target']:<13}  {verdict:<14}  {took:6.1f} s  {executions:>9} executions")
    print(f"{sum(r[1] == 'caught' for r in results)} of {len(results)} faults caught; "
          f"{time.monotonic() - started:.0f} s in all (at most {args.seconds} s of fuzzing per fault)")
    if not args.keep and not failed:
        shutil.rmtree(scratch, ignore_errors=True)
    elif failed:
        print(f"logs kept in {scratch}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
