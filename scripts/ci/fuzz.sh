#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang, directory build-fuzz) and runs each for a
# bounded time from its seed corpus in fuzz/corpus/<target>. The seeds are copied to a working
# corpus first, so what the fuzzer adds never lands in the repository.
#   scripts/ci/fuzz.sh [seconds-per-target] [target...]    (default 180 s, every target)
# Fails when a target crashes or breaks a property; the input is kept as
# build-fuzz/findings/<target>-crash-* for a regression seed.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-180}
shift || true
scripts/install/fuzz-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Longest input worth trying per target: day files need room for several calls; names, dates,
# numbers and records are short.
declare -A max_len=(
  [day_file]=8192 [call_lines]=8192 [report_format]=512 [number_value]=256 [day_number]=128
  [system_paths]=512 [net_list]=1024 [resolve_path]=512 [shell_operations]=1024 [html_page]=4096
)
targets=("$@")
# Every target there is, so that a new one is run without being listed here.
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=${source#fuzz/}
    targets+=("${name%_fuzz.cpp}")
  done
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tresk-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/findings
failed=()
for target in "${targets[@]}"; do
  binary=build-fuzz/fuzz/${target}_fuzz
  [ -x "$binary" ] || { echo "no fuzz target $target" >&2; exit 2; }
  mkdir -p "$work/$target"
  cp fuzz/corpus/"$target"/* "$work/$target"/
  echo "== $target: ${seconds}s"
  # -timeout catches hangs, -rss_limit_mb runaway memory; both count as findings.
  if ! "$binary" -max_total_time="$seconds" -max_len="${max_len[$target]:-1024}" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$target-" "$work/$target" >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log" >&2
    failed+=("$target")
  else
    grep -E '^stat::number_of_executed_units|^Done' "$work/$target.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets with findings: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
echo "no findings"
