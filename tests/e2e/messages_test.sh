#!/usr/bin/env bash
# What a run tells the sysop, and how it ends: the start-up stops' status and their lines on
# standard error, a screen output that cannot be written, messages that name the host's file and
# the Linux path it stands for and say what to do, and warnings about the command line.
source "$(dirname "$0")/lib.sh"

today="1993-03-20 12:00:00"  # day 078

# call NODE DATE: one successful call, CR LF lines.
call() {
  printf '12:01*%s 12:01:07 Network Transfer: Calling @%s\r\n' "$2" "$1"
  printf '12:01  Sending 2048 bytes\r\n12:01  Send OK\r\n12:01  Received 512 bytes\r\n'
  printf '12:01  Receive OK\r\n12:01  Connect Time 16\r\n'
}
out() { cat "$1/../out.txt"; }
err() { cat "$1/../err.txt"; }
says_on_stderr() {  # says_on_stderr WHAT MAIN TEXT
  check "$1: standard error says '$3'" grep -qF -- "$3" "$2/../err.txt"
}
lines_of() { grep -c '' "$1" || true; }
nodes_of() { table_of "$1/tresk.txt" | sed -n 's/^║ *\([0-9][0-9]*\)│.*/\1/p' | tr '\n' ' '; }

# --- The two start-up stops: status 3, the fatal line on the screen and on standard error. ---

main=$(make_host no-id)
run_at "$today" "$main" DAYS=3
check "NETWORKID stop: status 3 (was $status)" [ "$status" -eq 3 ]
check "NETWORKID stop: the line on the screen" grep -qx '\*\*\* Fatal Error - NETWORKID= statement missing \*\*\*' "$main/../out.txt"
check "NETWORKID stop: the line on standard error" grep -qx '\*\*\* Fatal Error - NETWORKID= statement missing \*\*\*' "$main/../err.txt"
check "NETWORKID stop: the usage line on standard error" grep -qxF 'Usage: tresk NETWORKID=n [DAYS=n]' "$main/../err.txt"
says_on_stderr "NETWORKID stop" "$main" "tresk --help"
check "NETWORKID stop: the screen keeps its one line" bash -c "! grep -q Usage '$main/../out.txt'"
check "NETWORKID stop: no report" [ ! -e "$main/tresk.txt" ]
check "NETWORKID stop: the trace stays" [ -n "$(trace_files "$main")" ]

main=$(make_host no-paths)
rm "$main/syspaths.cfg"
run_at "$today" "$main" NETWORKID=1
check "syspaths stop: status 3 (was $status)" [ "$status" -eq 3 ]
check "syspaths stop: the line on the screen" grep -qx '\*\*\* Fatal Error - Not being run from main ODAX directory \*\*\*' "$main/../out.txt"
check "syspaths stop: the line on standard error" grep -qx '\*\*\* Fatal Error - Not being run from main ODAX directory \*\*\*' "$main/../err.txt"
says_on_stderr "syspaths stop" "$main" "$(cd "$main" && pwd -P)"
says_on_stderr "syspaths stop" "$main" "holds no syspaths.cfg"
check "syspaths stop: the screen shows no more than before" [ "$(grep -c Fatal "$main/../out.txt")" -eq 1 ]

# The cron line of the README reports both stops.
main=$(make_host cron)
rm "$main/syspaths.cfg"
mail=$( (cd "$main" && "$TRESK" NETWORKID=1 >tresk.out 2>&1 || echo "tresk: status $?") </dev/null)
check "cron line: the stop is reported (got '$mail')" [ "$mail" = "tresk: status 3" ]

# --- Screen output that cannot be written: the file work is done, then one message. ---

main=$(make_host full-screen)
call 12 03-18-1993 >"$main/DATA/network.log"
status=0
(cd "$main" && LC_ALL=C.UTF-8 faketime "$today" "$TRESK" NETWORKID=1) >/dev/full 2>"$WORK/full-err.txt" </dev/null ||
  status=$?
check "screen to /dev/full: failing status (was $status)" [ "$status" -ne 0 ]
check "screen to /dev/full: one message on standard error ($(lines_of "$WORK/full-err.txt") lines)" \
  [ "$(lines_of "$WORK/full-err.txt")" -eq 1 ]
check "screen to /dev/full: the message names standard output" grep -q 'standard output' "$WORK/full-err.txt"
check "screen to /dev/full: the log was archived" cmp -s "$main/DATA/network.log" "$main/DATA/netlog93.076"
check "screen to /dev/full: the report is complete" [ "$(nodes_of "$main")" = "12 " ]
check "screen to /dev/full: the report ends with the bottom border" \
  bash -c "tail -n 1 '$main/tresk.txt' | iconv -f CP437 -t UTF-8 | grep -q '^╚══'"
check "screen to /dev/full: no trace left" [ -z "$(trace_files "$main")" ]
status=0
(cd "$main" && "$TRESK" DAYS=1) >/dev/full 2>"$WORK/full-stop.txt" </dev/null || status=$?
check "start-up stop to /dev/full: status 3 (was $status)" [ "$status" -eq 3 ]
check "start-up stop to /dev/full: the fatal line still on standard error" \
  grep -q 'NETWORKID= statement missing' "$WORK/full-stop.txt"

# --- syspaths.cfg that cannot be a path record: a stop that describes the record. ---

# case | syspaths.cfg (printf format) | what the message says is wrong
while IFS='|' read -r case content wrong; do
  main=$(make_host "$case")
  # shellcheck disable=SC2059
  printf "$content" >"$main/syspaths.cfg"
  before=$(host_files "$WORK/$case")
  run_at "$today" "$main" NETWORKID=1
  check "$case: status 1 (was $status)" [ "$status" -eq 1 ]
  says_on_stderr "$case" "$main" "syspaths.cfg"
  says_on_stderr "$case" "$main" "$wrong"
  says_on_stderr "$case" "$main" "360-byte record"
  says_on_stderr "$case" "$main" "three 40-byte fields at offsets 0, 40 and 80"
  check "$case: no report" [ ! -e "$main/tresk.txt" ]
  check "$case: nothing created in the data directory" [ "$(cd "$main/DATA" && printf '%s ' *)" = "net.0 net.1 " ]
  nothing_lost "$case" "$WORK/$case" "$before"
done <<'CASES'
short-record|C:\\ODAX%30s|37 bytes
text-file|C:\\ODAX\r\nC:\\ODAX\\WORK\r\nC:\\ODAX\\DATA\r\n|37 bytes
blank-main|%40sC:\\ODAX\\WORK%28sC:\\ODAX\\DATA%28s%240s|main directory
blank-data|C:\\ODAX%33sC:\\ODAX\\WORK%28s%40s%240s|data directory
line-end-inside|C:\\ODAX\r\nC:\\ODAX\\DATA%19sC:\\ODAX\\WORK%28sC:\\ODAX\\DATA%28s%240s|line end
CASES

# --- Paths that lead nowhere: the DOS path, the drive, and how to map it. ---

main=$(make_host unmapped)
syspaths_record 'C:\ODAX' 'D:\SPOOL\DATA' >"$main/syspaths.cfg"
run_at "$today" "$main" NETWORKID=1
check "unmapped drive: status 1 (was $status)" [ "$status" -eq 1 ]
says_on_stderr "unmapped drive" "$main" 'Path not found: D:\SPOOL\DATA'
says_on_stderr "unmapped drive" "$main" 'drive D:'
says_on_stderr "unmapped drive" "$main" 'TRESK_DRIVE_D=/path'

# Mapped, the same tree runs.
mkdir -p "$WORK/spool/SPOOL"
mv "$main/DATA" "$WORK/spool/SPOOL/DATA"
(cd "$main" && TRESK_DRIVE_D="$WORK/spool" LC_ALL=C.UTF-8 faketime "$today" "$TRESK" NETWORKID=1) \
  >/dev/null 2>"$WORK/mapped-err.txt" </dev/null && status=0 || status=$?
check "mapped drive: status 0 (was $status)" [ "$status" -eq 0 ]

main=$(make_host missing-dir)
syspaths_record 'C:\ODAX' 'C:\ODAX\NODATA' >"$main/syspaths.cfg"
run_at "$today" "$main" NETWORKID=1
check "missing directory: status 1 (was $status)" [ "$status" -eq 1 ]
says_on_stderr "missing directory" "$main" 'Path not found: C:\ODAX\NODATA'
says_on_stderr "missing directory" "$main" "$(cd "$main" && pwd -P)/NODATA"

# A log that cannot be archived: the warning names the day file on Linux too.
main=$(make_host blocked-day-file)
call 12 03-01-1993 >"$main/DATA/network.log"  # day 059, outside the window that is scanned
mkdir "$main/DATA/netlog93.059"
run_at "$today" "$main" NETWORKID=1
check "blocked day file: status 2 (was $status)" [ "$status" -eq 2 ]
says_on_stderr "blocked day file" "$main" 'copy C:\ODAX\DATA\network.log to C:\ODAX\DATA\netlog93.059 failed'
says_on_stderr "blocked day file" "$main" "$(cd "$main" && pwd -P)/DATA/netlog93.059"

# --- Permission failures: which file, in which directory, reading or writing. ---

# Root is not bound by permissions: the refused runs are made as nobody, with a copy of the
# analyser that nobody can reach wherever the checkout is.
refusing=true
if [ "$(id -u)" -eq 0 ] && ! for_nobody; then refusing=false; fi
# case | what is refused (below the main directory) | its mode | the DOS name | the DOS
# directory | reading or writing
while IFS='|' read -r case target mode name directory access; do
  "$refusing" || continue
  main=$(make_host "$case")
  call 12 03-18-1993 >"$main/DATA/network.log"
  call 7 03-17-1993 >"$main/DATA/netlog93.075"
  chmod -R a+rwX "$WORK/$case"
  chmod "$mode" "$main/$target"
  status=0
  last_err="$main/../err.txt"
  (cd "$main" && LC_ALL=C.UTF-8 "${as_nobody[@]}" faketime "$today" "${tresk_for_nobody:-$TRESK}" NETWORKID=1) \
    >"$main/../out.txt" 2>"$main/../err.txt" </dev/null || status=$?
  chmod u+rwx "$main/$target"
  check "$case: status 1 (was $status)" [ "$status" -eq 1 ]
  says_on_stderr "$case" "$main" "$name"
  says_on_stderr "$case" "$main" "$directory"
  says_on_stderr "$case" "$main" "$access"
  says_on_stderr "$case" "$main" "$(cd "$main" && pwd -P)/DATA"
done <<'CASES'
unreadable-log|DATA/network.log|000|network.log|C:\ODAX\DATA|reading
unreadable-day-file|DATA/netlog93.075|000|netlog93.075|C:\ODAX\DATA|reading
unwritable-data-dir|DATA|555|define.net|C:\ODAX\DATA|writing
CASES

# A data directory that may be searched but not listed, its files in upper case: net.0 is not
# found as written, and may be there in another spelling, so the run stops naming the directory,
# having made nothing there (it used to make net.0 and define.net beside NET.0).
if "$refusing"; then
  case=unlistable-data-dir
  main=$(make_host "$case")
  mv "$main/DATA/net.0" "$main/DATA/NET.0"
  call 12 03-18-1993 >"$main/DATA/NETWORK.LOG"
  chmod -R a+rwX "$WORK/$case"
  chmod 333 "$main/DATA"
  status=0
  last_err="$main/../err.txt"
  (cd "$main" && LC_ALL=C.UTF-8 "${as_nobody[@]}" faketime "$today" "${tresk_for_nobody:-$TRESK}" NETWORKID=1) \
    >"$main/../out.txt" 2>"$main/../err.txt" </dev/null || status=$?
  chmod 755 "$main/DATA"
  check "$case: status 1 (was $status)" [ "$status" -eq 1 ]
  says_on_stderr "$case" "$main" "$(cd "$main" && pwd -P)/DATA"
  says_on_stderr "$case" "$main" "Permission denied"
  check "$case: nothing made in DATA ($(cd "$main/DATA" && printf '%s ' *))" \
    [ "$(cd "$main/DATA" && printf '%s ' *)" = "NET.0 NETWORK.LOG net.1 " ]
fi

# --- A main directory whose path is longer than the system takes (PATH_MAX, 4096 bytes): both
# modes say the name is too long, where they said "Path not found" of a directory that is there.
long_name=$(printf 'd%.0s' $(seq 100))
mkdir "$WORK/deep"
(cd "$WORK/deep" && for _ in $(seq 45); do mkdir "$long_name" && cd "$long_name"; done &&
  mkdir -p ODAX/DATA && syspaths_record 'C:\ODAX' 'C:\ODAX\DATA' >ODAX/syspaths.cfg)
in_deep_tree() {  # in_deep_tree ARGS...: the analyser in the deep tree's main directory
  (cd "$WORK/deep" && for _ in $(seq 45); do cd "$long_name"; done && cd ODAX &&
    exec "$TRESK" "$@") >"$WORK/deep.out" 2>"$WORK/deep.err" </dev/null
}
last_err=$WORK/deep.err
# A cross build's analyser is a launcher script that starts it under an emulator, and qemu's
# user mode cannot follow a current directory this deep (it aborts).
if [ "$(head -c 2 "$TRESK")" = '#!' ]; then
  echo "SKIP: deep tree: the analyser runs under an emulator, which cannot start it this deep" >&2
else
  for mode in classic report; do
    status=0
    if [ "$mode" = classic ]; then in_deep_tree NETWORKID=1 || status=$?; else in_deep_tree report || status=$?; fi
    check "deep $mode: status 1 (was $status)" [ "$status" -eq 1 ]
    check "deep $mode: says the name is too long" grep -q 'File name too long' "$WORK/deep.err"
    check "deep $mode: not Path not found" bash -c "! grep -q 'Path not found' '$WORK/deep.err'"
  done
fi

# --- Words on the command line that are not options: a warning, and the run as before. ---

main=$(make_host words)
call 12 03-18-1993 >"$main/DATA/netlog93.076"
call 5 03-02-1993 >"$main/DATA/netlog93.060"
# arguments | the nodes reported | what standard error says ("" for nothing at all)
while IFS='|' read -r arguments nodes warning; do
  # shellcheck disable=SC2086
  run_at "$today" "$main" $arguments
  check "[$arguments]: status 0 (was $status)" [ "$status" -eq 0 ]
  check "[$arguments]: nodes '$nodes' (were '$(nodes_of "$main")')" [ "$(nodes_of "$main")" = "$nodes" ]
  if [ -z "$warning" ]; then
    check "[$arguments]: nothing on standard error" [ ! -s "$main/../err.txt" ]
  else
    check "[$arguments]: one warning ($(lines_of "$main/../err.txt") lines)" [ "$(lines_of "$main/../err.txt")" -eq 1 ]
    says_on_stderr "[$arguments]" "$main" "warning"
    says_on_stderr "[$arguments]" "$main" "$warning"
    check "[$arguments]: the warning is not on the screen" bash -c "! grep -q warning '$main/../out.txt'"
  fi
done <<'CASES'
NETWORKID=1|12 |
NETWORKID=1 DAYS=3|12 |
networkid=1 days=30|5 12 |
NETWORKID=1 DAYS= 30|5 12 |
NETWORKID=1 NODAYS=3|12 |
NETWORKID=1 DYAS=30|12 |DYAS=30
NETWORKID=1 DAYS=30 --help|5 12 |--help
NETWORKID=1 DAYS=|5 12 |DAYS=
NETWORKID=1 DAYS=abc|5 12 |DAYS=abc
NETWORKID=1 DAYS=3x|12 |DAYS=3x
CASES
# What was used is said.
run_at "$today" "$main" NETWORKID=1 DAYS=3x
says_on_stderr "DAYS=3x" "$main" "DAYS=3 is used"
run_at "$today" "$main" NETWORKID=1 DAYS=
says_on_stderr "DAYS=" "$main" "DAYS=0 is used"
# A stop still warns about the word, as well as stopping.
run_at "$today" "$main" NETWROKID=1
check "misspelt NETWORKID=: status 3 (was $status)" [ "$status" -eq 3 ]
says_on_stderr "misspelt NETWORKID=" "$main" "NETWROKID=1"
finish
