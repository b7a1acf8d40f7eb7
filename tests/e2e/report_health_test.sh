#!/usr/bin/env bash
# Link health and comparisons on a hand-built host whose calls are known, across 1 January:
# each attention rule (no completed call for days, a high failure rate over enough calls, a
# rate up on the period before), --check's exit status, the days with neither a day file nor a
# call, and the nodes view beside the period before.
source "$(dirname "$0")/lib.sh"

today="2027-01-03 12:00:00"
main=$(make_host health)
data=$main/DATA

# call MM-DD-YYYY NODE [fail]: one call; "fail" leaves out "Receive OK".
call() {
  printf '10:15*%s 10:15:07 Network Transfer: Calling @%s\r\n' "$1" "$2"
  printf '10:15  Sending 2048 bytes\r\n10:15  Send OK\r\n10:15  Received 1024 bytes\r\n'
  [ "${3:-}" = fail ] || printf '10:15  Receive OK\r\n'
  printf '10:15  Connect Time 60 seconds\r\n'
}
# day NAME CALLS...: a day file of calls given as DATE:NODE[:fail].
day() {
  local name=$1
  shift
  for c in "$@"; do IFS=: read -r d n f <<<"$c"; call "$d" "$n" "$f"; done >"$data/$name"
}
# The period before (21 to 27 December 2026): 7 completes, 45 fails 3 of 4, 118 fails none.
day netlog26.355 12-22-2026:7 12-22-2026:12 12-22-2026:45:fail 12-22-2026:45:fail \
  12-22-2026:45:fail 12-22-2026:45 12-22-2026:118 12-22-2026:118 12-22-2026:118 12-22-2026:118
# The period (28 December to 3 January): 7 is silent after the 29th; 45 fails 3 of 4 again;
# 118 fails 1 of 4 (up 25 points); 300 fails both of its two calls (fewer than --min-calls).
day netlog26.362 12-29-2026:7 12-29-2026:45:fail 12-29-2026:118:fail
day netlog26.363 12-30-2026:12 12-30-2026:45:fail
day netlog27.001 01-02-2027:12 01-02-2027:300:fail 01-02-2027:45:fail 01-02-2027:118
day netlog27.002 01-03-2027:12 01-03-2027:300:fail 01-03-2027:45 01-03-2027:118 01-03-2027:118
before=$(snapshot "$main")

report() { run_at "$today" "$main" report "$@"; }
out=$main/../out.txt

report --view health --from 2026-12-28 --format json --check
check "health --check: status 4 when a node needs attention (was $status)" [ "$status" -eq 4 ]
check "health: each rule on its node, those nodes first" python3 - "$out" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["period"] == {"from": "2026-12-28", "to": "2027-01-03"}, doc["period"]
assert doc["previous_period"] == {"from": "2026-12-21", "to": "2026-12-27"}, doc["previous_period"]
rows = doc["health"]
assert [r["node"] for r in rows] == [7, 45, 118, 12, 300], [r["node"] for r in rows]
by = {r["node"]: r for r in rows}
flags = lambda n: (by[n]["no_completed_call"], by[n]["high_failure_rate"], by[n]["failure_rate_up"])
assert flags(7) == (True, False, False) and by[7]["last_completed"] == "2026-12-29", by[7]
assert by[7]["days_since_completed"] == 5 and by[7]["reasons"] == ["no completed call for 5 days"]
assert flags(45) == (False, True, False) and by[45]["failure_rate"] == 75.0, by[45]
assert by[45]["reasons"] == ["failure rate 75.0% (3 of 4 calls)"], by[45]["reasons"]
assert flags(118) == (False, False, True) and by[118]["rate_change"] == 25.0, by[118]
assert by[118]["previous_calls"] == 4 and by[118]["previous_failure_rate"] == 0.0
assert flags(12) == (False, False, False) and flags(300) == (False, False, False)
assert all(r["attention"] == any(flags(r["node"])) for r in rows)
assert doc["needs_attention"] is True
assert doc["days_without_file"] == ["2026-12-28", "2026-12-31", "2027-01-01"], doc["days_without_file"]
PY

report --view health --from 2026-12-28 --min-calls 2 --silent-days 6 --max-failure-rate 80 --format csv
check "health: the limits move the rules" python3 - "$out" <<'PY'
import csv, sys
rows = {r["node"]: r for r in csv.DictReader(open(sys.argv[1], newline=""))}
assert rows["7"]["no_completed_call"] == "false", rows["7"]      # 5 days, not 6
assert rows["45"]["high_failure_rate"] == "false", rows["45"]    # 75% is below 80
assert rows["300"]["high_failure_rate"] == "true", rows["300"]   # 2 calls now count
PY

report --view health --from 2026-12-28 --check --node 12
check "health --check: status 0 when no node needs attention (was $status)" [ "$status" -eq 0 ]
report --view health --from 2026-12-28
check "health text: the reasons and the days without a day file or a call" bash -c "
  grep -q '^  Node 7: no completed call for 5 days\$' '$out' &&
  grep -q '^Days with neither a day file nor a call: 2026-12-28 2026-12-31 2027-01-01\$' '$out'"
report --view nodes --check
check "--check outside the health view: usage error" [ "$status" -eq 2 ]

# The first three days of 2027 against the last three of 2026.
report --compare previous --from 2027-01-01 --to 2027-01-03 --format json
check "compare across 1 January: status 0" [ "$status" -eq 0 ]
check "compare across 1 January: both periods, the change" python3 - "$out" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["previous_period"] == {"from": "2026-12-29", "to": "2026-12-31"}, doc["previous_period"]
by = {r["node"]: r for r in doc["nodes"]}
assert by[12]["calls"] == 2 and by[12]["previous_calls"] == 1 and by[12]["calls_change"] == 1
assert by[45]["failures"] == 1 and by[45]["previous_failures"] == 2 and by[45]["failures_change"] == -1
# 7 called only before: a row of no calls now.
assert by[7]["calls"] == 0 and by[7]["previous_calls"] == 1 and by[7]["calls_change"] == -1, by[7]
assert by[12]["previous_kb_sent"] == 2.0 and by[12]["kb_sent_change"] == 2.0, by[12]
assert doc["totals"]["previous_calls"] == 5 and doc["totals"]["calls"] == 9, doc["totals"]
PY
report --compare previous --from 2027-01-01 --to 2027-01-03
check "compare text: the period before beside each node" bash -c "grep -q '^ Node  Calls  Before  +/-  Failed  Before  +/-  kB sent   +/-  kB recd   +/-\$' '$out'"
check "the host's files are as they were" [ "$(snapshot "$main")" = "$before" ]
finish
