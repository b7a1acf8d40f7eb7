#!/usr/bin/env bash
# Writes the demo host's report as an HTML page (tresk report --format html, at the date the
# demo's logs were written for) and its screenshots, which the README shows: the first screen at
# 1280x800 (docs/demo-report.png) and the whole page at that width, in dark mode
# (docs/demo-report-dark.png). The page is left in build/demo-report.html.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install/deps.sh
cmake --preset default >/dev/null
cmake --build build --target tresk >/dev/null

host=$(mktemp -d "${TMPDIR:-/tmp}/tresk-demo-report.XXXXXX")
trap 'rm -rf "$host"' EXIT
cp -r examples/demo-host/. "$host"
# Named by its own directory, not by the temporary one it sits in.
(cd "$host" && faketime "2026-12-22 09:30:00" "$OLDPWD/build/tresk" report --host ODAX \
  --format html --output "$OLDPWD/build/demo-report.html")
node tests/browser/screenshot.mjs build/demo-report.html docs/demo-report.png 1280x800
node tests/browser/screenshot.mjs --full-page build/demo-report.html docs/demo-report-dark.png \
  1280x800 dark
echo "build/demo-report.html, docs/demo-report.png, docs/demo-report-dark.png"
