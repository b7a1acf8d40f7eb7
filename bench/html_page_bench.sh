#!/usr/bin/env bash
# The HTML report of a year (tresk report --period year --format html): the page's size and the
# time headless Chromium takes to open it, for a host of 40 nodes and one of 1500. See
# bench/README.md. Usage: bench/html_page_bench.sh [--rounds N] [--tresk PATH] [--keep]
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=5
TRESK=""
KEEP=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) ROUNDS=$2; shift 2 ;;
    --tresk) TRESK=$(realpath "$2"); shift 2 ;;
    --keep) KEEP=1; shift ;;
    *) echo "html_page_bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

"$SOURCE_DIR/bench/install-bench-deps.sh"
"$SOURCE_DIR/scripts/install/deps.sh"  # Chromium, Node and the driver of the browser tests
if [[ -z "$TRESK" ]]; then
  build="$SOURCE_DIR/build-release"
  cmake -S "$SOURCE_DIR" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target tresk >/dev/null
  TRESK=$build/tresk
fi
libfaketime=$(find /usr/lib -path "*/$(uname -m)-*/faketime/libfaketime.so.1" 2>/dev/null | head -n 1)
[[ -n "$libfaketime" ]] || { echo "libfaketime is not installed (Debian package faketime)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tresk-html-bench.XXXXXX")
if [[ $KEEP -eq 0 ]]; then trap 'rm -rf "$work"' EXIT; else echo "trees kept in $work"; fi

printf '%-8s %10s %12s\n' nodes "page kB" "opens in ms"
for nodes in 40 1500; do
  host=$work/nodes$nodes
  python3 "$SOURCE_DIR/bench/make_corpus.py" --today 2026-12-31 --days 364 --size 64M \
    --nodes "$nodes" --pool 4000 "$host" >/dev/null 2>&1
  env LD_PRELOAD="$libfaketime" FAKETIME="@2026-12-31 12:00:00" "$TRESK" report \
    --host "$host/ODAX" --period year --format html --output "$host.html"
  bytes=$(stat -c %s "$host.html")
  ms=$(node "$SOURCE_DIR/bench/page_load.mjs" "$host.html" "$ROUNDS")
  printf '%-8s %10d %12s\n' "$nodes" $((bytes / 1024)) "$ms"
done
