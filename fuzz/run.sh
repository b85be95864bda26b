#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a while.
#
#   fuzz/run.sh [seconds] [target...]
#
# seconds   per target, default 60
# target    fuzz_locator, fuzz_settings, fuzz_bmp (default: all three)
#
# Environment: BUILD_DIR (default build-fuzz), JOBS (default 2: build jobs),
# WORKERS (default 1: fuzzing processes per target, each for the whole time,
# sharing the corpus; the executions printed are their sum).
# The growing corpus of each target is kept in $BUILD_DIR/corpus/<target>
# (seeded from fuzz/seeds/<target> where that exists), so a later run goes on
# from where the last one stopped. A crash leaves its input in
# $BUILD_DIR/findings/<target>/ and makes the script exit non-zero; replay it with
#   $BUILD_DIR/fuzz/<target> <file>
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
SECONDS_PER_TARGET=${1:-60}
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(fuzz_locator fuzz_settings fuzz_bmp)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-fuzz}
JOBS=${JOBS:-2}
WORKERS=${WORKERS:-1}

case "$SECONDS_PER_TARGET" in
  ''|*[!0-9]*) echo "usage: fuzz/run.sh [seconds] [target...]" >&2; exit 2 ;;
esac

CXX_COMPILER=$(command -v clang++ || true)
if [ -z "$CXX_COMPILER" ]; then
  echo "fuzz/run.sh: clang++ not found (Debian: apt-get install clang libclang-rt-dev)" >&2
  exit 2
fi

mkdir -p "$BUILD_DIR"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)  # the workers run in folders of their own

echo "== building the fuzz targets in $BUILD_DIR"
cmake -S "$ROOT" -B "$BUILD_DIR" -G "Unix Makefiles" -DCMAKE_CXX_COMPILER="$CXX_COMPILER" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target "${TARGETS[@]}"

failed=0
summary=()
for target in "${TARGETS[@]}"; do
  corpus=$BUILD_DIR/corpus/$target
  findings=$BUILD_DIR/findings/$target
  log=$BUILD_DIR/$target.log
  mkdir -p "$corpus" "$findings"
  seeds=()
  [ -d "$ROOT/fuzz/seeds/$target" ] && seeds=("$ROOT/fuzz/seeds/$target")
  options=(-max_total_time="$SECONDS_PER_TARGET" -print_final_stats=1 -artifact_prefix="$findings/")
  [ "$target" = fuzz_bmp ] && options+=(-dict="$ROOT/fuzz/bmp.dict")
  logs=("$log")
  if [ "$WORKERS" -gt 1 ]; then
    # Each worker writes fuzz-<n>.log in the current folder: run in a folder of the target's own.
    rm -rf "$BUILD_DIR/workers/$target"
    mkdir -p "$BUILD_DIR/workers/$target"
    options+=(-jobs="$WORKERS" -workers="$WORKERS")
  fi

  echo "== $target for ${SECONDS_PER_TARGET}s, $WORKERS worker(s) (log: $log)"
  rc=0
  (cd "$BUILD_DIR/workers/$target" 2>/dev/null || true
   "$BUILD_DIR/fuzz/$target" "${options[@]}" "$corpus" "${seeds[@]}") >"$log" 2>&1 || rc=$?
  if [ "$WORKERS" -gt 1 ]; then
    logs=("$BUILD_DIR/workers/$target"/fuzz-*.log)
    grep -q -E 'ERROR|check failed|runtime error' "${logs[@]}" && rc=1
  fi
  executed=$(cat "${logs[@]}" | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }')
  done_line=$(cat "${logs[@]}" | grep -E '^#[0-9]+[[:space:]]+DONE' | tail -1 || true)
  [ -n "$done_line" ] && echo "$done_line"
  if [ "$rc" -ne 0 ]; then
    failed=1
    cat "${logs[@]}" | grep -E 'ERROR|check failed|runtime error|SUMMARY' | head -20 || true
    summary+=("$target: FAILED (exit $rc) after ${executed:-?} executions; inputs in $findings")
  else
    summary+=("$target: ${executed:-?} executions in ${SECONDS_PER_TARGET}s, corpus $(find "$corpus" -type f | wc -l) inputs, no finding")
  fi
done

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
