#!/usr/bin/env bash
# Packs the Windows release: out/velmora-<version>-win64.zip with
#   velmora.exe       the program, from the MinGW-w64 build
#   使用说明.txt      the user guide (docs/user-guide.zh.txt: UTF-8 with BOM, CRLF)
#   LICENSE
#
#   tools/release/make_release.sh [--build]
#
# The version comes from the VERSION file at the top of the tree, which the
# exe's version resource is built from as well. The exe is taken from
# $BUILD_WIN (default build-win); it is built there first when it is missing
# or when --build is given. The script refuses an exe whose version resource
# does not carry VERSION (an exe built before the last version change).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$ROOT"
BUILD_WIN=${BUILD_WIN:-$ROOT/build-win}
OUT=${OUT:-$ROOT/out}
JOBS=${JOBS:-2}
PYTHON=${PYTHON:-python3}

build=0
for arg in "$@"; do
  case "$arg" in
    --build) build=1 ;;
    *) echo "usage: tools/release/make_release.sh [--build]" >&2; exit 2 ;;
  esac
done

version=$(head -n1 VERSION | tr -d '[:space:]')
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "make_release: VERSION must hold major.minor.patch, not '$version'" >&2
  exit 1
fi

exe=$BUILD_WIN/velmora.exe
if [ "$build" -eq 1 ] || [ ! -f "$exe" ]; then
  echo "== Windows build in $BUILD_WIN"
  cmake -S "$ROOT" -B "$BUILD_WIN" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_WIN" -j"$JOBS" --target velmora
fi
[ -f "$exe" ] || { echo "make_release: no $exe" >&2; exit 1; }

name=velmora-$version-win64
zip=$OUT/$name.zip
mkdir -p "$OUT"
rm -f "$zip"

# The shipped exe carries no debug information (nor the build machine's paths
# inside it); code and resources are those of the built one.
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
STRIP=${STRIP:-x86_64-w64-mingw32-strip}
if command -v "$STRIP" >/dev/null; then
  "$STRIP" --strip-debug -o "$staged/velmora.exe" "$exe"
else
  echo "make_release: $STRIP not found; shipping the exe with its debug information" >&2
  cp "$exe" "$staged/velmora.exe"
fi

# Deterministic archive: fixed order, and every entry dated at the last commit
# (or SOURCE_DATE_EPOCH). Python's zipfile marks the Chinese name as UTF-8
# (flag bit 11), which Windows' own unzipping honours; the entries are marked
# as made on Unix, since Info-ZIP's unzip would otherwise read the name as a
# DOS code page.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
"$PYTHON" - "$zip" "$version" "$staged/velmora.exe" "$ROOT/docs/user-guide.zh.txt" "$ROOT/LICENSE" <<'PY'
import os, sys, time, zipfile

zip_path, version, exe, guide, licence = sys.argv[1:]

# The exe's version resource holds its version strings in UTF-16LE, each
# ending in a NUL character.
with open(exe, 'rb') as f:
    exe_bytes = f.read()
if exe_bytes[:2] != b'MZ':
    sys.exit('make_release: velmora.exe is not a Windows program')
if (version + '\0').encode('utf-16-le') not in exe_bytes:
    sys.exit(f'make_release: velmora.exe does not carry version {version}; rebuild it: make_release.sh --build')

with open(guide, 'rb') as f:
    guide_bytes = f.read()
if not guide_bytes.startswith(b'\xef\xbb\xbf') or b'\n' in guide_bytes.replace(b'\r\n', b''):
    sys.exit(f'make_release: {guide} must be UTF-8 with BOM and CRLF line ends')

stamp = time.gmtime(max(int(os.environ['SOURCE_DATE_EPOCH']), 315532800))[:6]  # zip dates start in 1980
entries = [('velmora.exe', exe_bytes, 0o755), ('使用说明.txt', guide_bytes, 0o644),
           ('LICENSE', open(licence, 'rb').read(), 0o644)]
with zipfile.ZipFile(zip_path, 'w') as z:
    for arcname, data, mode in entries:
        info = zipfile.ZipInfo(arcname, date_time=stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3  # Unix
        info.external_attr = ((0o100000 | mode) << 16) | 0x20  # regular file; DOS archive bit
        z.writestr(info, data, compresslevel=9)
PY

echo "== $zip"
if command -v unzip >/dev/null; then
  unzip -l "$zip"
else
  "$PYTHON" -m zipfile -l "$zip"
fi
sha256sum "$zip"
