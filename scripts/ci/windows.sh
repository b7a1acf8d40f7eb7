#!/usr/bin/env bash
# Cross-builds for Windows (preset "windows", directory build-windows) with warnings as errors
# and runs the tests under Wine, in a fresh Wine prefix that is removed at the end: the unit
# tests, and the parity runs against the Linux build (directory build, its analyser built here
# when missing), whose reports and everything else they leave must be byte-identical. Then packs
# the zip (build-windows/tresk-<version>-win64.zip): tresk.exe, the README, the demo host.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install/windows-deps.sh

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tresk-wine.XXXXXX")
export WINEPREFIX
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=wineserver
# One Wine server for the prefix, kept running for all the tests (a server that ends after each
# program's last races with the next program's start), stopped before the prefix goes.
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
"$wineserver" -p </dev/null >/dev/null 2>&1

cmake --preset default >/dev/null
cmake --build --preset default --target tresk
cmake --preset windows -DTRESK_PARITY_REFERENCE="$PWD/build/tresk" >/dev/null
cmake --build --preset windows
# On a loaded machine Wine now and then fails to start a program, which then fails at once with
# no output: a failed test runs once more, and only a second failure counts.
ctest --test-dir build-windows --output-on-failure --repeat until-pass:2 \
  -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
(cd build-windows && cpack -G ZIP >/dev/null)
zip=$(ls build-windows/tresk-*-win64.zip)
listing=$(cmake -E tar tf "$zip")
for member in tresk.exe README.md demo-host/ODAX/SYSPATHS.CFG demo-host/ODAX/DATA/NETWORK.LOG; do
  grep -q "^[^/]*/$member\$" <<<"$listing" || { echo "$zip lacks $member" >&2; exit 1; }
done
echo "$zip"
