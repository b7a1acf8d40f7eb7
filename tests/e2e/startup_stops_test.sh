#!/usr/bin/env bash
# The two start-up stops, and a data directory that does not exist.
source "$(dirname "$0")/lib.sh"

# Without NETWORKID=: the line, status 3, and a trace file holding no request.
main=$(make_host no-id)
run_at "1993-03-20 12:00:00" "$main" DAYS=3
check "NETWORKID stop: status 3" [ "$status" -eq 3 ]
check "NETWORKID stop: message" grep -qx '\*\*\* Fatal Error - NETWORKID= statement missing \*\*\*' "$main/../out.txt"
trace=$(trace_files "$main")
check "NETWORKID stop: one trace file left" [ "$(echo "$trace" | grep -c .)" -eq 1 ]
check "NETWORKID stop: trace holds no request" [ ! -s "$trace" ]
check "NETWORKID stop: no report" [ ! -e "$main/tresk.txt" ]

# The option may be written in any case, with nothing after it.
main=$(make_host lower-id)
run_at "1993-03-20 12:00:00" "$main" networkid=
check "networkid= in lower case passes" [ -f "$main/tresk.txt" ]

# Without syspaths.cfg: the second line, status 3, the trace holding the one existence test.
main=$(make_host no-paths)
rm "$main/syspaths.cfg"
run_at "1993-03-20 12:00:00" "$main" NETWORKID=1
check "syspaths stop: status 3" [ "$status" -eq 3 ]
check "syspaths stop: message" grep -qx '\*\*\* Fatal Error - Not being run from main ODAX directory \*\*\*' "$main/../out.txt"
check "syspaths stop: no syspaths.cfg left behind" [ ! -e "$main/syspaths.cfg" ]
expected=$(printf 'File=syspaths.cfg\r\n    Mode=BINARY\r\n    Access=READ\r\n    Number=1\r\n    Length=0\r\n')
check "syspaths stop: trace holds the existence test" [ "$(cat "$(trace_files "$main")")" = "$expected" ]

# An empty syspaths.cfg counts as missing, and stays where it is.
main=$(make_host empty-paths)
: >"$main/syspaths.cfg"
run_at "1993-03-20 12:00:00" "$main" NETWORKID=1
check "empty syspaths: status 3" [ "$status" -eq 3 ]
check "empty syspaths: message" grep -q 'Not being run from main ODAX directory' "$main/../out.txt"
check "empty syspaths: kept" [ -f "$main/syspaths.cfg" ]

# A data directory that does not exist: "Path not found" naming it, a failing status, nothing
# created anywhere, and the trace ending with the last request made, the reading of syspaths.cfg.
main=$(make_host no-data)
syspaths_record 'C:\ODAX' 'C:\ODAX\NODATA' >"$main/syspaths.cfg"
run_at "1993-03-20 12:00:00" "$main" NETWORKID=1
check "missing data dir: failing status (was $status)" [ "$status" -ne 0 ]
check "missing data dir: message names it" grep -qx 'TRESK: Path not found: C:\\ODAX\\NODATA' "$main/../err.txt"
trace=$(trace_files "$main")
check "missing data dir: trace ends with the reading of syspaths.cfg" \
  [ "$(tail -n 5 "$trace" | head -n 2 | tr -d '\r' | tr '\n' ' ')" = 'File=syspaths.cfg     Mode=RANDOM ' ]
# shellcheck disable=SC2010 # ls -A: hidden files count too
check "missing data dir: nothing created" \
  [ "$(ls -A "$main" | grep -v '^TRESK.*\.LOG$' | tr '\n' ' ')" = 'DATA syspaths.cfg ' ]
finish
