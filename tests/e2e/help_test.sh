#!/usr/bin/env bash
# --help, -h, /? and --version: answered only when they are the whole command line, touching no
# file; every other command line is a run as before.
source "$(dirname "$0")/lib.sh"

main=$(make_host info)
before=$(snapshot "$main")

# word | what the first line of the output must be
while IFS='|' read -r word first_line; do
  status=0
  (cd "$main" && "$TRESK" "$word") >"$WORK/out.txt" 2>"$WORK/err.txt" </dev/null || status=$?
  check "$word: status 0 (was $status)" [ "$status" -eq 0 ]
  check "$word: first line" [ "$(head -n 1 "$WORK/out.txt")" = "$first_line" ]
  check "$word: nothing on standard error" [ ! -s "$WORK/err.txt" ]
  check "$word: no escape sequences" bash -c "! grep -q $'\e' '$WORK/out.txt'"
  check "$word: the host tree is untouched (no trace, no report)" [ "$(snapshot "$main")" = "$before" ]
done <<'CASES'
--help|Usage: tresk NETWORKID=n [DAYS=n]
-h|Usage: tresk NETWORKID=n [DAYS=n]
/?|Usage: tresk NETWORKID=n [DAYS=n]
--version|ODAX Network Log Analyser 5.60.00
CASES

check "--version is one line" [ "$("$TRESK" --version | wc -l)" -eq 1 ]
usage=$("$TRESK" --help)
for topic in NETWORKID= DAYS= syspaths.cfg tresk.txt 'netlog<yy>.<ddd>' zemla.net \
  'TRESK<digits>.LOG' TRESK_DRIVE_ 'Path not found' 'Exit status' TRESK_CHARSET 'offsets 0, 40'; do
  check "usage mentions $topic" grep -qF -- "$topic" <<<"$usage"
done
check "usage fits 80 columns" [ -z "$(awk 'length > 79' <<<"$usage")" ]
# The exit statuses it lists are those of the README's table and the manual page.
statuses() { grep -o "$1" | tr -d '|. B' | sort -u | tr '\n' ' '; }
readme_statuses=$(sed -n '/^### Exit statuses/,/^###/p' "$TRESK_SOURCE_DIR/README.md" | statuses '^| [0-9] |')
usage_statuses=$(sed -n '/^Exit status:/,/^$/p' <<<"$usage" | statuses '^  [0-9]  ')
manual_statuses=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH [A-Z]/p' "$TRESK_SOURCE_DIR/docs/tresk.1" | grep -A1 '^\.TP' | statuses '^\.B [0-9]$')
check "exit statuses: --help ($usage_statuses) = README ($readme_statuses)" [ "$usage_statuses" = "$readme_statuses" ]
check "exit statuses: manual ($manual_statuses) = README ($readme_statuses)" [ "$manual_statuses" = "$readme_statuses" ]
check "exit statuses: 0 to 3" [ "$readme_statuses" = "0 1 2 3 " ]
# The messages it lists are those of the README's table and of the manual page's DIAGNOSTICS,
# word for word, placeholders as <name> (\fIname\fP in roff); a message added to one of the
# three and not the others fails here.
# shellcheck disable=SC2016 # the backquotes are the README's own
readme_messages=$(sed -n '/^### Messages/,/^###/p' "$TRESK_SOURCE_DIR/README.md" | grep '^| `' |
  cut -d'|' -f2 | grep -o '`[^`]*`' | tr -d '`' | sed 's/^TRESK: //' | sort)
manual_messages=$(sed -n '/^\.SH DIAGNOSTICS/,/^\.SH [A-Z]/p' "$TRESK_SOURCE_DIR/docs/tresk.1" |
  grep -A1 '^\.TP' | sed -n 's/^\.B "\(.*\)"$/\1/p' |
  sed 's/\\fI\([^\\]*\)\\fP/<\1>/g; s/\\-/-/g; s/\\e/\\/g' | sort)
usage_messages=$(sed -n '/^Messages/,/^$/p' <<<"$usage" | sed -n 's/^  //p' | sort)
check "messages: README lists some ($(wc -l <<<"$readme_messages"))" [ "$(wc -l <<<"$readme_messages")" -gt 10 ]
check "messages: --help = README" diff <(echo "$usage_messages") <(echo "$readme_messages")
check "messages: manual = README" diff <(echo "$manual_messages") <(echo "$readme_messages")
# What it says of the files is what they do: the report is replaced whole, an empty file kept.
check "usage: tresk.txt is replaced whole" grep -q 'renamed' <<<"$usage"
check "usage: an empty file is kept" grep -qF 'counts as missing and is kept' <<<"$usage"
check "usage: nothing is emptied or deleted but its own files" \
  bash -c "! grep -qiE 'emptied|any empty file' <<<\"\$1\"" _ "$usage"

# The same words among others, in another case, or with a blank around them: a run as before.
# In a directory without syspaths.cfg that is a start-up stop, which leaves its trace. (A stop for
# NETWORKID= shows the usage line on standard error, never the usage text on the screen.)
# arguments (as one shell word list) | the start-up line expected
while IFS='|' read -r arguments expected; do
  dir=$(mktemp -d "$WORK/near.XXXXXX")
  status=0
  # shellcheck disable=SC2086
  (cd "$dir" && eval "\"\$TRESK\" $arguments") >"$WORK/out.txt" 2>"$WORK/err.txt" </dev/null ||
    status=$?
  check "[$arguments]: a run, stopped at start-up (status $status)" [ "$status" -eq 3 ]
  check "[$arguments]: start-up line" grep -qxF "$expected" "$WORK/out.txt"
  check "[$arguments]: no usage text" bash -c "! grep -q '^Usage:' '$WORK/out.txt'"
  check "[$arguments]: the run's trace is there" [ -n "$(trace_files "$dir")" ]
done <<'CASES'
--help NETWORKID=1|*** Fatal Error - Not being run from main ODAX directory ***
NETWORKID=1 --version|*** Fatal Error - Not being run from main ODAX directory ***
--HELP|*** Fatal Error - NETWORKID= statement missing ***
-H|*** Fatal Error - NETWORKID= statement missing ***
--version x|*** Fatal Error - NETWORKID= statement missing ***
'--help '|*** Fatal Error - NETWORKID= statement missing ***
'' '/?'|*** Fatal Error - NETWORKID= statement missing ***
|*** Fatal Error - NETWORKID= statement missing ***
CASES

# Asked about itself in a real host tree, then run there: the run is unchanged.
run_at "1993-03-20 12:00:00" "$main" NETWORKID=1
check "a run after --help: status 0" [ "$status" -eq 0 ]
check "a run after --help: report written" [ -f "$main/tresk.txt" ]
finish
