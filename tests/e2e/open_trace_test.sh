#!/usr/bin/env bash
# The open trace of a whole run, request by request, up to a day file that cannot be opened.
source "$(dirname "$0")/lib.sh"

main=$(make_host trace)
data="$main/DATA"
printf '00:00*03-18-1993 00:00:00 Network Transfer with @7\r\n' >"$data/network.log"
mkdir "$data/netlog93.078"  # the last day of the window: cannot be opened as a file

run_at "1993-03-20 12:00:00" "$main" NETWORKID=1 DAYS=2
check "stopped with a failing status (was $status)" [ "$status" -ne 0 ]
check "message names the day file" grep -q 'Path/File access error: C:\\ODAX\\DATA\\netlog93.078' "$main/../err.txt"

req() { printf 'File=%s\r\n    Mode=%s\r\n    Access=%s\r\n    Number=%s\r\n    Length=%s\r\n' "$@"; }
D='C:\ODAX\DATA'
expected=$(
  req syspaths.cfg BINARY READ 1 0
  req syspaths.cfg RANDOM READ 1 360
  req net.0 BINARY READ 1 0
  req zemla.net OUTPUT WRITE 1 0
  req "$D\\net.0" BINARY READ 1 0
  req "$D\\zemla.net" INPUT READ 2 0
  req "$D\\net.1" BINARY READ 1 0
  req "$D\\net.1" INPUT '' 1 0
  req "$D\\net.2" BINARY READ 1 0
  req 'C:\ODAX\tresk.txt' OUTPUT '' 1 0
  req "$D\\network.log" BINARY READ 2 0
  req "$D\\network.log" INPUT READ 2 0
  req "$D\\netlog.1" BINARY READ 2 0
  req "$D\\netlog.2" BINARY READ 2 0
  req "$D\\netlog.3" BINARY READ 2 0
  req "$D\\netlog93.076" BINARY READ 2 0
  req "$D\\netlog93.076" INPUT READ 2 0
  req "$D\\netlog93.077" BINARY READ 2 0
  req "$D\\netlog93.078" BINARY READ 2 0
)
trace=$(trace_files "$main")
check "exactly one trace file left" [ "$(echo "$trace" | grep -c .)" -eq 1 ]
if [ "$(cat "$trace")" != "$expected" ]; then
  fail "trace differs"
  diff <(echo "$expected") <(cat "$trace") >&2 || true
fi
check "missing net.2 and netlog.1..3 left missing" \
  test ! -e "$data/net.2" -a ! -e "$data/netlog.1" -a ! -e "$data/netlog.2" -a ! -e "$data/netlog.3"
check "the trace name is TRESK and digits" bash -c "basename '$trace' | grep -qE '^TRESK[0-9]{1,3}\.LOG$'"
finish
