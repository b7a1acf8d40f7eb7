#!/usr/bin/env bash
# Archiving the host's logs into day files named after their first call.
source "$(dirname "$0")/lib.sh"

call() {  # call DATE NODE: one call of a node on a date, CR LF lines
  printf '00:00*%s 00:00:00 Network Transfer with @%s\r\n00:00  Connect Time 10\r\n' "$1" "$2"
}

main=$(make_host archive)
data="$main/DATA"
{ printf '00:00 no call yet\r\n'; call 01-01-1996 1; call 01-02-1996 2; } >"$data/network.log"
call 12-31-1996 3 >"$data/netlog.1"              # leap year: day 365
{ printf 'just chatter\r\n00:00 *12-31-1996 not a call line\r\n'; } >"$data/netlog.2"
: >"$data/netlog.3"                             # empty: counts as missing
before=$(snapshot "$data")

run_at "1996-12-31 12:00:00" "$main" NETWORKID=1 DAYS=400
check "status 0 (was $status)" [ "$status" -eq 0 ]
check "first call on 1 January gives netlog96.000" cmp -s "$data/netlog96.000" "$data/network.log"
check "31 December of a leap year gives netlog96.365" cmp -s "$data/netlog96.365" "$data/netlog.1"
check "a log without call lines is not copied" [ "$(find "$data" -maxdepth 1 -name 'netlog96.*' | wc -l)" -eq 2 ]
check "the empty log is kept" [ -f "$data/netlog.3" ]
check "the logs themselves are unchanged" \
  [ "$before" = "$(snapshot "$data" | grep -v -e 'netlog96\.' -e define.net)" ]
# All calls of a log are found under its first day.
check "nodes of both days of network.log reported" grep -q $'^\xba   2\xb3' "$main/tresk.txt"

# Logs beginning on the same day all go into its day file, the oldest (the highest number)
# first, each starting on a fresh line and cut at its end-of-text mark.
main=$(make_host shared-day)
data="$main/DATA"
call 01-07-1993 10 >"$data/network.log"
{ call 01-07-1993 20; printf '\032bytes after the mark'; } >"$data/netlog.1"
{ call 01-07-1993 30; printf '00:00 no line end'; } >"$data/netlog.3"
call 01-08-1993 40 >"$data/netlog.2"  # a day of its own
{ call 01-07-1993 30; printf '00:00 no line end\r\n'; call 01-07-1993 20; call 01-07-1993 10; } \
  >"$WORK/shared-day.expected"
run_at "1993-01-08 12:00:00" "$main" NETWORKID=1
check "shared day: status 0 (was $status)" [ "$status" -eq 0 ]
check "shared day: netlog93.006 holds netlog.3, netlog.1 and network.log" \
  cmp -s "$data/netlog93.006" "$WORK/shared-day.expected"
check "shared day: netlog93.007 is netlog.2" cmp -s "$data/netlog93.007" "$data/netlog.2"
check "shared day: every log's node reported" \
  [ "$(grep -c $'^\xba  [1234]0\xb3' "$main/tresk.txt")" -eq 4 ]

# A log of the previous year gets that year's day file, which the scan never reads.
main=$(make_host previous-year)
data="$main/DATA"
call 12-30-1992 30 >"$data/network.log"
run_at "1993-01-02 12:00:00" "$main" NETWORKID=1
check "previous year: netlog92.364 written" cmp -s "$data/netlog92.364" "$data/network.log"
check "previous year: not reported" [ "$(grep -c $'^\xba  30\xb3' "$main/tresk.txt")" -eq 0 ]

# The calls a day file holds of a log rotated away since stay in it, ahead of the logs that go
# into it now; on the next run it is the same.
main=$(make_host rotated-away)
data="$main/DATA"
call 12-20-2026 10 >"$data/netlog26.353"  # of a log that is gone
node=20
for log in netlog.3 netlog.2 netlog.1 network.log; do
  node=$((node + 1))
  call 12-20-2026 "$node" >"$data/$log"
done
{ call 12-20-2026 10; cat "$data/netlog.3" "$data/netlog.2" "$data/netlog.1" "$data/network.log"; } \
  >"$WORK/rotated-away.expected"
run_at "2026-12-22 09:30:00" "$main" NETWORKID=1
check "rotated away: status 0 (was $status)" [ "$status" -eq 0 ]
check "rotated away: the day file keeps its call, then holds the four logs" \
  cmp -s "$data/netlog26.353" "$WORK/rotated-away.expected"
check "rotated away: its node is reported" grep -q $'^\xba  10\xb3' "$main/tresk.txt"
run_at "2026-12-22 09:30:00" "$main" NETWORKID=1
check "rotated away: the next run leaves the day file as it was" \
  cmp -s "$data/netlog26.353" "$WORK/rotated-away.expected"

# A day file that a copy cannot replace keeps its old content; the failure is reported.
main=$(make_host copy-fails)
data="$main/DATA"
call 01-07-1993 10 >"$data/network.log"
mkdir "$data/netlog93.006"
run_at "1993-01-07 12:00:00" "$main" NETWORKID=1
check "copy fails: non-zero status (was $status)" [ "$status" -ne 0 ]
check "copy fails: warned" grep -q 'netlog93.006' "$main/../err.txt"
check "copy fails: the stopped run leaves no report" [ ! -e "$main/tresk.txt" ]
# A day file is never more readable than the logs in it: a log of mode 640 gives a day file of
# 640, a new one and one that replaces an older day file of 644 alike (a new file was 644).
main=$(make_host day-file-mode)
data="$main/DATA"
call 01-07-1993 10 >"$data/network.log"
call 01-08-1993 11 >"$data/netlog.1"
chmod 640 "$data/network.log" "$data/netlog.1"
call 01-08-1993 12 >"$data/netlog93.007" && chmod 644 "$data/netlog93.007"
run_at "1993-01-08 12:00:00" "$main" NETWORKID=1
check "day file mode: status 0 (was $status)" [ "$status" -eq 0 ]
check "day file mode: a new day file is 640 ($(stat -c %a "$data/netlog93.006"))" \
  [ "$(stat -c %a "$data/netlog93.006")" = 640 ]
check "day file mode: a replaced day file is 640 ($(stat -c %a "$data/netlog93.007"))" \
  [ "$(stat -c %a "$data/netlog93.007")" = 640 ]

# A run as root in a tree that another user owns does not read through a link among the logs:
# the tree's owner could not read a root-only file, and the day file would show it to them. The
# log is passed over with a warning, status 2.
if [ "$(id -u)" -eq 0 ]; then
  main=$(make_host foreign-link)
  data="$main/DATA"
  mkdir -m 700 "$WORK/secret"
  call 01-07-1993 66 >"$WORK/secret/calls" && chmod 600 "$WORK/secret/calls"
  ln -s "$WORK/secret/calls" "$data/network.log"
  chown -R -h 65534:65534 "$WORK/foreign-link"
  run_at "1993-01-07 12:00:00" "$main" NETWORKID=1
  check "foreign link: status 2 (was $status)" [ "$status" -eq 2 ]
  check "foreign link: warned that it is a link" grep -q 'network.log.*is a link' "$main/../err.txt"
  check "foreign link: nothing of it copied" [ ! -e "$data/netlog93.006" ]
  check "foreign link: not reported" [ "$(grep -c $'^\xba  66\xb3' "$main/tresk.txt")" -eq 0 ]
else
  echo "SKIP (not root): a run as root in another user's tree"
fi
finish
