#!/usr/bin/env bash
# The report mode on a real host tree: read-only (also as a user who may not write there), each
# call once, CSV and JSON that standard parsers read, --output, usage errors, and the classic
# command line untouched.
source "$(dirname "$0")/lib.sh"

today="2026-12-22 12:00:00"

# call DATE NODE [EXTRA]: one call, CR LF lines; EXTRA "fail" leaves out "Receive OK".
call() {
  printf '10:15*%s 10:15:07 Network Transfer: Calling @%s\r\n' "$1" "$2"
  printf '10:15  Sending 2048 bytes\r\n10:15  Send OK\r\n10:15  Received 1024 bytes\r\n'
  [ "${3:-}" = fail ] || printf '10:15  Receive OK\r\n'
  printf '10:15  Remote says Max Packet: 4096\r\n10:15  Connect Time 60\r\n'
}

main=$(make_host report)
data=$main/DATA
# netlog26.353 is the copy of network.log an earlier classic run took; the log grew since.
{ call 12-20-2026 12; call 12-20-2026 45 fail; } >"$data/netlog26.353"
{ cat "$data/netlog26.353"; call 12-21-2026 12; call 12-22-2026 300; } >"$data/network.log"
call 12-18-2026 45 >"$data/netlog.1"  # not archived yet
call 12-10-2026 7 >"$data/netlog26.343"  # before the period
before=$(snapshot "$main")

report() {  # report ARGS...: the report mode in $main at $today; output in out.txt, err.txt
  run_at "$today" "$main" report "$@"
}

report --format json
check "json: status 0 (was $status)" [ "$status" -eq 0 ]
check "json: nothing on standard error" [ ! -s "$main/../err.txt" ]
check "json: python reads it, each call once" python3 - "$main/../out.txt" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["period"] == {"from": "2026-12-15", "to": "2026-12-22"}, doc["period"]
names = [f.split("\\")[-1] for f in doc["files"]]
assert names == ["netlog.1", "network.log"], names  # netlog26.343 ends before the period
rows = {r["node"]: r for r in doc["nodes"]}
assert sorted(rows) == [12, 45, 300], rows
assert rows[12]["calls"] == 2 and rows[45]["calls"] == 2 and rows[45]["failures"] == 1
assert rows[12]["kb_sent"] == 4.0 and isinstance(rows[12]["connect_seconds"], int)
assert rows[45]["first_call"] == "2026-12-18" and rows[45]["last_call"] == "2026-12-20"
assert doc["totals"]["calls"] == 5 and doc["totals"]["failures"] == 1
assert doc["undated_records"] == 0
assert doc["format_version"] == 2
# 12-20 has its day file; 12-21's calls are in network.log only; 12-19 has neither.
assert "2026-12-19" in doc["days_without_file"], doc["days_without_file"]
assert "2026-12-20" not in doc["days_without_file"] and "2026-12-21" not in doc["days_without_file"]
assert doc["days_only_in_logs"] == ["2026-12-18", "2026-12-21", "2026-12-22"], doc["days_only_in_logs"]
PY

report --format csv --period month --view days
check "csv: status 0" [ "$status" -eq 0 ]
check "csv: python reads it" python3 - "$main/../out.txt" <<'PY'
import csv, sys
with open(sys.argv[1], newline="") as f:
    raw = f.read()
assert raw.endswith("\r\n") and "\n" not in raw.replace("\r\n", ""), "CR LF line ends"
rows = list(csv.DictReader(raw.splitlines(True)))
assert len(rows) == 22, len(rows)
by_date = {r["date"]: r for r in rows}
assert by_date["2026-12-20"]["calls"] == "2" and by_date["2026-12-20"]["day_file"] == "true"
assert by_date["2026-12-10"]["calls"] == "1" and by_date["2026-12-11"]["day_file"] == "false"
assert sum(int(r["calls"]) for r in rows) == 6
PY

# Read-only: nothing in the tree changed, nothing made, also for a user who may not write.
after=$(snapshot "$main")
check "the tree is unchanged" [ "$before" = "$after" ]
check "no trace, report or day file made" \
  [ -z "$(find "$WORK/report" -newer "$data/netlog26.343" \( -name 'TRESK*' -o -name tresk.txt -o -name 'netlog26.35[4-6]' \))" ]
chmod -R a-w "$WORK/report"
# Root may write anywhere: then the run is made as nobody (with a copy it can reach).
as_nobody=()
tresk_for_nobody=$TRESK
if [ "$(id -u)" -ne 0 ] || for_nobody; then
  chmod a+rx "$WORK"
  status=0
  (cd "$main" && LC_ALL=C "${as_nobody[@]}" faketime "$today" "$tresk_for_nobody" report --view failures) \
    >"$WORK/ro.out" 2>"$WORK/ro.err" || status=$?
  check "read-only tree as an unprivileged user: status 0 (was $status)" [ "$status" -eq 0 ]
  check "read-only tree: the failures view" grep -qE '^ +45 +2 +1 +0 +1 +0 +0 +2026-12-20$' "$WORK/ro.out"
  check "read-only tree: nothing on standard error ($(head -c 300 "$WORK/ro.err"))" [ ! -s "$WORK/ro.err" ]
  check "read-only tree: unchanged" [ "$before" = "$(snapshot "$main")" ]
fi
chmod -R u+w "$WORK/report"

# Text in a pipe: plain, no escape sequences, no box.
report --days 2
check "text: status 0" [ "$status" -eq 0 ]
check "text: the header" grep -qx 'Period:      2026-12-20 to 2026-12-22 (3 days)' "$main/../out.txt"
check "text: plain in a pipe" bash -c "! grep -q -e $'\e' -e '│' '$main/../out.txt'"
check "text: the totals row, fitted to 80 columns" grep -qE '^Total +2026-12-22 +4 +1 ' "$main/../out.txt"
report --days 2 --wide
check "text --wide: every column" grep -qE '^Total +2026-12-20 +2026-12-22 +4 +1 .* -$' "$main/../out.txt"

# --output replaces the file whole, by rename; a failure leaves the old one.
out=$WORK/reports/week.tsv
mkdir -p "$WORK/reports"
printf 'old content that is longer than the new one, much longer, much much longer\n%.0s' {1..100} >"$out"
inode=$(stat -c %i "$out")
report --format tsv --output "$out"
check "--output: status 0" [ "$status" -eq 0 ]
check "--output: nothing on standard output" [ ! -s "$main/../out.txt" ]
check "--output: the TSV alone" [ "$(head -n 1 "$out" | cut -f1-3)" = "$(printf 'node\tfirst_call\tlast_call')" ]
check "--output: 3 rows" [ "$(wc -l <"$out")" -eq 4 ]
check "--output: a new file renamed over the old" [ "$(stat -c %i "$out")" != "$inode" ]
chmod a-w "$WORK/reports"
if [ "$(id -u)" -ne 0 ]; then
  cp "$out" "$WORK/kept.tsv"
  report --format csv --output "$out"
  check "--output into a read-only directory: status 1" [ "$status" -eq 1 ]
  check "--output failed: the old file kept" cmp -s "$out" "$WORK/kept.tsv"
  check "--output failed: says so" grep -q "tresk report: .*week.tsv" "$main/../err.txt"
fi
chmod u+w "$WORK/reports"
check "--output: no temporary left" [ "$(ls "$WORK/reports")" = week.tsv ]

# Only a regular file is replaced: not a link (such as /dev/stdout, which may lead to a file),
# a pipe or a directory; a missing directory is named.
echo real >"$WORK/real.csv"
ln -s "$WORK/real.csv" "$WORK/link.csv"
mkfifo "$WORK/fifo"
for target in "$WORK/link.csv" "$WORK/fifo" "$WORK/reports"; do
  report --format csv --output "$target"
  check "--output $target: status 1 (was $status)" [ "$status" -eq 1 ]
  check "--output $target: says so" grep -q "^tresk report: .*: $target" "$main/../err.txt"
done
report --format csv --output "$WORK/missing/dir/out.csv"
check "--output into a missing directory: status 1 (was $status)" [ "$status" -eq 1 ]
check "--output into a missing directory: names it" \
  grep -qxF "tresk report: Path not found: $WORK/missing/dir" "$main/../err.txt"
check "--output into a missing directory: says what to do" \
  grep -q "^tresk report: .*$WORK/missing/dir/out.csv.*make the directory first" "$main/../err.txt"
status=0
(cd "$main" && LC_ALL=C.UTF-8 faketime "$today" "$TRESK" report --format csv) >/dev/full \
  2>"$WORK/full.err" </dev/null || status=$?
check "standard output full: status 1 (was $status)" [ "$status" -eq 1 ]
check "standard output full: says so with the reason" \
  grep -qxF "tresk report: cannot write to standard output (No space left on device)" "$WORK/full.err"
report --output ''
check "--output '': a usage error (status $status)" [ "$status" -eq 2 ]
check "--output '': says the name is empty" grep -qF -- "--output: the file name is empty" "$main/../err.txt"

# The temporaries of --output: hidden, of a name of their own, and those of a killed run removed
# once their process is gone (a run with the same process number is not stopped by one).
pid_max=$(cat /proc/sys/kernel/pid_max)
dead=$((pid_max + 7))  # a number no process can have
printf 'half a page' >"$WORK/reports/.week.tsv.$dead-1.tmp"
printf 'half a page' >"$WORK/reports/week.tsv.tmp-$dead"  # not ours: left alone
printf 'keep' >"$WORK/reports/.other.txt.$dead-1.tmp"    # another file's: left alone
report --format tsv --output "$out"
check "--output: status 0 beside a killed run's temporary (was $status)" [ "$status" -eq 0 ]
# shellcheck disable=SC2012 # ls -A: the hidden temporaries count too
check "--output: the killed run's temporary removed, nothing else" \
  [ "$(ls -A "$WORK/reports" | tr '\n' ' ')" = ".other.txt.$dead-1.tmp week.tsv week.tsv.tmp-$dead " ]
rm -f "$WORK/reports/.other.txt.$dead-1.tmp" "$WORK/reports/week.tsv.tmp-$dead"
status=0
(cd "$main" && ulimit -f 1 && LC_ALL=C.UTF-8 faketime "$today" "$TRESK" report --format html --output "$out") \
  >/dev/null 2>"$WORK/fsize.err" || status=$?
check "--output over the file-size limit: status 1 (was $status)" [ "$status" -eq 1 ]
check "--output over the file-size limit: names the temporary" \
  grep -q "^tresk report: while writing its temporary $WORK/reports/\.week\.tsv\.[0-9]*-[0-9]*\.tmp" "$WORK/fsize.err"
check "--output over the file-size limit: no temporary left" [ "$(ls -A "$WORK/reports")" = week.tsv ]

# The mode word in any letter case, as the classic words are.
for word in Report REPORT; do
  run_at "$today" "$main" "$word" --days 3 --format csv
  check "$word: the report mode (status $status)" [ "$status" -eq 0 ]
  check "$word: its CSV" grep -q '^node,first_call,' "$main/../out.txt"
  check "$word: no trace and no report left" [ -z "$(trace_files "$main")" ] && [ ! -e "$main/tresk.txt" ]
done

# The hours' shading: plain ASCII into a pipe unless UTF-8 is known; code page 437 only when asked.
status=0
(cd "$main" && env -u LANG -u LC_ALL -u LC_CTYPE faketime "$today" "$TRESK" report --view hours) \
  >"$WORK/hours.txt" 2>&1 || status=$?
check "hours without a locale: status 0 (was $status)" [ "$status" -eq 0 ]
check "hours without a locale: ASCII only" bash -c "! LC_ALL=C grep -q '[^ -~]' '$WORK/hours.txt'"
check "hours without a locale: shaded in ASCII" grep -qE '^ +12 .*#' "$WORK/hours.txt"
(cd "$main" && env -u LANG -u LC_ALL -u LC_CTYPE TRESK_CHARSET=cp437 faketime "$today" "$TRESK" report --view hours) \
  >"$WORK/hours.txt" 2>&1
check "hours with TRESK_CHARSET=cp437: code page 437 shading" grep -q $'\xdb' "$WORK/hours.txt"

# A syspaths.cfg whose data directory holds control bytes: shown visible, as the classic run does.
controls=$(make_host controls)
syspaths_record 'C:\ODAX' $'C:\ODAX\\e]2;OWNED\a\e[2J' >"$controls/syspaths.cfg"
status=0
(cd "$controls" && LC_ALL=C.UTF-8 faketime "$today" "$TRESK" report) >/dev/null 2>"$WORK/controls.err" ||
  status=$?
check "control bytes in syspaths.cfg: status 1 (was $status)" [ "$status" -eq 1 ]
# shellcheck disable=SC1003 # a DOS path, backslashes as grep reads them
check "control bytes in syspaths.cfg: the path is named" grep -q 'C:\\ODAX\\' "$WORK/controls.err"
check "control bytes in syspaths.cfg: none reaches standard error" \
  bash -c "! grep -q -e $'\e' -e $'\a' '$WORK/controls.err'"
check "--output to a link: the link kept" [ -L "$WORK/link.csv" ]
check "--output to a link: its file kept" [ "$(cat "$WORK/real.csv")" = real ]

# Usage errors: status 2, a message, nothing on standard output.
for args in "--from 2026-02-30" "--days -3" "--view links" "--sort colour" "--period week --days 3" "NETWORKID=1"; do
  # shellcheck disable=SC2086
  report $args
  check "'$args': status 2 (was $status)" [ "$status" -eq 2 ]
  check "'$args': says what is wrong" grep -q '^tresk report: ' "$main/../err.txt"
  check "'$args': nothing on standard output" [ ! -s "$main/../out.txt" ]
done
report --help
check "--help: status 0" [ "$status" -eq 0 ]
check "--help: lists the options" grep -q -- '--period' "$main/../out.txt"
status=0
(cd "$WORK" && faketime "$today" "$TRESK" report >"$WORK/none.out" 2>"$WORK/none.err") || status=$?
check "no host here: status 1 (was $status)" [ "$status" -eq 1 ]
check "no host here: says so" grep -q 'syspaths.cfg' "$WORK/none.err"
check "no host here: says what to do" grep -qxF \
  "tresk report: name the host's main directory, the one that holds syspaths.cfg, with --host DIR, or start tresk report there" \
  "$WORK/none.err"
report --host "$WORK/no-such-host"
check "--host of no directory: status 1 (was $status)" [ "$status" -eq 1 ]
check "--host of no directory: names it" \
  grep -qxF "tresk report: Path not found: $WORK/no-such-host" "$main/../err.txt"
check "--host of no directory: says what to do" grep -q -- '--host DIR' "$main/../err.txt"

# Hostile entries: a FIFO where a log would be (never opened: it would block), a directory
# with a day file's name, a name of control characters for the host; an unreadable day file is
# an error naming it.
hostile=$(make_host hostile)
call 12-21-2026 12 >"$hostile/DATA/netlog26.354"
mkfifo "$hostile/DATA/network.log"
mkdir "$hostile/DATA/netlog26.355"
status=0
(cd "$hostile" && timeout 20 faketime "$today" "$TRESK" report --host "$hostile" --format csv) \
  >"$WORK/hostile.out" 2>"$WORK/hostile.err" || status=$?
check "hostile: status 0 (was $status)" [ "$status" -eq 0 ]
check "hostile: the one call" [ "$(tail -n 1 "$WORK/hostile.out" | cut -d, -f1,4)" = "12,1" ]
odd="$WORK/odd"$'\e[2J'
cp -r "$hostile/.." "$odd" 2>/dev/null || true
rm -f "$odd/ODAX/DATA/network.log"
status=0
(faketime "$today" "$TRESK" report --host "$odd/ODAX") >"$WORK/odd.out" 2>&1 || status=$?
check "odd host name: status 0 (was $status)" [ "$status" -eq 0 ]
check "odd host name: no escape reaches the output" bash -c "! grep -q $'\e' '$WORK/odd.out'"
if [ "$(id -u)" -ne 0 ]; then
  chmod a-r "$hostile/DATA/netlog26.354"
  status=0
  (faketime "$today" "$TRESK" report --host "$hostile") >"$WORK/hostile.out" 2>"$WORK/hostile.err" || status=$?
  check "unreadable day file: status 1" [ "$status" -eq 1 ]
  check "unreadable day file: named" grep -q 'Permission denied: C:\\ODAX\\DATA\\netlog26.354' "$WORK/hostile.err"
fi

# Only the word "report" first chooses the mode; the classic run is as it was.
run_at "$today" "$main" NETWORKID=1 report
check "classic run with 'report' later: status 0" [ "$status" -eq 0 ]
check "classic run: tresk.txt written" [ -s "$main/tresk.txt" ]
check "classic run: network.log archived" cmp -s "$data/netlog26.353" "$data/network.log"
report --format json
check "after the archive: each call once" python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["totals"]["calls"] == 5, doc["totals"]
names = [f.split("\\")[-1] for f in doc["files"]]
assert "netlog26.353" not in names and names[-1] == "network.log", names
' "$main/../out.txt"
finish
