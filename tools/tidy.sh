#!/usr/bin/env bash
# clang-tidy over the portable core with the checks of .clang-tidy; any warning
# fails the run.
#
#   tools/tidy.sh [build-dir]
#
# build-dir holds compile_commands.json of a native build (default build-tidy;
# configured here when it has none). Environment: CLANG_TIDY (default clang-tidy),
# JOBS (files checked at once, default 2).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${1:-$ROOT/build-tidy}
CLANG_TIDY=${CLANG_TIDY:-clang-tidy}
JOBS=${JOBS:-2}

if ! command -v "$CLANG_TIDY" >/dev/null; then
  echo "tools/tidy.sh: $CLANG_TIDY not found (Debian: apt-get install clang-tidy)" >&2
  exit 2
fi
if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
  echo "== configuring $BUILD_DIR for its compile_commands.json"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G "Unix Makefiles" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi

cd "$ROOT"
files=()
while IFS= read -r f; do files+=("$f"); done < <(
  # stb_image_build.cpp only builds the third-party decoder's implementation;
  # the simulator's ball drawing, which the tests and benchmarks paint with, is checked too.
  { find src/model src/vision src/geometry src/assets src/rules src/app -name '*.cpp' ! -name stb_image_build.cpp 2>/dev/null
    echo tools/table-sim/ball_art.cpp; } | sort)
echo "== clang-tidy over ${#files[@]} files ($("$CLANG_TIDY" --version | sed -n 's/.*version \([0-9.]*\).*/\1/p' | head -1))"

# One process per file, JOBS at a time; the exit codes are collected by xargs.
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n1 -P"$JOBS" "$CLANG_TIDY" -p "$BUILD_DIR" --quiet --warnings-as-errors='*' \
  2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Use -system-headers' >&2) ||
  status=$?

if [ "$status" -ne 0 ]; then
  echo "== clang-tidy: findings above" >&2
  exit 1
fi
echo "== clang-tidy: clean"
