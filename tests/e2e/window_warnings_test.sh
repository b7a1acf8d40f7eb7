#!/usr/bin/env bash
# The run says on standard error when its window hides calls: the window held at 1 January
# while the day files of the year before hold calls of the days asked for, and a day file filed
# under a day before the window that holds calls inside it. Each warning names the report mode's
# command that counts those calls, which does; the report and the status stay as they are.
source "$(dirname "$0")/lib.sh"

call() {  # call DATE NODE: one completed call of a node on a date, CR LF lines
  printf '00:00*%s 10:00:00 Network Transfer with @%s\r\n' "$1" "$2"
  printf '00:00  Sending 2048 Send OK Received 1024 Receive OK\r\n00:00  Connect Time 10\r\n'
}

# warned TEXT: the run's standard error is exactly one warning line, and it holds TEXT.
warned() {
  [ "$(wc -l <"$last_err")" -eq 1 ] && grep -qF -- "$1" "$last_err" &&
    grep -q '^TRESK: warning: ' "$last_err"
}

# counted DATE MAIN COMMAND NODE: the report mode's command of the warning counts the node.
counted() {
  local date=$1 main=$2 command=$3 node=$4
  # shellcheck disable=SC2086  # the command's words
  (cd "$main" && faketime "$date" "$TRESK" ${command#tresk } --format csv) 2>/dev/null |
    grep -q "^$node,"
}

# The first days of January: the last week's calls are in last year's day files.
main=$(make_host new-year)
{ call 12-29-2025 30; call 12-31-2025 31; } >"$main/DATA/network.log"
run_at "2026-01-02 09:00:00" "$main" NETWORKID=1
check "new year: status 0 (was $status)" [ "$status" -eq 0 ]
check "new year: one warning naming the days asked for and the command" \
  warned "DAYS=7 reaches back to 12-26-2025, but the window starts on 1 January"
check "new year: the warning names tresk report --days 7" warned "; tresk report --days 7 counts"
check "new year: the report has no rows, as the window makes it" \
  [ "$(table_of "$main/tresk.txt" | grep -c '│')" -eq 2 ]
check "new year: that command counts the hidden calls" \
  counted "2026-01-02 09:00:00" "$main" "tresk report --days 7" 31
# DAYS=0 asks for this year only; a window that reaches no further back hides nothing.
run_at "2026-01-02 09:00:00" "$main" NETWORKID=1 DAYS=0
check "new year, DAYS=0: no warning" [ ! -s "$last_err" ]
run_at "2026-01-02 09:00:00" "$main" NETWORKID=1 DAYS=1
check "new year, DAYS=1: no warning" [ ! -s "$last_err" ]

# A log whose first call lies before the window is filed under that day, out of the window's
# reach, with the calls of the days after it.
main=$(make_host filed-before)
{ call 12-10-2026 45; call 12-18-2026 45; call 12-21-2026 46; } >"$main/DATA/netlog.1"
call 12-21-2026 12 >"$main/DATA/network.log"
run_at "2026-12-22 09:30:00" "$main" NETWORKID=1
check "filed before: status 0 (was $status)" [ "$status" -eq 0 ]
check "filed before: one warning naming the day file, its day and its last call" \
  warned 'C:\ODAX\DATA\netlog26.343 is filed under 12-10-2026, before the window, but holds calls up to 12-21-2026'
check "filed before: the warning names tresk report --days 7" warned "; tresk report --days 7 counts"
check "filed before: the report holds only network.log's node" \
  [ "$(table_of "$main/tresk.txt" | grep -c '│')" -eq 3 ]
check "filed before: that command counts the hidden calls" \
  counted "2026-12-22 09:30:00" "$main" "tresk report --days 7" 46
run_at "2026-12-22 09:30:00" "$main" NETWORKID=1 DAYS=12
check "filed before, DAYS=12: the window reaches it, no warning" [ ! -s "$last_err" ]

# Nothing hidden: no warning, on the terminal's screen as in a pipe.
main=$(make_host nothing-hidden)
{ call 12-16-2026 12; call 12-20-2026 45; } >"$main/DATA/netlog.1"
call 12-21-2026 12 >"$main/DATA/network.log"
call 12-01-2025 7 >"$main/DATA/netlog25.334"
run_at "2026-12-22 09:30:00" "$main" NETWORKID=1
check "nothing hidden: status 0 (was $status)" [ "$status" -eq 0 ]
check "nothing hidden: no warning" [ ! -s "$last_err" ]
finish
