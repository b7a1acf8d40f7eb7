#!/usr/bin/env bash
# tresk report --format html on real host trees: the demo host, a generated month of day files
# and a host whose directory and logs hold markup and quotes in every field that reaches the
# page. Each page draws every part from the figures --format json gives, and headless Chromium
# shows it without errors (tests/browser/report_pages_test.mjs).
source "$(dirname "$0")/lib.sh"
: "${TRESK_SOURCE_DIR:?TRESK_SOURCE_DIR must name the source tree}"

today="2026-12-22 09:30:00"

# page NAME MAIN ARGS...: the report of the host in MAIN as WORK/NAME.html and WORK/NAME.json.
page() {
  local name=$1 main=$2
  shift 2
  run_at "$today" "$main" report --format html --output "$WORK/$name.html" "$@"
  check "$name: html, status 0 (was $status)" [ "$status" -eq 0 ]
  check "$name: html, nothing on standard error" [ ! -s "$main/../err.txt" ]
  run_at "$today" "$main" report --format json "$@"
  check "$name: json, status 0 (was $status)" [ "$status" -eq 0 ]
  cp "$main/../out.txt" "$WORK/$name.json"
}

# same_figures NAME: the nodes table of the page holds the JSON's rows and totals.
same_figures() {
  python3 - "$WORK/$1.html" "$WORK/$1.json" <<'PY'
import json, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
doc = json.load(open(sys.argv[2]))
table = page[page.index('<table class="sortable grouped nodes">'):]
table = table[:table.index("</table>")]
cell = r"<td(?: class=\"long\")?(?: data-v=\"[^\"]*\")?>([^<]*)</td>"
rows = re.findall(r"<tr><th scope=\"row\">(\w+)</th>" + cell * 7, table)
want = [(str(r["node"]), r["first_call"], r["last_call"], str(r["calls"]), str(r["failures"]),
         "%.1f" % r["kb_sent"], "%.1f" % r["kb_received"]) for r in doc["nodes"]]
t = doc["totals"]
want.append(("Total", t["first_call"], t["last_call"], str(t["calls"]), str(t["failures"]),
             "%.1f" % t["kb_sent"], "%.1f" % t["kb_received"]))
got = [r[:5] + r[6:] for r in rows]  # the failure rate is the page's own column
assert got == want, (got, want)
PY
}

# same_attention NAME MAIN ARGS...: the page's section of links that need attention lists the
# nodes and reasons of the health view's JSON, or is absent when it finds none.
same_attention() {
  local name=$1 main=$2
  shift 2
  run_at "$today" "$main" report --view health --format json "$@"
  python3 - "$WORK/$name.html" "$main/../out.txt" <<'PY'
import html, json, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
doc = json.load(open(sys.argv[2]))
want = [(str(r["node"]), "; ".join(r["reasons"])) for r in doc["health"] if r["attention"]]
if '<section id="attention">' not in page:
    assert want == [] and doc["days_without_file"] == [], want
    sys.exit(0)
section = page[page.index('<section id="attention">'):]
section = section[:section.index("</section>")]
got = [(n, html.unescape(w)) for n, w in
       re.findall(r'<tr><th scope="row">(\d+)</th><td class="why">([^<]*)</td>', section)]
assert got == want, (got, want)
PY
}

# The demo host, read-only, at the date its logs were written for.
cp -r "$TRESK_SOURCE_DIR/examples/demo-host" "$WORK/demo"
chmod -R a-w "$WORK/demo"
page demo "$WORK/demo/ODAX"
check "demo: the page holds the JSON's figures" same_figures demo
check "demo: the links that need attention are the health view's" same_attention demo "$WORK/demo/ODAX"
check "demo: node 7 needs attention" grep -qF \
  '<tr><th scope="row">7</th><td class="why">no completed call for 5 days</td>' "$WORK/demo.html"
check "demo: five nodes drawn" [ "$(grep -c '<path class="series' "$WORK/demo.html")" -eq 5 ]

# A month of generated day files.
python3 "$TRESK_SOURCE_DIR/bench/make_corpus.py" --today 2026-12-22 --days 29 --size 2M \
  --nodes 12 --pool 2000 "$WORK/month" >/dev/null 2>&1
page month "$WORK/month/ODAX" --days 29
check "month: the page holds the JSON's figures" same_figures month
check "month: the links that need attention are the health view's" \
  same_attention month "$WORK/month/ODAX" --days 29
check "month: thirty days drawn" [ "$(grep -c '<rect x=' "$WORK/month.html")" -eq 30 ]
# The latest 200 failed calls of the month below their nodes' rows, and what was left out.
failed=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["totals"]["failures"])' \
  "$WORK/month.json")
check "month: more than 200 failed calls ($failed)" [ "$failed" -gt 200 ]
check "month: 200 failed calls on the page" \
  [ "$(grep -o '<li><p>2026-' "$WORK/month.html" | wc -l)" -eq 200 ]
check "month: the earlier failed calls said to be left out" \
  grep -qF "the $((failed - 200)) before them are left out" "$WORK/month.html"

# Markup and quotes in the directory's name and in every field of the log's records.
main=$(make_host "<script>alert(\"dir\")<img src=x onerror=alert('dir')>")
{
  # The first five columns (the time) of each line hold markup too; the start of the first call
  # holds it after the date, where the node number stands, and in every figure.
  printf '<s>"\x27*12-20-2026<script>alert("date")</script>\x27 Network Transfer @12<script>"\x27\r\n'
  printf '<s>"\x27  Sending 2048<script>"\x27 bytes\r\n<s>"\x27  Send OK<img src=x>\r\n'
  printf '<s>"\x27  Received 1024"\x27<script> bytes\r\n<s>"\x27  Receive OK"\x27\r\n'
  printf '<s>"\x27  Remote says Max Packet: 4096<script>alert(1)</script>\r\n'
  printf '<s>"\x27  Connect Time 60<script>"\x27\r\n'
  printf '10:15*<script>"\x27x Network Transfer @45 (no date)\r\n10:15  Connect Time 5\r\n'
  printf '10:15*12-21-2026 10:15:07 Network Transfer @"<script>\x27 (no node)\r\n'
  printf '10:15  Connect Time 5\r\n'
  # A failed call (no "Receive OK") whose lines hold markup, a control sequence and a byte
  # that is not UTF-8.
  printf '10:15*12-21-2026 10:15:07 Network Transfer @45\r\n10:15  Sending 1024 bytes\r\n'
  printf '10:15  Remote said <script>alert("fail")</script>\x1b[2J\xff\r\n'
  printf '10:15  Send OK\r\n10:15  Connect Time 30\r\n'
} >"$main/DATA/network.log"
page hostile "$main"
check "hostile: the page holds the JSON's figures" same_figures hostile
check "hostile: one script, the page's own" [ "$(grep -o '<script' "$WORK/hostile.html" | wc -l)" -eq 1 ]
check "hostile: no markup from the host" bash -c "! grep -q '<img' '$WORK/hostile.html'"
check "hostile: the directory shown as text" \
  grep -qF '&lt;script&gt;alert(&quot;dir&quot;)&lt;img src=x onerror=alert(&#39;dir&#39;)&gt;/ODAX</span></h1>' \
  "$WORK/hostile.html"
check "hostile: the undated record counted" grep -qF '<dt>Undated records</dt><dd>1</dd>' \
  "$WORK/hostile.html"
check "hostile: the record without a node counted" \
  grep -qF '<dt>Records without a node number</dt><dd>1</dd>' "$WORK/hostile.html"
check "hostile: the failed call's lines shown as text" \
  grep -qF $'10:15  Remote said &lt;script&gt;alert(&quot;fail&quot;)&lt;/script&gt;\xEF\xBF\xBD[2J\xEF\xBF\xBD' \
  "$WORK/hostile.html"
check "hostile: no control byte on the page" bash -c "! grep -qP '\\x1b' '$WORK/hostile.html'"
check "hostile: nodes 12 and 45 in the table" [ "$(grep -cE '^<tbody><tr><th scope="row">(12|45)</th><td>2026-' "$WORK/hostile.html")" -eq 2 ]

check "the pages in a browser" node "$TRESK_SOURCE_DIR/tests/browser/report_pages_test.mjs" \
  "$WORK" demo month hostile

finish
