#!/usr/bin/env bash
# The calls view and how failed calls ended, on a hand-built host whose calls are known: every
# column, --failed, --lines with a call's own lines (hostile bytes made harmless, a long call
# cut), --sort/--top/--reverse over the stream, CSV, TSV and JSON, and the failures view's
# groups of last lines with their numbers masked.
source "$(dirname "$0")/lib.sh"

today="2026-12-22 12:00:00"
main=$(make_host calls)
data=$main/DATA

# Line 1 is a note before any call; the calls start on lines 2, 9, 13 and 15 of netlog26.353.
printf '09:00  Host started\r\n' >"$data/netlog26.353"
# shellcheck disable=SC2129 # one printf per call reads better than one block
printf '10:15*12-20-2026 10:15:07 Network Transfer: Calling @12\r\n10:15  Sending 2048 bytes\r\n10:15  Send OK\r\n10:15  Received 1024 bytes\r\n10:15  Receive OK\r\n10:15  Remote says Max Packet: 4096\r\n10:15  Connect Time 60 seconds\r\n' >>"$data/netlog26.353"
# A failed answered call: no "Receive OK"; a line no keyword keeps, with an escape and a byte
# that is not UTF-8.
printf '23:40*12-20-2026 23:40:00 Network Transfer: Answering @45\r\n23:40  Sending 512 bytes\r\n23:40  Send OK\r\n23:40  Modem says \033[31mNO CARRIER\xff\r\n' >>"$data/netlog26.353"
printf '23:59*12-20-2026 23:59:00 Network Transfer: Calling @45\r\n23:59  Connect Time 12 seconds\r\n' >>"$data/netlog26.353"
# A call-start line without a time, failed, whose last line differs from the others only in
# its number; then 60 more lines, so its lines are cut.
{ printf 'xxxxx*12-21-2026 08:00:00 Network Transfer: Calling @45\r\n'
  printf '08:00  Connect Time 40 seconds\r\n'
  for i in $(seq 1 60); do printf '08:00  line %d\r\n' "$i"; done; } >>"$data/netlog26.353"
# A record without a valid date: counted as undated, never a row.
printf '10:00*13-45-2026 10:00:00 Network Transfer: Calling @7\r\n10:00  Connect Time 5\r\n' \
  >"$data/netlog26.355"
before=$(snapshot "$main")

report() { run_at "$today" "$main" report "$@"; }
out=$main/../out.txt

report --view calls --format csv
check "csv: status 0 (was $status)" [ "$status" -eq 0 ]
check "csv: every column of every call" python3 - "$out" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="")))
assert rows[0] == ["date", "time", "node", "direction", "kb_sent", "kb_received", "send_ok",
                   "receive_ok", "failed", "connect_seconds", "max_packet", "file", "line"], rows[0]
f = "C:\\ODAX\\DATA\\netlog26.353"
expected = [
    ["2026-12-20", "10:15", "12", "placed", "2", "1", "true", "true", "false", "60", "4096", f, "2"],
    ["2026-12-20", "23:40", "45", "answered", "0.5", "", "true", "false", "true", "", "", f, "9"],
    ["2026-12-20", "23:59", "45", "placed", "", "", "false", "false", "true", "12", "", f, "13"],
    ["2026-12-21", "", "45", "placed", "", "", "false", "false", "true", "40", "", f, "15"],
]
assert rows[1:] == expected, rows[1:]
PY

report --view calls --failed --lines
check "text --lines: status 0" [ "$status" -eq 0 ]
check "text --lines: the call's own lines, also those no keyword keeps" \
  grep -q '^    23:40  Modem says ' "$out"
check "text --lines: no control byte reaches the terminal, not UTF-8 shown as U+FFFD" \
  python3 -c 'import sys; t = open(sys.argv[1], "rb").read(); assert b"\x1b" not in t and b"\xff" not in t and "[31mNO CARRIER\ufffd".encode() in t' "$out"
check "text --lines: a long call cut at 50 lines, with a mark" \
  grep -q '^    \[12 more lines of this call not shown\]$' "$out"
check "text --failed: the successful call is not a row" bash -c "! grep -q '^2026-12-20  10:15' '$out'"
check "text: undated records counted below the rows" grep -q '^Undated records: 1$' "$out"

report --view calls --format json --failed
check "json: status 0" [ "$status" -eq 0 ]
check "json: rows under calls, log_lines of failed calls" python3 - "$out" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
calls = doc["calls"]
assert [c["line"] for c in calls] == [9, 13, 15], calls
assert calls[0]["kb_sent"] == 0.5 and calls[0]["kb_received"] is None and calls[0]["time"] == "23:40"
assert calls[2]["time"] is None and calls[2]["failed"] is True
assert calls[0]["log_lines"][3] == "23:40  Modem says \ufffd[31mNO CARRIER\ufffd", calls[0]["log_lines"]
assert len(calls[2]["log_lines"]) == 51 and calls[2]["log_lines"][-1].startswith("[12 more"), calls[2]
assert doc["undated_records"] == 1
PY

report --view calls --format tsv --sort line --reverse --top 2
check "tsv --sort line --reverse --top 2: the two last-starting calls" \
  bash -c "cut -f 13 '$out' | tr '\n' ' ' | grep -qx 'line 15 13 '"
report --view calls --format csv --reverse --top 1
check "csv --reverse --top 1: the latest call" bash -c "tail -n 1 '$out' | grep -q ',15.\$'"
report --view calls --format csv --sort kb_sent
check "csv --sort kb_sent: largest first, empty last" \
  bash -c "cut -d, -f 13 '$out' | tr -d '\r' | tr '\n' ' ' | grep -qx 'line 2 9 13 15 '"

report --view failures
check "failures: status 0" [ "$status" -eq 0 ]
check "failures: 12 and 40 seconds one group, most frequent first, with the latest example" \
  python3 - "$out" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
part = text[text.index("Node 45, how its failed calls ended"):]
lines = part.splitlines()
assert lines[1].split() == ["2", "Connect", "Time", "#", "seconds"], lines[1]
assert lines[2].strip() == "latest 2026-12-21: Connect Time 40 seconds", lines[2]
assert lines[3].split()[0] == "1" and "Send OK" in lines[3], lines[3]
PY
report --view failures --format json
check "failures json: last_lines per node" python3 - "$out" <<'PY'
import json, sys
rows = json.load(open(sys.argv[1]))["failures"]
groups = rows[0]["last_lines"]
assert groups[0] == {"line": "Connect Time # seconds", "calls": 2,
                     "latest": "Connect Time 40 seconds", "latest_date": "2026-12-21"}, groups
PY

# The query database: the same calls as the CSV, read back by Python's sqlite3.
report --view calls --format csv
cp "$out" "$WORK/calls.csv"
echo "an older file" >"$WORK/calls.db"
report --view failures --format sqlite --output "$WORK/calls.db"
check "sqlite: status 0 (was $status)" [ "$status" -eq 0 ]
check "sqlite: the calls table holds the CSV's rows, the view's table, the period, the indexes" \
  python3 - "$WORK/calls.db" "$WORK/calls.csv" <<'PY'
import csv, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = list(csv.reader(open(sys.argv[2], newline="")))
names = rows[0]
def text(v):
    if v is None: return ""
    if isinstance(v, float) and v.is_integer(): return str(int(v))
    return str(v)
flags = {"send_ok", "receive_ok", "failed"}
stored = []
for r in db.execute("SELECT %s FROM calls ORDER BY rowid" % ", ".join(names)):
    stored.append([("true" if v else "false") if n in flags else text(v) for n, v in zip(names, r)])
assert stored == rows[1:], (stored, rows[1:])
lines = [r[0] for r in db.execute("SELECT log_lines FROM calls ORDER BY rowid")]
assert lines[0] is None and lines[1].startswith("23:40*12-20-2026") and "\ufffd" in lines[1], lines
assert lines[3].endswith("[12 more lines of this call not shown]\n"), lines[3]
assert list(db.execute("SELECT node, failures FROM failures")) == [(45, 3)]
period = db.execute("SELECT view, first_day, last_day, undated_records FROM period").fetchall()
assert period == [("failures", "2026-12-15", "2026-12-22", 1)], period
indexes = {r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'index'")}
assert {"calls_date", "calls_node", "failures_node"} <= indexes, indexes
PY
check "sqlite: no temporary left beside it" bash -c "[ \$(ls -A '$WORK' | grep -c tmp) -eq 0 ]"
report --view days --node 45 --format sqlite --output "$WORK/days.db"
check "sqlite --view days --node: the chosen node's figures of each day" \
  python3 - "$WORK/days.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = db.execute("SELECT date, node, calls, failures FROM days WHERE calls > 0").fetchall()
assert rows == [("2026-12-20", 45, 2, 2), ("2026-12-21", 45, 1, 1)], rows
PY
report --view calls --format sqlite
check "sqlite without --output: usage error" [ "$status" -eq 2 ]

# Many calls over two day files: the database takes its calls many at a time, so the calls
# that fill whole statements, the ones left at the end and a change of file among them must
# all land as the CSV has them, streamed and sorted alike.
many=$(make_host many)
for day in 353 354; do
  for i in $(seq 1 70); do
    node=$((i % 7 + 1))
    printf '%02d:%02d*12-%d-2026 %02d:%02d:00 Network Transfer: Calling @%d\r\n' \
      $((i % 24)) $((i % 60)) $((day - 333)) $((i % 24)) $((i % 60)) "$node"
    printf '10:00  Sending %d bytes\r\n10:00  Send OK\r\n' $((i * 1000))
    if [ $((i % 3)) -ne 0 ]; then printf '10:00  Receive OK\r\n'; else printf '10:00  Busy %d\r\n' "$i"; fi
    printf '10:00  Connect Time %d seconds\r\n' "$i"
  done >"$many/DATA/netlog26.$day"
done
for order in "" "--sort node"; do
  # shellcheck disable=SC2086 # the order's words are options of their own
  run_at "$today" "$many" report --view calls --format csv $order
  cp "$many/../out.txt" "$WORK/many.csv"
  # shellcheck disable=SC2086
  run_at "$today" "$many" report --view calls --format sqlite --output "$WORK/many.db" $order
  check "sqlite of 140 calls ${order:-as read}: the CSV's rows, log_lines for each failed one" \
    python3 - "$WORK/many.db" "$WORK/many.csv" <<'PY'
import csv, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
assert db.execute("PRAGMA integrity_check").fetchall() == [("ok",)]
rows = list(csv.reader(open(sys.argv[2], newline="")))
names = rows[0]
def text(v):
    if v is None: return ""
    if isinstance(v, float) and v.is_integer(): return str(int(v))
    return str(v)
stored = [[text(v) for v in r]
          for r in db.execute("SELECT %s FROM calls ORDER BY rowid" % ", ".join(names))]
stored = [[{"1": "true", "0": "false"}[v] if n in ("send_ok", "receive_ok", "failed") else v
           for n, v in zip(names, r)] for r in stored]
assert len(rows) == 141 and stored == rows[1:], (len(rows), stored[:3], rows[1:4])
for failed, lines, line in db.execute("SELECT failed, log_lines, line FROM calls"):
    assert (lines is not None) == (failed == 1), (failed, lines)
    assert lines is None or lines.startswith("%02d:" % ((line // 5 + 1) % 24)), (line, lines)
PY
done

report --view days --failed
check "--failed outside the calls view: usage error" [ "$status" -eq 2 ]
check "the host's files are as they were" [ "$(snapshot "$main")" = "$before" ]
finish
