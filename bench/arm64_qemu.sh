#!/usr/bin/env bash
# An indication, not a goal: the 64-bit ARM build's vector scan against the same build without
# it (the scalar reference), each on one core under qemu's user-mode emulator, on one generated
# day file. Emulated time says nothing of a real ARM processor's speed; the ratio between the two
# builds says what the vector path saves there. Usage: bench/arm64_qemu.sh [--size S] [--rounds N]
set -euo pipefail

SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
SIZE=16M
ROUNDS=3
while [[ $# -gt 0 ]]; do
  case "$1" in
    --size) SIZE=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    -h | --help) sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "arm64_qemu.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ "$ROUNDS" =~ ^[1-9][0-9]*$ ]] || { echo "arm64_qemu.sh: --rounds needs a positive number" >&2; exit 2; }

"$SOURCE_DIR/scripts/install/cross-deps.sh"

toolchain=$SOURCE_DIR/cmake/toolchains/aarch64-linux-gnu.cmake
emulator=$SOURCE_DIR/cmake/run-under-qemu.sh
build() {
  local dir=$1
  shift
  mkdir -p "$dir"
  if ! { cmake -S "$SOURCE_DIR" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" && cmake --build "$dir" --target tresk; } \
    >"$dir/bench-build.log" 2>&1; then
    tail -30 "$dir/bench-build.log" >&2
    echo "arm64_qemu.sh: the build in $dir failed" >&2
    exit 1
  fi
}
vector_dir=$SOURCE_DIR/build-bench-aarch64
scalar_dir=$SOURCE_DIR/build-bench-aarch64-scalar
echo "== building the ARM64 Release binaries (vector and scalar)"
build "$vector_dir" -DTRESK_VECTOR=ON
build "$scalar_dir" -DTRESK_VECTOR=OFF

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tresk-arm64.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
python3 "$SOURCE_DIR/bench/make_corpus.py" "$WORK/tree" --size "$SIZE" --days 0 >/dev/null 2>&1
bytes=$(cat "$WORK"/tree/ODAX/DATA/netlog* | wc -c)

# One core of this machine for both, so the emulator's own threads do not blur the comparison.
cpu=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -1 | awk -F- '{ print $NF }')
# Processor time (user + system) of one run, in seconds.
cpu_seconds() {
  local binary=$1 report=$WORK/time.txt
  (cd "$WORK/tree/ODAX" && TRESK_DRIVE_C="$WORK/tree" /usr/bin/time -f '%U %S' -o "$report" \
    taskset -c "$cpu" "$emulator" aarch64 aarch64-linux-gnu "$binary" NETWORKID=1 >/dev/null 2>&1)
  awk '{ printf "%.3f\n", $1 + $2 }' "$report"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$WORK/vector.times"
: >"$WORK/scalar.times"
for ((r = 0; r < ROUNDS; r++)); do
  cpu_seconds "$vector_dir/tresk" >>"$WORK/vector.times"
  cp "$WORK/tree/ODAX/tresk.txt" "$WORK/vector.txt"
  cpu_seconds "$scalar_dir/tresk" >>"$WORK/scalar.times"
  cmp -s "$WORK/tree/ODAX/tresk.txt" "$WORK/vector.txt" ||
    { echo "arm64_qemu.sh: the two builds wrote different reports" >&2; exit 1; }
done
t_vector=$(median <"$WORK/vector.times")
t_scalar=$(median <"$WORK/scalar.times")
echo "== ARM64 under qemu, one core, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }') MiB, medians of $ROUNDS, commit $(git -C "$SOURCE_DIR" rev-parse --short HEAD 2>/dev/null || echo '?')"
echo "  vector path  ${t_vector} s of processor time"
echo "  scalar build ${t_scalar} s"
echo "  vector/scalar $(awk -v a="$t_vector" -v b="$t_scalar" 'BEGIN { printf "%.2f", a / b }')  (an indication; the same report)"
