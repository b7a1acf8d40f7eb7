#!/usr/bin/env bash
# Builds the analyser in a build directory of its own, with the tests off (so CMake, a C++
# compiler and Ninja are all it needs), and runs it on a fresh copy of the demo host outside the
# checkout, at the date the demo's logs were written for (so its calls fall inside the window).
# The copy is kept for a look until the next demo run, which removes it.
set -euo pipefail
# Started with no environment (env -i), the shell's own PATH is not exported, and CMake cannot
# find its modules without one.
printenv PATH >/dev/null || export PATH=/usr/local/bin:/usr/bin:/bin
cd "$(dirname "$0")/.."
scripts/install/demo-deps.sh

build="build-demo"
echo "Building the analyser… (in $build/, tests off)"
mkdir -p "$build"
# Quiet when it works; the whole output of the failing step when it does not.
if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    >"$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  echo "The build could not be configured (the output above is in $build/configure.log)." >&2
  exit 1
fi
if ! cmake --build "$build" --target tresk >"$build/build.log" 2>&1; then
  grep -v '^\[[0-9]*/[0-9]*\] ' "$build/build.log" >&2 # all but Ninja's progress lines
  echo "The analyser did not build (the compiler's output above is in $build/build.log)." >&2
  exit 1
fi
binary=$PWD/$build/tresk

# A demo host is recognised by the marker this script leaves in it, so nothing else with a
# similar name is touched.
tmp=${TMPDIR:-/tmp}
marker=.tresk-demo-host
for earlier in "$tmp"/tresk-demo.*; do
  if [ -d "$earlier" ] && [ ! -L "$earlier" ] && [ -O "$earlier" ] && [ -f "$earlier/$marker" ]; then
    rm -rf -- "$earlier"
  fi
done
host=$(mktemp -d "$tmp/tresk-demo.XXXXXX")
echo "A demo host made by scripts/demo.sh; its next run removes it." >"$host/$marker"
cp -r examples/demo-host/. "$host"

demo_date="2026-12-22 09:30:00"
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
echo "It stays there until the next demo run."
exit "$status"
