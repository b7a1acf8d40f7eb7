#!/usr/bin/env bash
# A normal run on a small host: the report, the day files, and what is left in the tree.
source "$(dirname "$0")/lib.sh"

main=$(make_host normal)
crlf >"$main/DATA/network.log" <<'LOG'
12:00 modem chatter before the first call
12:01*03-18-1993 12:01:07 Network Transfer: Calling @12
12:01  Modem: ATZ OK
12:01  Sending 2048 bytes
12:01  Send OK
12:01  Received 512 bytes
12:01  Receive OK
12:01  Remote says Max Packet: 4096
12:01  Connect Time 16
12:30*03-18-1993 12:30:00 Network Transfer: Answering @5
12:30  Sending 10 bytes
12:30  Send OK
12:30  Connect Time 30
LOG
cp "$main/DATA/network.log" "$WORK/network.log.orig"
before=$(snapshot "$main/DATA")

run_at "1993-03-20 12:00:00" "$main" NETWORKID=1
check "exit status 0 (was $status)" [ "$status" -eq 0 ]
check "no error output" [ ! -s "$main/../err.txt" ]

# The day file is a byte-exact copy of the log it came from; the log is untouched.
check "day file netlog93.076 written" cmp -s "$main/DATA/netlog93.076" "$WORK/network.log.orig"
check "network.log unchanged" cmp -s "$main/DATA/network.log" "$WORK/network.log.orig"
check "net.1 unchanged" grep -q 'netdir' "$main/DATA/net.1"

check "no trace file left" [ -z "$(trace_files "$main")" ]
check "no zemla.net left" [ ! -e "$main/DATA/zemla.net" ]
check "net.0 kept" cmp -s "$main/DATA/net.0" "$E2E_DIR/fixtures/net.0"
check "DEFINE.NET created empty" test -f "$main/DATA/define.net" -a ! -s "$main/DATA/define.net"

report="$main/tresk.txt"
check "report has 9 banner lines and a table of 7 lines" [ "$(wc -l <"$report")" -eq 16 ]
check "every report line ends with CR LF" [ "$(grep -c $'\r$' "$report")" -eq 16 ]
check "banner title" [ "$(head -n 1 "$report")" = $'ODAX Network Log Analyser 5.60.00\r' ]
check "banner underline" [ "$(sed -n 2p "$report")" = "$(printf '=%.0s' {1..33})"$'\r' ]

expected=$(crlf <<'TABLE'
╔════╤══════════╤═══════╤═══════╤═══════╤═══════╤═══════╤═══════╤═══════╗
║    │   Date Of│KB Sent│KB Recd│Connect│Failure│       │Clients│  Share║
║Node│ Last Call│Per Day│Per Day│Per Day│   Rate│Net CPS│HD Free│Of Cost║
╟────┼──────────┼───────┼───────┼───────┼───────┼───────┼───────┼───────╢
║   5│03-18-1993│    0.0│    0.0│    0.3│ 100.0%│    0.0│      0│   0.0%║
║  12│03-18-1993│    0.7│    0.2│    0.3│   0.0%│  160.0│   4096│ 100.0%║
╚════╧══════════╧═══════╧═══════╧═══════╧═══════╧═══════╧═══════╧═══════╝
TABLE
)
actual=$(table_of "$report")
if [ "$actual" != "$expected" ]; then
  fail "report table differs"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi

# The screen output ends with the report shown by type, converted for the terminal.
check "report shown at the end" grep -q '║  12│03-18-1993│' "$main/../out.txt"
check "no escape sequences on a pipe" bash -c "! grep -q $'\e' '$main/../out.txt'"

# Running again empties and rewrites the report.
run_at "1993-03-20 12:00:00" "$main" NETWORKID=1
check "second run exit 0" [ "$status" -eq 0 ]
check "report not accumulated" [ "$(wc -l <"$report")" -eq 16 ]

after=$(snapshot "$main/DATA")
check "host files other than created ones unchanged" \
  [ "$(echo "$before" | grep -v netlog93 )" = "$(echo "$after" | grep -v -e netlog93 -e define.net)" ]
finish
