#!/usr/bin/env bash
# Times the analyser against grep, cat and cp on generated host trees, side by side in one run.
# See bench/README.md for what it measures. Usage: bench/run_bench.sh [options]
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: bench/run_bench.sh [options]

  --rounds N          timed rounds of each command, alternating (default 5; env ROUNDS)
  --size S            size of the day-file corpus (default 1G; env BENCH_SIZE)
  --record S          the large single call record (default 512M; env RECORD_SIZE)
  --small-record S    the record it is compared with (default 128M; env SMALL_RECORD_SIZE)
  --long-lines S      corpus of 10 MiB lines (default 256M; env LONG_LINES_SIZE)
  --network-log S     network.log for the archive copy (default 256M; env NETWORK_LOG_SIZE)
  --seed N            corpus seed (default 1993; env SEED)
  --quick             smoke run: 64M corpus, 32M/8M records, 32M lines and log, 3 rounds
  --only LIST         comma list of parts to run: scan,workers,ceiling,onecore,reportlarge,
                      small,record,lines,archive,report,lookups (default all)
  --lookups N         network slots and files in the data directory of the lookups part
                      (default 30000; env LOOKUPS)
  --small-runs N      runs of the demo host per timed round (default 200; env SMALL_RUNS)
  --year-size S       a year of day files for the report mode (default 1G; env YEAR_SIZE)
  --tresk PATH        time this binary instead of building one
  --build-dir DIR     Release build directory (default build-release in the source tree)
  --keep              keep the generated trees (their location is printed)
Sizes take k, M and G suffixes (binary multiples).
EOF
}

SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
ROUNDS=${ROUNDS:-5}
BENCH_SIZE=${BENCH_SIZE:-1G}
RECORD_SIZE=${RECORD_SIZE:-512M}
SMALL_RECORD_SIZE=${SMALL_RECORD_SIZE:-128M}
LONG_LINES_SIZE=${LONG_LINES_SIZE:-256M}
NETWORK_LOG_SIZE=${NETWORK_LOG_SIZE:-256M}
YEAR_SIZE=${YEAR_SIZE:-1G}
SEED=${SEED:-1993}
SMALL_RUNS=${SMALL_RUNS:-200}
ONLY=scan,workers,ceiling,onecore,reportlarge,small,record,lines,archive,report,lookups
LOOKUPS=${LOOKUPS:-30000}
TRESK=""
BUILD_DIR="$SOURCE_DIR/build-release"
KEEP=0

while [[ $# -gt 0 ]]; do
  case "$1" in
    --rounds) ROUNDS=$2; shift 2 ;;
    --size) BENCH_SIZE=$2; shift 2 ;;
    --record) RECORD_SIZE=$2; shift 2 ;;
    --small-record) SMALL_RECORD_SIZE=$2; shift 2 ;;
    --long-lines) LONG_LINES_SIZE=$2; shift 2 ;;
    --network-log) NETWORK_LOG_SIZE=$2; shift 2 ;;
    --year-size) YEAR_SIZE=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    --small-runs) SMALL_RUNS=$2; shift 2 ;;
    --quick)
      BENCH_SIZE=64M RECORD_SIZE=32M SMALL_RECORD_SIZE=8M LONG_LINES_SIZE=32M
      NETWORK_LOG_SIZE=32M YEAR_SIZE=64M ROUNDS=3 SMALL_RUNS=20
      shift ;;
    --only) ONLY=$2; shift 2 ;;
    --lookups) LOOKUPS=$2; shift 2 ;;
    --tresk) TRESK=$(realpath "$2"); shift 2 ;;
    --build-dir) BUILD_DIR=$(realpath -m "$2"); shift 2 ;;
    --keep) KEEP=1; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run_bench.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
[[ "$ROUNDS" =~ ^[1-9][0-9]*$ ]] || { echo "run_bench.sh: --rounds needs a positive number" >&2; exit 2; }
[[ "$SMALL_RUNS" =~ ^[1-9][0-9]*$ ]] || { echo "run_bench.sh: --small-runs needs a positive number" >&2; exit 2; }

wants() { [[ ",$ONLY," == *",$1,"* ]]; }

# --- tools ------------------------------------------------------------------------------

"$SOURCE_DIR/bench/install-bench-deps.sh"

if [[ -z "$TRESK" ]]; then
  echo "== building Release binary in $BUILD_DIR"
  generator=()
  if [[ ! -f "$BUILD_DIR/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  build_log=$(mktemp)
  if ! { cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$BUILD_DIR" --target tresk tresk_scan_path; } >"$build_log" 2>&1; then
    tail -30 "$build_log" >&2
    echo "run_bench.sh: the Release build failed" >&2
    rm -f "$build_log"
    exit 1
  fi
  rm -f "$build_log"
  TRESK="$BUILD_DIR/tresk"
fi
[[ -x "$TRESK" ]] || { echo "run_bench.sh: no analyser binary at $TRESK" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/tresk-bench.XXXXXX")
cleanup() {
  if [[ $KEEP -eq 1 ]]; then
    echo "trees kept in $WORK"
  else
    rm -rf "$WORK"
  fi
}
trap cleanup EXIT

# --- measuring --------------------------------------------------------------------------

now_ns() { date +%s%N; }

# Runs the command and appends its wall time in seconds to the named file. A failing command
# is noted once per file in $WORK/failures, the timing is kept all the same.
timed() {
  local into=$1 rc=0 t0 t1
  shift
  t0=$(now_ns)
  "$@" || rc=$?
  t1=$(now_ns)
  echo "$(( t1 - t0 ))" | awk '{ printf "%.6f\n", $1 / 1e9 }' >>"$into"
  if [[ $rc -ne 0 ]] && ! grep -qx "$into $rc" "$WORK/failures" 2>/dev/null; then
    echo "$into $rc" >>"$WORK/failures"
    echo "   warning: $(basename "$into" .times) exited with status $rc" >&2
  fi
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak resident memory of one run of the command (a program, not a shell function), in KiB.
peak_kib() {
  local report=$WORK/time-v.txt
  rm -f "$report"
  # Output to a file: GNU grep stops at the first match when it writes to /dev/null.
  /usr/bin/time -v -o "$report" "$@" >"$WORK/peak.out" 2>&1 || true
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$report"
}

bytes_of() { cat "$@" | wc -c; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
rate() { awk -v b="$1" -v t="$2" 'BEGIN { if (t > 0) printf "%.0f MiB/s", b / 1048576 / t; else print "n/a" }'; }
secs() { awk -v t="$1" 'BEGIN { printf "%.3f s", t }'; }

# The analyser as a sysop starts it: in the host's main directory. The drive of the DOS paths
# in syspaths.cfg is the tree's root.
run_tresk() {
  local root=$1 out=$2
  (cd "$root/ODAX" && TRESK_DRIVE_C="$root" "$TRESK" NETWORKID=1 >"$out" 2>&1)
}
# The same on the processors of a taskset list.
run_tresk_on() {
  local cpus=$1 root=$2 out=$3
  (cd "$root/ODAX" && TRESK_DRIVE_C="$root" taskset -c "$cpus" "$TRESK" NETWORKID=1 >"$out" 2>&1)
}

# The processors this script may run on, one number a line (from taskset's list, "0-3,8").
usable_cpus() {
  taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | awk -F- '{ last = NF > 1 ? $2 : $1; for (c = $1; c <= last; c++) print c }'
}
mapfile -t CPUS < <(usable_cpus)
# The first N of them as a taskset list.
first_cpus() { printf '%s\n' "${CPUS[@]:0:$1}" | paste -sd, -; }

# The six filter keywords, as grep and rg take them.
KEYWORDS=(-e 'Network Transfer' -e Remote -e Pending -e Send -e Receive -e Connect)

# The same run under /usr/bin/time; prints tresk's peak memory in KiB.
tresk_peak_kib() {
  local root=$1 out=$2 report=$WORK/time-v.txt
  rm -f "$report"
  (cd "$root/ODAX" && TRESK_DRIVE_C="$root" /usr/bin/time -v -o "$report" "$TRESK" NETWORKID=1 \
    >"$out" 2>&1) || echo "   warning: tresk exited with status $? (see $out)" >&2
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$report"
}

make_tree() {
  local root=$1
  shift
  python3 "$SOURCE_DIR/bench/make_corpus.py" "$root" --seed "$SEED" "$@" 2>/dev/null
}

check_report() {
  local root=$1 out=$2
  if [[ ! -s "$root/ODAX/tresk.txt" ]]; then
    echo "   warning: no report file was written; see $out" >&2
  fi
}

SUMMARY=$WORK/summary.txt
: >"$SUMMARY"
say() { echo "$*" | tee -a "$SUMMARY"; }

commit=$(git -C "$SOURCE_DIR" rev-parse --short HEAD 2>/dev/null || echo "not a git checkout")
say "== $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC'), $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//'), commit $commit, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== $TRESK; $(grep --version | head -1); work dir $WORK"
# The form of the line scan the program chooses at run time on this processor, as a tool built
# beside it says (a binary given with --tresk has none beside it unless built so).
if [[ -x "$(dirname "$TRESK")/tresk_scan_path" ]]; then
  scan_path=$("$(dirname "$TRESK")/tresk_scan_path")
else
  scan_path="not known (no tresk_scan_path beside $TRESK)"
fi
say "== scan path: $scan_path"

# --- 1. full run against grep, rg and cat, on all cores ------------------------------------

scan_root=$WORK/scan
if wants scan || wants workers || wants ceiling || wants onecore || wants reportlarge; then
  echo "== generating $BENCH_SIZE of day files"
  mapfile -t files < <(make_tree "$scan_root" --size "$BENCH_SIZE")
  bytes=$(bytes_of "${files[@]}")
  for f in "${files[@]}"; do cat "$f" >/dev/null; done # warm the page cache
fi

if wants scan; then
  root=$scan_root
  tresk_kib=$(tresk_peak_kib "$root" "$WORK/tresk-scan.out")
  check_report "$root" "$WORK/tresk-scan.out"
  grep_kib=$(peak_kib grep -c -i -F "${KEYWORDS[@]}" "${files[@]}")
  have_rg=0
  command -v rg >/dev/null && have_rg=1
  echo "== timing $ROUNDS rounds over ${#files[@]} files, $(mib "$bytes") MiB"
  for ((i = 1; i <= ROUNDS; i++)); do
    timed "$WORK/tresk.times" run_tresk "$root" "$WORK/tresk-scan.out"
    # Output to a file: GNU grep stops at the first match when it writes to /dev/null.
    timed "$WORK/grep.times" grep -c -i -F "${KEYWORDS[@]}" "${files[@]}" >"$WORK/grep.out"
    if [[ $have_rg -eq 1 ]]; then
      timed "$WORK/rg.times" rg -c -i -F "${KEYWORDS[@]}" "${files[@]}" >"$WORK/rg.out"
    fi
    timed "$WORK/cat.times" cat "${files[@]}" >/dev/null
  done
  t_tresk=$(median "$WORK/tresk.times")
  t_grep=$(median "$WORK/grep.times")
  t_cat=$(median "$WORK/cat.times")
  say ""
  say "Full run on all ${#CPUS[@]} cores, ${#files[@]} day files, $(mib "$bytes") MiB, median of $ROUNDS:"
  say "  tresk  $(secs "$t_tresk")  $(rate "$bytes" "$t_tresk")  peak $(mib $((tresk_kib * 1024))) MiB"
  say "  grep   $(secs "$t_grep")  $(rate "$bytes" "$t_grep")  peak $(mib $((grep_kib * 1024))) MiB"
  if [[ $have_rg -eq 1 ]]; then
    t_rg=$(median "$WORK/rg.times")
    say "  rg     $(secs "$t_rg")  $(rate "$bytes" "$t_rg")  ($(rg --version | head -1), all cores)"
  fi
  say "  cat    $(secs "$t_cat")  $(rate "$bytes" "$t_cat")"
  say "  tresk/grep $(ratio "$t_tresk" "$t_grep")   tresk/cat $(ratio "$t_tresk" "$t_cat") (goal: at most 2.5)"
  if [[ $have_rg -eq 1 ]]; then
    say "  tresk/rg $(ratio "$t_tresk" "$t_rg") (goal: at most 0.35)"
  else
    say "  (rg is not installed: no tresk/rg)"
  fi
fi

# --- 2. throughput against the number of cores, and so of workers ------------------------

# The scan starts a worker for each core it may use (none on one core); taskset gives it the
# first N of this script's cores.
if wants workers; then
  counts=()
  for n in 1 2 4 8; do
    [[ $n -lt ${#CPUS[@]} ]] && counts+=("$n")
  done
  counts+=("${#CPUS[@]}")
  echo "== timing $ROUNDS rounds on ${counts[*]} cores"
  for ((i = 1; i <= ROUNDS; i++)); do
    for n in "${counts[@]}"; do
      timed "$WORK/workers-$n.times" run_tresk_on "$(first_cpus "$n")" "$scan_root" "$WORK/tresk-workers.out"
    done
  done
  t_one=$(median "$WORK/workers-1.times")
  say ""
  say "Throughput against workers, $(mib "$bytes") MiB, median of $ROUNDS:"
  say "  cores  workers  time       throughput   speed-up"
  for n in "${counts[@]}"; do
    t=$(median "$WORK/workers-$n.times")
    workers=$n
    [[ $n -eq 1 ]] && workers="none"
    say "$(printf '  %-5s  %-7s  %-9s  %-11s  %s' "$n" "$workers" "$(secs "$t")" "$(rate "$bytes" "$t")" "$(ratio "$t_one" "$t")")"
  done
  say "  speed-up on ${#CPUS[@]} cores $(ratio "$t_one" "$(median "$WORK/workers-${#CPUS[@]}.times")") (goal: at least 10 on 15 cores)"
fi

# --- 2b. the machine's ceiling: N separate one-core processes against one ----------------------

# What a speed-up on N cores can be here at all: N one-core runs at once, each a process on a core
# of its own reading a day file of its own (a copy, so no two share the page cache's pages),
# against one of them alone. tresk runs on host trees holding one 128 MiB day file each; grep on
# the same files. Whatever they share (the page cache, memory, the last-level cache) slows them
# as it slows the workers of one run.
if wants ceiling; then
  n=${#CPUS[@]}
  ceiling=$WORK/ceiling
  for ((k = 0; k < n; k++)); do
    tree=$ceiling/$k
    mkdir -p "$tree/ODAX/DATA"
    cp "$scan_root/ODAX/syspaths.cfg" "$tree/ODAX/"
    cp "$scan_root/ODAX/DATA/net.0" "$scan_root/ODAX/DATA/define.net" "$tree/ODAX/DATA/"
    cp "${files[$((k % ${#files[@]}))]}" "$tree/ODAX/DATA/"
    cat "$tree"/ODAX/DATA/netlog* >/dev/null
  done
  tresk_alone() { run_tresk_on "${CPUS[0]}" "$ceiling/0" "$WORK/ceiling-0.out"; }
  tresk_together() {
    local k
    for ((k = 0; k < n; k++)); do
      run_tresk_on "${CPUS[$k]}" "$ceiling/$k" "$WORK/ceiling-$k.out" &
    done
    wait
  }
  grep_on() { taskset -c "${CPUS[$1]}" grep -c -i -F "${KEYWORDS[@]}" "$ceiling/$1"/ODAX/DATA/netlog* >"$WORK/ceiling-grep-$1.out"; }
  grep_together() {
    local k
    for ((k = 0; k < n; k++)); do grep_on "$k" & done
    wait
  }
  tresk_alone # warms
  grep -q '[0-9]' "$ceiling/0/ODAX/tresk.txt" || echo "   warning: the ceiling's tresk wrote no report" >&2
  echo "== timing $ROUNDS rounds of 1 and $n one-core processes"
  for ((i = 1; i <= ROUNDS; i++)); do
    timed "$WORK/ceiling-tresk-1.times" tresk_alone
    timed "$WORK/ceiling-tresk-n.times" tresk_together
    timed "$WORK/ceiling-grep-1.times" grep_on 0
    timed "$WORK/ceiling-grep-n.times" grep_together
  done
  t_c1=$(median "$WORK/ceiling-tresk-1.times")
  t_cn=$(median "$WORK/ceiling-tresk-n.times")
  t_g1=$(median "$WORK/ceiling-grep-1.times")
  t_gn=$(median "$WORK/ceiling-grep-n.times")
  each=$(stat -c %s "$ceiling"/0/ODAX/DATA/netlog*)
  ceiling_of() { awk -v n="$n" -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", n * a / b; else print "n/a" }'; }
  say ""
  say "The machine's ceiling: $n one-core processes at once, each on its own core and its own $(mib "$each") MiB day file, against one alone, median of $ROUNDS:"
  say "  tresk (one core each)  1: $(secs "$t_c1")   $n: $(secs "$t_cn")   $n x one / all $(ceiling_of "$t_c1" "$t_cn")"
  say "  grep                   1: $(secs "$t_g1")   $n: $(secs "$t_gn")   $n x one / all $(ceiling_of "$t_g1" "$t_gn")"
  say "  (the most a speed-up of one run on $n cores can be here, for work like each)"
  if wants workers; then
    speedup=$(ratio "$t_one" "$(median "$WORK/workers-${#CPUS[@]}.times")")
    say "  the workers' speed-up on $n cores $speedup is $(awk -v s="$speedup" -v c="$(ceiling_of "$t_c1" "$t_cn")" 'BEGIN { if (c > 0) printf "%.0f%%", 100 * s / c; else print "n/a" }') of tresk's ceiling (goal: a speed-up of at least 10 on 15 cores)"
  fi
  [[ $KEEP -eq 1 ]] || rm -rf "$ceiling"
fi

# --- 3. one core: tresk against grep on the same core -------------------------------------

if wants onecore; then
  core=${CPUS[$((${#CPUS[@]} - 1))]}
  echo "== timing $ROUNDS rounds on core $core"
  for ((i = 1; i <= ROUNDS; i++)); do
    timed "$WORK/onecore-tresk.times" run_tresk_on "$core" "$scan_root" "$WORK/tresk-onecore.out"
    timed "$WORK/onecore-grep.times" taskset -c "$core" grep -c -i -F "${KEYWORDS[@]}" "${files[@]}" >"$WORK/grep.out"
  done
  t_tresk1=$(median "$WORK/onecore-tresk.times")
  t_grep1=$(median "$WORK/onecore-grep.times")
  say ""
  say "One core (taskset -c $core for both), $(mib "$bytes") MiB, median of $ROUNDS:"
  say "  tresk  $(secs "$t_tresk1")  $(rate "$bytes" "$t_tresk1")"
  say "  grep   $(secs "$t_grep1")  $(rate "$bytes" "$t_grep1")"
  say "  tresk/grep $(ratio "$t_tresk1" "$t_grep1") (goal: at most 0.5)"
fi

# --- 3b. the report mode's nodes view against the classic run, on the same large day files ---

# The eight day files of 128 MiB are each shared out in chunks by both modes; the report's
# default period (--days 7) reads the same eight days as the classic run's window.
if wants reportlarge; then
  report_large() { (cd "$scan_root/ODAX" && "$TRESK" report --days 7 >"$WORK/report-large.out" 2>&1); }
  report_large # warms
  grep -q '[0-9]' "$WORK/report-large.out" || echo "   warning: the report mode printed no figures" >&2
  echo "== timing $ROUNDS rounds of the report mode on the day files"
  for ((i = 1; i <= ROUNDS; i++)); do
    timed "$WORK/large-classic.times" run_tresk "$scan_root" "$WORK/tresk-scan.out"
    timed "$WORK/large-report.times" report_large
  done
  t_lclassic=$(median "$WORK/large-classic.times")
  t_lreport=$(median "$WORK/large-report.times")
  say ""
  say "The report mode on the same ${#files[@]} day files, $(mib "$bytes") MiB, median of $ROUNDS:"
  say "  classic run                   $(secs "$t_lclassic")  $(rate "$bytes" "$t_lclassic")"
  say "  tresk report --days 7 (nodes) $(secs "$t_lreport")  $(rate "$bytes" "$t_lreport")"
  say "  report/classic $(ratio "$t_lreport" "$t_lclassic") (goal: at most 1.0)"
fi
[[ $KEEP -eq 1 ]] || rm -rf "$scan_root"

# --- 4. a small run: the demo host against a bare process start ---------------------------

if wants small; then
  libfaketime=$(find /usr/lib -path "*/$(uname -m)-*/faketime/libfaketime.so.1" 2>/dev/null | head -n 1)
  if [[ -z "$libfaketime" ]]; then
    echo "== small: skipped, libfaketime is not installed (Debian package faketime)" >&2
  else
    demo=$WORK/demo
    cp -r "$SOURCE_DIR/examples/demo-host" "$demo"
    # Every command at the date of the demo's logs, through the same preload, so the difference
    # is the analyser's own work: archiving four logs, scanning eight days, writing the report.
    at_demo_date() { env LD_PRELOAD="$libfaketime" FAKETIME="@2026-12-22 09:30:00" "$@"; }
    demo_runs() { (cd "$demo/ODAX" && for ((r = 0; r < SMALL_RUNS; r++)); do at_demo_date "$TRESK" NETWORKID=1; done) >"$WORK/demo.out" 2>&1; }
    version_runs() { for ((r = 0; r < SMALL_RUNS; r++)); do at_demo_date "$TRESK" --version; done >/dev/null; }
    true_runs() { for ((r = 0; r < SMALL_RUNS; r++)); do at_demo_date /bin/true; done; }
    demo_runs
    grep -q 'Node' "$demo/ODAX/tresk.txt" || echo "   warning: the demo host's report has no table" >&2
    echo "== timing $ROUNDS rounds of $SMALL_RUNS runs on the demo host"
    for ((i = 1; i <= ROUNDS; i++)); do
      timed "$WORK/small-demo.times" demo_runs
      timed "$WORK/small-version.times" version_runs
      timed "$WORK/small-true.times" true_runs
    done
    per_run() { awk -v t="$(median "$1")" -v n="$SMALL_RUNS" 'BEGIN { printf "%.2f", t / n * 1000 }'; }
    ms_demo=$(per_run "$WORK/small-demo.times")
    ms_version=$(per_run "$WORK/small-version.times")
    ms_true=$(per_run "$WORK/small-true.times")
    say ""
    say "A small run, the demo host, per run (median of $ROUNDS rounds of $SMALL_RUNS runs):"
    say "  tresk NETWORKID=1 on the demo host  $ms_demo ms"
    say "  tresk --version                     $ms_version ms"
    say "  /bin/true                           $ms_true ms"
    say "  the run costs $(awk -v a="$ms_demo" -v b="$ms_true" 'BEGIN { printf "%.2f", a - b }') ms more than a bare process start"
  fi
fi

# --- 5. one call record of 512 MiB against one of 128 MiB -------------------------------

# Times the analyser on a tree; prints "<median seconds> <peak KiB> <bytes>".
time_tree() {
  local name=$1 root=$2
  shift 2
  mapfile -t tree_files < <(make_tree "$root" "$@")
  local b
  b=$(bytes_of "${tree_files[@]}")
  local kib
  kib=$(tresk_peak_kib "$root" "$WORK/tresk-$name.out") # also warms the cache
  check_report "$root" "$WORK/tresk-$name.out"
  for ((i = 1; i <= ROUNDS; i++)); do
    timed "$WORK/tresk-$name.times" run_tresk "$root" "$WORK/tresk-$name.out"
  done
  echo "$(median "$WORK/tresk-$name.times") $kib $b"
  [[ $KEEP -eq 1 ]] || rm -rf "$root"
}

if wants record; then
  echo "== single call records of $RECORD_SIZE and $SMALL_RECORD_SIZE"
  read -r t_big kib_big b_big < <(time_tree record-big "$WORK/record-big" --single-record "$RECORD_SIZE")
  read -r t_small kib_small b_small < <(time_tree record-small "$WORK/record-small" --single-record "$SMALL_RECORD_SIZE")
  per_big=$(awk -v t="$t_big" -v b="$b_big" 'BEGIN { print t / b }')
  per_small=$(awk -v t="$t_small" -v b="$b_small" 'BEGIN { print t / b }')
  say ""
  say "One call record, median of $ROUNDS:"
  say "  $(mib "$b_big") MiB   $(secs "$t_big")  $(rate "$b_big" "$t_big")  peak $(mib $((kib_big * 1024))) MiB"
  say "  $(mib "$b_small") MiB   $(secs "$t_small")  $(rate "$b_small" "$t_small")  peak $(mib $((kib_small * 1024))) MiB"
  say "  time per MiB, large/small $(ratio "$per_big" "$per_small")  (1.0 is linear)"
fi

# --- 6. lines of 10 MiB -----------------------------------------------------------------

if wants lines; then
  echo "== $LONG_LINES_SIZE of 10 MiB lines"
  read -r t_long kib_long b_long < <(time_tree long-lines "$WORK/long-lines" --long-lines "$LONG_LINES_SIZE")
  say ""
  say "Lines of 10 MiB, $(mib "$b_long") MiB, median of $ROUNDS:"
  say "  tresk  $(secs "$t_long")  $(rate "$b_long" "$t_long")  peak $(mib $((kib_long * 1024))) MiB"
fi

# --- 7. archive copy of network.log against cp ------------------------------------------

if wants archive; then
  root=$WORK/archive
  echo "== archive copy of a $NETWORK_LOG_SIZE network.log"
  mapfile -t logs < <(make_tree "$root" --network-log "$NETWORK_LOG_SIZE")
  log=${logs[0]}
  b_log=$(stat -c %s "$log")
  kib_copy=$(tresk_peak_kib "$root" "$WORK/tresk-archive.out") # warms, makes the day file
  if ! ls "$(dirname "$log")"/netlog??.??? >/dev/null 2>&1; then
    echo "   warning: the analyser wrote no day file from network.log" >&2
  fi
  cp "$log" "$WORK/cp-target" # both then overwrite a file of the same size
  for ((i = 1; i <= ROUNDS; i++)); do
    timed "$WORK/tresk-archive.times" run_tresk "$root" "$WORK/tresk-archive.out"
    timed "$WORK/cp.times" cp "$log" "$WORK/cp-target"
  done
  t_copy=$(median "$WORK/tresk-archive.times")
  t_cp=$(median "$WORK/cp.times")
  say ""
  say "Archive copy of network.log, $(mib "$b_log") MiB, median of $ROUNDS:"
  say "  tresk  $(secs "$t_copy")  $(rate "$b_log" "$t_copy")  peak $(mib $((kib_copy * 1024))) MiB"
  say "  cp     $(secs "$t_cp")  $(rate "$b_log" "$t_cp")"
  say "  tresk/cp $(ratio "$t_copy" "$t_cp")"
  [[ $KEEP -eq 1 ]] || rm -rf "$root"
fi

# --- 8. the report mode's nodes view against the classic run, a year of day files --------

if wants report; then
  # Both run on 31 December of last year (through faketime), so the classic window (DAYS=365)
  # and the report's --period year cover the same 365 day files, whatever today's date.
  year=$(($(date +%Y) - 1))
  libfaketime=$(find /usr/lib -path '*/faketime/libfaketime.so.1' 2>/dev/null | head -n 1)
  if [[ -z "$libfaketime" ]]; then
    echo "== report: skipped, libfaketime is not installed (Debian package faketime)" >&2
  else
    at_year_end() { env LD_PRELOAD="$libfaketime" FAKETIME="@$year-12-31 12:00:00" "$@"; }
    root=$WORK/year
    echo "== generating $YEAR_SIZE of day files over $year"
    mapfile -t files < <(make_tree "$root" --size "$YEAR_SIZE" --days 365 --today "$year-12-31")
    bytes=$(bytes_of "${files[@]}")
    for f in "${files[@]}"; do cat "$f" >/dev/null; done
    classic() { (cd "$root/ODAX" && TRESK_DRIVE_C="$root" at_year_end "$TRESK" NETWORKID=1 DAYS=365 >"$WORK/classic-year.out" 2>&1); }
    report() { (cd "$root/ODAX" && at_year_end "$TRESK" report --period year >"$WORK/report-year.out" 2>&1); }
    # Every call of the year as CSV, and the query database (each written anew).
    calls() { (cd "$root/ODAX" && at_year_end "$TRESK" report --period year --view calls --format csv >"$WORK/calls-year.csv" 2>"$WORK/calls-year.err"); }
    database() { (cd "$root/ODAX" && at_year_end "$TRESK" report --period year --format sqlite --output "$WORK/year.db" >"$WORK/database-year.out" 2>&1); }
    peak() {
      rm -f "$WORK/time-v.txt"
      (cd "$root/ODAX" && TRESK_DRIVE_C="$root" at_year_end /usr/bin/time -v -o "$WORK/time-v.txt" "$TRESK" "$@" >/dev/null 2>&1) || true
      awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time-v.txt"
    }
    kib_classic=$(peak NETWORKID=1 DAYS=365)
    kib_report=$(peak report --period year)
    kib_calls=$(peak report --period year --view calls --format csv)
    kib_database=$(peak report --period year --format sqlite --output "$WORK/year.db")
    echo "== timing $ROUNDS rounds over ${#files[@]} files, $(mib "$bytes") MiB"
    for ((i = 1; i <= ROUNDS; i++)); do
      timed "$WORK/classic-year.times" classic
      timed "$WORK/report-year.times" report
      timed "$WORK/calls-year.times" calls
      timed "$WORK/database-year.times" database
    done
    t_classic=$(median "$WORK/classic-year.times")
    t_report=$(median "$WORK/report-year.times")
    t_calls=$(median "$WORK/calls-year.times")
    t_database=$(median "$WORK/database-year.times")
    n_calls=$(($(wc -l <"$WORK/calls-year.csv") - 1))
    say ""
    say "A year of day files, ${#files[@]} files, $(mib "$bytes") MiB, median of $ROUNDS:"
    say "  classic run (DAYS=365)        $(secs "$t_classic")  $(rate "$bytes" "$t_classic")  peak $(mib $((kib_classic * 1024))) MiB"
    say "  tresk report (nodes, year)    $(secs "$t_report")  $(rate "$bytes" "$t_report")  peak $(mib $((kib_report * 1024))) MiB"
    say "  report/classic $(ratio "$t_report" "$t_classic") (goal: at most 0.6)"
    say "  calls view, CSV               $(secs "$t_calls")  $(rate "$bytes" "$t_calls")  peak $(mib $((kib_calls * 1024))) MiB, $n_calls calls"
    # The database must hold the calls the CSV lists, or its time says nothing.
    db_calls=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM calls").fetchone()[0])' "$WORK/year.db" 2>/dev/null || echo "?")
    [[ "$db_calls" == "$n_calls" ]] || echo "   warning: the database holds $db_calls calls, the CSV $n_calls" >&2
    say "  query database (sqlite)       $(secs "$t_database")  $(rate "$bytes" "$t_database")  peak $(mib $((kib_database * 1024))) MiB, $db_calls calls in $(mib "$(stat -c %s "$WORK/year.db")") MiB"
    say "  calls/nodes $(ratio "$t_calls" "$t_report")  (the goal: at most 2), database/nodes $(ratio "$t_database" "$t_report")  (the goal: at most 3)"
    [[ $KEEP -eq 1 ]] || rm -rf "$root"
  fi
fi

# --- 9. names looked up in a crowded data directory ------------------------------------------

# A net.0 of N slots, each with its net.<k> missing, in a data directory of N other files: every
# missing name is looked up ignoring case, from the directory's listing that the run reads once.
if wants lookups; then
  root=$WORK/lookups
  mkdir -p "$root/ODAX/DATA"
  printf '%-40s%-40s%-40s%240s' 'C:\ODAX' 'C:\ODAX\WORK' 'C:\ODAX\DATA' '' >"$root/ODAX/syspaths.cfg"
  head -c $((LOOKUPS * 16)) /dev/zero >"$root/ODAX/DATA/net.0"
  (cd "$root/ODAX/DATA" && seq -f 'host%g.msg' 1 "$LOOKUPS" | xargs touch)
  echo "== timing $ROUNDS rounds with $LOOKUPS slots and $LOOKUPS files"
  for ((i = 1; i <= ROUNDS; i++)); do
    timed "$WORK/lookups.times" run_tresk "$root" "$WORK/tresk-lookups.out"
  done
  t_lookups=$(median "$WORK/lookups.times")
  say ""
  say "$LOOKUPS network slots, their net.<k> missing, $LOOKUPS files in the data directory, median of $ROUNDS:"
  say "  tresk NETWORKID=1  $(secs "$t_lookups")"
  [[ $KEEP -eq 1 ]] || rm -rf "$root"
fi

echo ""
echo "== summary"
cat "$SUMMARY"
if [[ -s "$WORK/failures" ]]; then
  echo ""
  echo "Some runs failed (timings above include them):"
  sed 's|^.*/||' "$WORK/failures"
fi
