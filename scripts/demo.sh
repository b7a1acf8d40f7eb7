#!/usr/bin/env bash
# Builds the analyser and runs it on a fresh copy of the demo host, outside the checkout, at the
# date the demo's logs were written for (so its calls fall inside the scanned window).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target tresk >/dev/null

demo_date="2026-12-22 09:30:00"
host=$(mktemp -d "${TMPDIR:-/tmp}/tresk-demo.XXXXXX")
cp -r examples/demo-host/. "$host"
binary=$PWD/build/tresk
cd "$host/ODAX"
status=0
if command -v faketime >/dev/null; then
  faketime "$demo_date" "$binary" NETWORKID=1 || status=$?
else
  echo "(faketime is not installed: running at today's date, the demo's calls may fall outside the window)"
  "$binary" NETWORKID=1 || status=$?
fi
echo
echo "The demo host ran in $host/ODAX (report: tresk.txt; exit status $status)."
exit "$status"
