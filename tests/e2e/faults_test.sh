#!/usr/bin/env bash
# Faults around the run: a disk that fills up, a host that appends to its log while the run
# reads it, runs killed at random moments, two runs at once, limits of the process and standard
# streams that are closed or go away. The host's files are never damaged, and neither a day file
# nor the report is ever half written.
source "$(dirname "$0")/lib.sh"

today="1993-03-20 12:00:00"

# calls FIRST COUNT [STEP]: COUNT successful calls of nodes FIRST, FIRST+STEP, ... (STEP 1 unless
# given) on 03-18-1993, or on $DAY.
calls() {
  awk -v first="$1" -v count="$2" -v step="${3:-1}" -v day="${DAY:-03-18-1993}" 'BEGIN {
    for (i = 0; i < count; i++) {
    printf "12:01*%s 12:01:07 Network Transfer: Calling @%d\r\n", day, first + i * step
    printf "12:01  Sending 2048 bytes\r\n12:01  Send OK\r\n12:01  Received 512 bytes\r\n"
    printf "12:01  Receive OK\r\n12:01  Connect Time 16\r\n" } }'
}

# --- A disk that fills up, on a small tmpfs (as root only). ---

# full_disk_host NAME: a host whose main directory is a tmpfs of its own (1 MB; the run's output
# stays outside it); sets main. Fails when no tmpfs can be mounted. Not to be called in a
# subshell: the unmount is added to the test's exit.
full_disk_host() {
  local disk="$WORK/$1/ODAX"
  mkdir -p "$disk"
  mount -t tmpfs -o size=1m tmpfs "$disk" 2>/dev/null || return 1
  also_on_exit "umount '$disk' 2>/dev/null"
  main=$(make_host "$1")
}
fill_to() {  # fill_to DISK FREE
  dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null || true
  truncate -s "-$2" "$1/filler"
}

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: disk-full cases: not running as root, so no tmpfs can be mounted" >&2
elif ! full_disk_host copy-disk-full; then
  echo "SKIP: disk-full cases: mount -t tmpfs failed here" >&2
else
  # The copy of a 300 KB log cannot fit in 64 KB: the old day file stays as it was.
  calls 12 2000 0 >"$main/DATA/network.log"
  calls 5 1 >"$main/DATA/netlog93.076"
  cp "$main/DATA/netlog93.076" "$WORK/old-day-file"
  fill_to "$main" 65536
  before=$(host_files "$WORK/copy-disk-full")
  run_at "$today" "$main" NETWORKID=1
  check "copy on a full disk: failing status (was $status)" [ "$status" -ne 0 ]
  check "copy on a full disk: the failure names the day file" grep -q 'netlog93.076' "$main/../err.txt"
  check "copy on a full disk: old day file intact" cmp -s "$main/DATA/netlog93.076" "$WORK/old-day-file"
  check "copy on a full disk: no temporary left" [ -z "$(find "$main/DATA" -name '*.tmp')" ]
  check "copy on a full disk: report from the old day file" grep -q $'^\xba   5\xb3' "$main/tresk.txt"
  nothing_lost "copy on a full disk" "$WORK/copy-disk-full" "$before"

  # A report of 400 rows (some 30 KB) on a disk with 12 KB left: the report cannot be written.
  full_disk_host report-disk-full
  calls 1 400 >"$main/DATA/netlog93.076"
  fill_to "$main" 12288
  before=$(host_files "$WORK/report-disk-full")
  run_at "$today" "$main" NETWORKID=1
  check "report on a full disk: status 1 (was $status)" [ "$status" -eq 1 ]
  check "report on a full disk: says so" grep -qF 'Disk full: C:\ODAX\tresk.txt' "$main/../err.txt"
  check "report on a full disk: no report" [ ! -e "$main/tresk.txt" ]
  nothing_lost "report on a full disk" "$WORK/report-disk-full" "$before"
fi

# --- The host appends to network.log while the run copies it. ---
main=$(make_host appending)
log="$main/DATA/network.log"
calls 12 100000 0 >"$log"  # some 17 MB, so that a copy takes a while
cp "$log" "$WORK/expected.log"
lines=20000
awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++) printf "12:02  chatter line %d\r\n", i }' \
  >>"$WORK/expected.log"
(for ((i = 1; i <= lines; i++)); do printf '12:02  chatter line %d\r\n' "$i" >>"$log"; done) &
writer=$!
runs=0
while kill -0 "$writer" 2>/dev/null && [ "$runs" -lt 20 ]; do
  run_at "$today" "$main" NETWORKID=1
  runs=$((runs + 1))
  check "appending: run $runs status 0 (was $status)" [ "$status" -eq 0 ]
  size=$(stat -c %s "$main/DATA/netlog93.076")
  check "appending: run $runs day file is a prefix of the log" \
    cmp -s -n "$size" "$main/DATA/netlog93.076" "$WORK/expected.log"
done
wait "$writer"
check "appending: the log holds exactly what the host wrote" cmp -s "$log" "$WORK/expected.log"
check "appending: the runs overlapped the writer ($runs runs)" [ "$runs" -ge 1 ]

# --- Runs killed at random moments never leave a half-written day file. ---
main=$(make_host killed)
data="$main/DATA"
calls 12 300000 0 >"$data/network.log"  # some 50 MB
calls 12 1 0 >"$data/netlog93.076"  # the copy an earlier run took of the log's start
cp "$data/netlog93.076" "$WORK/old-day-file"
before=$(host_files "$WORK/killed")
outcomes=""
for ((run = 1; run <= 30; run++)); do
  cp "$WORK/old-day-file" "$data/netlog93.076"  # each run starts from the old day file
  # A killed run leaves its trace; under the frozen start time the next run would wait for a
  # free trace name instead of copying.
  rm -f "$main"/TRESK*.LOG
  (cd "$main" && exec setsid faketime "$today" "$TRESK" NETWORKID=1 >/dev/null 2>&1 </dev/null) &
  victim=$!
  sleep "0.$(printf '%03d' $((RANDOM % 250)))"
  kill -KILL -- "-$victim" 2>/dev/null || true
  wait "$victim" 2>/dev/null || true
  report="$main/tresk.txt"
  if [ -e "$report" ] && ! tail -n 1 "$report" | grep -q $'^\xc8\xcd'; then
    fail "killed run $run: half-written report ($(wc -l <"$report") lines)"
  fi
  day="$data/netlog93.076"
  if [ ! -e "$day" ]; then
    outcomes+="absent "
  elif cmp -s "$day" "$WORK/old-day-file"; then
    outcomes+="old "
  elif cmp -s "$day" "$data/network.log"; then
    outcomes+="copied "
  else
    fail "killed run $run: half-written day file ($(stat -c %s "$day") bytes)"
  fi
done
echo "killed runs left the day file: $(printf '%s' "$outcomes" | tr ' ' '\n' | sort | uniq -c | tr '\n' ' ')"
temporaries=$(find "$data" -name '*.tmp' -printf '%f\n')
check "killed runs: a temporary is never named like a day file" \
  bash -c "! grep -q '^netlog' <<<'$temporaries'"
echo "killed runs left $(grep -c . <<<"$temporaries" || true) temporary file(s) of the copy"
nothing_lost "killed runs" "$WORK/killed" "$before"
rm -f "$main"/TRESK*.LOG
(cd "$main" && faketime "$today" "$TRESK" NETWORKID=1 >/dev/null 2>&1 </dev/null) ||
  fail "the run after the killed ones failed"
check "the run after the killed ones copies the log" cmp -s "$data/netlog93.076" "$data/network.log"
check "the run after the killed ones removes their temporaries" \
  [ -z "$(find "$main" -name '*.tmp')" ]

# Temporaries whose process is gone are removed, whatever day file or report they were for; one
# whose process still runs is left alone.
main=$(make_host stale-temporaries)
calls 12 3 0 >"$main/DATA/network.log"
dead=999999999  # above every process number
for name in "DATA/.netlog93.070.$dead-1.tmp" "DATA/.netlog93.076.$dead-2.tmp" ".tresk.txt.$dead-1.tmp"; do
  echo partial >"$main/$name"
done
echo partial >"$main/DATA/.netlog93.070.$$-1.tmp"  # this test's own process: alive
run_at "$today" "$main" NETWORKID=1
check "stale temporaries: status 0 (was $status)" [ "$status" -eq 0 ]
check "stale temporaries: those of gone processes removed" \
  [ "$(cd "$main" && find . -name '*.tmp' | sort)" = "./DATA/.netlog93.070.$$-1.tmp" ]

# --- The report is replaced whole: a run that stops leaves the previous one as it was. ---
main=$(make_host report-kept)
calls 12 3 0 >"$main/DATA/network.log"
run_at "$today" "$main" NETWORKID=1
cp "$main/tresk.txt" "$WORK/good-report"
mkdir "$main/DATA/netlog93.078"  # today's day file cannot be read: the next run stops
run_at "$today" "$main" NETWORKID=1
check "report kept: the run stopped (status $status)" [ "$status" -eq 1 ]
check "report kept: the previous report is as it was" cmp -s "$main/tresk.txt" "$WORK/good-report"
check "report kept: no temporary left" [ -z "$(find "$main" -name '*.tmp')" ]

# --- One run at a time in a tree. ---
# Runs started together with different windows: each waits for the one before it, and the
# report is one whole report, never a splice of two.
main=$(make_host together)
calls 1 400 >"$main/DATA/network.log"
DAY=03-10-1993 calls 500 400 >"$main/DATA/netlog93.068"  # only in the wider window
for days in 2 14; do
  run_at "$today" "$main" NETWORKID=1 DAYS=$days
  cp "$main/tresk.txt" "$WORK/report-$days"
done
differ() { ! cmp -s "$1" "$2"; }
check "together: the two windows give different reports" differ "$WORK/report-2" "$WORK/report-14"
pids=()
for ((i = 0; i < 8; i++)); do
  (cd "$main" && exec faketime "$today" "$TRESK" NETWORKID=1 DAYS=$((i % 2 ? 14 : 2)) \
    >"$WORK/together-$i.out" 2>"$WORK/together-$i.err" </dev/null) &
  pids+=($!)
done
for ((i = 0; i < 8; i++)); do
  wait "${pids[$i]}" || fail "together: run $i failed: $(head -n 1 "$WORK/together-$i.err")"
done
check "together: the report is one of the two whole reports" \
  bash -c "cmp -s '$main/tresk.txt' '$WORK/report-2' || cmp -s '$main/tresk.txt' '$WORK/report-14'"

# A run that finds the tree busy for longer than it waits stops, names the other run and changes
# nothing.
main=$(make_host busy)
calls 12 3 0 >"$main/DATA/network.log"
flock -o "$main" sleep 120 >/dev/null 2>&1 &  # holds the tree the way a run does
holder=$!
for ((i = 0; i < 100; i++)); do
  grep -q "FLOCK.* $holder " /proc/locks 2>/dev/null && break
  sleep 0.1
done
before=$(snapshot "$main")
run_at "$today" "$main" NETWORKID=1
check "busy: failing status (was $status)" [ "$status" -ne 0 ]
check "busy: the message names the other run (process $holder)" grep -q "$holder" "$main/../err.txt"
check "busy: nothing changed" [ "$(snapshot "$main")" = "$before" ]
check "busy: no file created" [ "$(ls -A "$main")" = "$(printf 'DATA\nsyspaths.cfg')" ]
sleeper=$(ps -o pid= --ppid "$holder" || true)
# shellcheck disable=SC2086 # one word per process, or none
kill "$holder" $sleeper 2>/dev/null || true
wait "$holder" 2>/dev/null || true

# Two trees whose syspaths.cfg name one data directory: a run of the second waits for the data
# directory as for its own tree, then stops naming the run that holds it, having changed nothing
# there (runs of both at once deleted each other's scratch list). Once it is free, the run goes.
main=$(make_host shared-data)
second="$WORK/shared-data/ODAX2"
mkdir "$second"
syspaths_record 'C:\ODAX2' 'C:\ODAX\DATA' >"$second/syspaths.cfg"
calls 12 3 0 >"$main/DATA/network.log"
flock -o "$main/DATA" sleep 120 >/dev/null 2>&1 &  # holds the data directory as a run does
holder=$!
for ((i = 0; i < 100; i++)); do
  grep -q "FLOCK.* $holder " /proc/locks 2>/dev/null && break
  sleep 0.1
done
before=$(snapshot "$main/DATA")
run_at "$today" "$second" NETWORKID=1
check "shared data: failing status (was $status)" [ "$status" -ne 0 ]
check "shared data: the message names the other run (process $holder)" \
  grep -q "process $holder.* holds $main/DATA" "$second/../err.txt"
check "shared data: nothing changed there" [ "$(snapshot "$main/DATA")" = "$before" ]
sleeper=$(ps -o pid= --ppid "$holder" || true)
# shellcheck disable=SC2086 # one word per process, or none
kill "$holder" $sleeper 2>/dev/null || true
wait "$holder" 2>/dev/null || true
run_at "$today" "$second" NETWORKID=1
check "shared data, free: status 0 (was $status)" [ "$status" -eq 0 ]
check "shared data, free: the day file written" [ -f "$main/DATA/netlog93.076" ]

# --- Limits of the process. ---
# Under a file-size limit the copy fails like any other write: a warning, the older day file
# kept, no temporary left, the report written.
main=$(make_host file-size-limit)
calls 12 20000 0 >"$main/DATA/network.log"  # some 3.4 MB
status=0
(cd "$main" && ulimit -f 1024 && exec faketime "$today" "$TRESK" NETWORKID=1) \
  >"$main/../out.txt" 2>"$main/../err.txt" </dev/null || status=$?
last_err="$main/../err.txt"
check "file-size limit: status 2 (was $status)" [ "$status" -eq 2 ]
check "file-size limit: the warning names the day file" grep -q 'netlog93.076' "$main/../err.txt"
check "file-size limit: no temporary left" [ -z "$(find "$main" -name '*.tmp')" ]
check "file-size limit: the report written" grep -q $'^\xc8\xcd' "$main/tresk.txt"

# Out of descriptors at start-up (ulimit -n 6): a name not found as written is looked up in its
# directory's listing, which cannot be opened. Said as such, with the limit, status 1; the
# valid tree is not taken for one without syspaths.cfg. (No faketime: its wrapper, a shell
# script, cannot run under the limit, and the run stops before the date counts.)
# Skipped where the analyser cannot start under the limit at all (an emulator needs more), and
# under the sanitizers, whose checks of memory need descriptors of their own.
if ! (ulimit -n 6 && "$TRESK" --version) >/dev/null 2>&1; then
  echo "SKIP: descriptor limit: the analyser does not start with 6 descriptors" >&2
elif sanitized_build; then
  echo "SKIP: descriptor limit: a sanitizer build checks memory through descriptors" >&2
else
  main=$(make_host descriptor-limit)
  mv "$main/syspaths.cfg" "$main/SYSPATHS.CFG"  # as the host's DOS tools name it
  calls 12 3 >"$main/DATA/network.log"
  status=0
  (cd "$main" && ulimit -n 6 && exec "$TRESK" NETWORKID=1) \
    >"$main/../out.txt" 2>"$main/../err.txt" </dev/null || status=$?
  last_err="$main/../err.txt"
  check "descriptor limit: status 1 (was $status)" [ "$status" -eq 1 ]
  check "descriptor limit: not taken for another directory" \
    bash -c "! grep -q 'Not being run from main ODAX directory' '$main/../out.txt' '$main/../err.txt'"
  check "descriptor limit: says so, with the limit" \
    grep -q 'Too many open files (this process may hold 6 at once' "$main/../err.txt"
fi

# Few descriptors: a day file large enough to be shared among worker threads, read with 12
# descriptors allowed, when the workers cannot each open it: the run uses fewer of them and
# writes the report of a run without the limit. Skipped where the analyser cannot start under
# the limit at all (an emulator needs more), and under the sanitizers, whose checks of memory
# need descriptors of their own and report a fault when there are none.
if ! (ulimit -n 12 && "$TRESK" --version) >/dev/null 2>&1; then
  echo "SKIP: few descriptors: the analyser does not start with 12 descriptors" >&2
elif sanitized_build; then
  echo "SKIP: few descriptors: a sanitizer build checks memory through descriptors" >&2
else
  main=$(make_host few-descriptors)
  calls 1 60000 7 >"$main/DATA/netlog93.077"  # some 10 MB
  run_at "$today" "$main" NETWORKID=1
  cp "$main/tresk.txt" "$WORK/report-without-limit"
  status=0
  (cd "$main" && ulimit -n 12 && exec faketime "$today" "$TRESK" NETWORKID=1) \
    >"$main/../out.txt" 2>"$main/../err.txt" </dev/null || status=$?
  last_err="$main/../err.txt"
  check "few descriptors: status 0 (was $status)" [ "$status" -eq 0 ]
  check "few descriptors: the report of a run without the limit" \
    cmp -s "$main/tresk.txt" "$WORK/report-without-limit"
  rm -rf "$WORK/few-descriptors"
fi

# Out of memory on one line of 3 GB (a sparse file, no line end): said with the file, status 1.
# Skipped where the analyser cannot start under the limit at all (the sanitizers reserve more),
# and under an emulator, whose own allocator runs out under the limit before the analyser's
# does and may then wait for ever. A run that hangs is stopped after five minutes (status 124).
memory_limit=1048576  # KiB
if ! (ulimit -v "$memory_limit" && "$TRESK" --version) >/dev/null 2>&1; then
  echo "SKIP: out of memory: the analyser does not start under a $memory_limit KiB limit" >&2
elif emulated_build; then
  echo "SKIP: out of memory: under an emulator the limit is the emulator's" >&2
else
  main=$(make_host out-of-memory)
  truncate -s 3G "$main/DATA/netlog93.078"
  status=0
  (cd "$main" && ulimit -v "$memory_limit" && exec timeout 300 faketime "$today" "$TRESK" NETWORKID=1) \
    >"$main/../out.txt" 2>"$main/../err.txt" </dev/null || status=$?
  last_err="$main/../err.txt"
  check "out of memory: status 1 (was $status)" [ "$status" -eq 1 ]
  check "out of memory: says what ran out, and where" \
    grep -q 'Out of memory.*netlog93\.078' "$main/../err.txt"
  rm -rf "$WORK/out-of-memory"
  main=$(make_host out-of-memory)  # the same in a network definition file
  rm "$main/DATA/net.1" && truncate -s 3G "$main/DATA/net.1"
  status=0
  (cd "$main" && ulimit -v "$memory_limit" && exec timeout 300 faketime "$today" "$TRESK" NETWORKID=1) \
    >"$main/../out.txt" 2>"$main/../err.txt" </dev/null || status=$?
  check "out of memory in net.1: status 1 (was $status)" [ "$status" -eq 1 ]
  check "out of memory in net.1: says where" grep -q 'Out of memory.*net\.1' "$main/../err.txt"
  rm -rf "$WORK/out-of-memory"
fi

# --- Standard streams. ---
# Nobody reads the screen (a pipe whose reader has gone): the file work is done all the same.
main=$(make_host broken-pipe)
calls 12 3 0 >"$main/DATA/network.log"
mkfifo "$WORK/pipe"
# shellcheck disable=SC2094 # both ends of the one pipe, on purpose
exec 3<>"$WORK/pipe" 4>"$WORK/pipe"  # a pipe with a writer, then no reader
exec 3<&-
status=0
(cd "$main" && exec faketime "$today" "$TRESK" NETWORKID=1 >&4 2>"$main/../err.txt" </dev/null) ||
  status=$?
exec 4>&-
check "broken pipe: not killed by a signal (status $status)" [ "$status" -lt 128 ]
check "broken pipe: the log archived" cmp -s "$main/DATA/netlog93.076" "$main/DATA/network.log"
check "broken pipe: the report written" grep -q $'^\xc8\xcd' "$main/tresk.txt"
check "broken pipe: no trace left" [ -z "$(trace_files "$main")" ]

# Standard input, output or error closed: no file the run opens takes their place, so screen
# text never goes into the trace and warnings never into the report. Run at the real date
# (the time library holds a descriptor of its own).
day_of_today="netlog$(date +%y).$(printf '%03d' $((10#$(date +%j) - 1)))"
closed_host() {  # closed_host NAME: network.log with a call today, netlog.1 without a usable year
  main=$(make_host "$1")
  DAY=$(date +%m-%d-%Y) calls 12 3 0 >"$main/DATA/network.log"
  DAY='03-18-19\/' calls 13 1 >"$main/DATA/netlog.1"
}
closed_host closed-reference
(cd "$main" && "$TRESK" NETWORKID=1 >/dev/null 2>&1 </dev/null) || true
cp "$main/tresk.txt" "$WORK/closed-report"
for closed in "0" "1" "2" "1 2" "0 1 2"; do
  name="closed-${closed// /-}"
  closing=""
  for fd in $closed; do closing+=" $fd>&-"; done
  closed_host "$name"
  (cd "$main" && eval "exec \"\$TRESK\" NETWORKID=1 $closing") >/dev/null 2>&1 </dev/null || true
  check "$name: the report holds only the report" cmp -s "$main/tresk.txt" "$WORK/closed-report"
  rm "$main/DATA/$day_of_today"
  mkdir "$main/DATA/$day_of_today"  # the copy fails, then the scan stops: the trace stays
  rm -f "$main/tresk.txt"
  (cd "$main" && eval "exec \"\$TRESK\" NETWORKID=1 $closing") >/dev/null 2>&1 </dev/null || true
  trace=$(trace_files "$main")
  check "$name: a trace left by the stopped run" [ -n "$trace" ]
  check "$name: the trace holds only its requests" \
    bash -c "! grep -q -a -v -E '^(File=|    (Mode|Access|Number|Length)=)' $trace"
done
finish
