#!/usr/bin/env bash
# What a sysop sees: the run in an 80x25 terminal, and plain output into a pipe.
source "$(dirname "$0")/lib.sh"
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed (scripts/install/deps.sh installs it)" >&2
  exit 1
fi

main=$(make_host terminal)
printf '00:00*03-18-1993 00:00:00 Network Transfer with @12\r\n00:00  Connect Time 10\r\n' \
  >"$main/DATA/network.log"

socket="tresk-e2e-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -e LC_ALL=C.UTF-8 \
  "cd '$main' && faketime '1993-03-20 12:00:00' '$TRESK' NETWORKID=1; echo PROMPT-AFTER-RUN; sleep 60"
screen=""
for _ in $(seq 1 100); do
  screen=$(tmux -L "$socket" capture-pane -p)
  grep -q PROMPT-AFTER-RUN <<<"$screen" && break
  sleep 0.1
done
echo "$screen" >"$WORK/screen.txt"

check "the run finished in the terminal" grep -q PROMPT-AFTER-RUN "$WORK/screen.txt"
check "the report is shown with box drawing in UTF-8" grep -q '║  12│03-18-1993│' "$WORK/screen.txt"
border_row=$(grep -n '╚' "$WORK/screen.txt" | cut -d: -f1)
prompt_row=$(grep -n PROMPT-AFTER-RUN "$WORK/screen.txt" | cut -d: -f1)
# shellcheck disable=SC2016 # expanded by the inner shell
check "the prompt comes below the report" \
  bash -c '[ -n "$1" ] && [ "$2" -gt "$1" ]' - "$border_row" "$prompt_row"

# A terminal smaller than 80x25 cannot hold the screen: it gets plain text, never a garbled
# drawing.
tmux -L "$socket" -f /dev/null new-session -d -s small -x 80 -y 24 -e LC_ALL=C.UTF-8 \
  "cd '$main' && faketime '1993-03-20 12:00:00' '$TRESK' NETWORKID=1 >'$WORK/small.txt'; script -qc \"faketime '1993-03-20 12:00:00' '$TRESK' NETWORKID=1\" /dev/null >'$WORK/small-tty.txt'; echo done >'$WORK/small.done'; sleep 60"
for _ in $(seq 1 100); do
  [ -e "$WORK/small.done" ] && break
  sleep 0.1
done
check "small terminal: the run finished" [ -e "$WORK/small.done" ]
check "small terminal: no cursor positioning" bash -c "! grep -q $'\e\\[[0-9;]*H' '$WORK/small-tty.txt'"
check "small terminal: the report is shown" grep -q '║  12│03-18-1993│' "$WORK/small-tty.txt"

# Into a pipe: plain text, no escape sequences, no progress line, the banner once.
(cd "$main" && LC_ALL=C.UTF-8 faketime '1993-03-20 12:00:00' "$TRESK" NETWORKID=1 | cat >"$WORK/piped.txt")
check "piped: no escape sequences" bash -c "! grep -q $'\e' '$WORK/piped.txt'"
check "piped: no progress line" bash -c "! grep -q Progress '$WORK/piped.txt'"
check "piped: banner once" [ "$(grep -c '^ODAX Network Log Analyser 5.60.00$' "$WORK/piped.txt")" -eq 1 ]
check "piped: report shown" grep -q '║  12│03-18-1993│' "$WORK/piped.txt"

# --- Terminals without cursor control, locales and the character set. ---

# on_terminal NAME COMMAND...: runs the analyser in the main directory with COMMAND before it
# (env settings) on an 80x25 terminal of its own, standard error on the same terminal; the raw
# bytes go to WORK/NAME.raw, what the terminal shows at the end to WORK/NAME.screen.
on_terminal() {
  local name=$1
  shift
  printf 'cd %q && %s faketime %q %q "$@"\n' "$main" "$*" '1993-03-20 12:00:00' "$TRESK" >"$WORK/$name.sh"
  tmux -L "$socket" -f /dev/null new-session -d -s "$name" -x 80 -y 25 \
    "script -qfc 'bash $WORK/$name.sh NETWORKID=1 ${ARGS:-}' '$WORK/$name.raw'; echo done >'$WORK/$name.done'; sleep 60"
  for _ in $(seq 1 100); do
    [ -e "$WORK/$name.done" ] && break
    sleep 0.1
  done
  check "$name: the run finished" [ -e "$WORK/$name.done" ]
  tmux -L "$socket" capture-pane -p -t "$name" >"$WORK/$name.screen"
}
cp "$main/tresk.txt" "$WORK/report-utf8-run"
drawn() { grep -q $'\e\\[[0-9;]*H' "$WORK/$1.raw"; }

# TERM=dumb, or no TERM at all: plain lines even on 80x25.
on_terminal dumb env TERM=dumb LC_ALL=C.UTF-8
check "TERM=dumb: no cursor positioning" bash -c "! grep -q $'\e' '$WORK/dumb.raw'"
check "TERM=dumb: the report is shown" grep -q '║  12│03-18-1993│' "$WORK/dumb.screen"
on_terminal no-term env -u TERM LC_ALL=C.UTF-8
check "no TERM: no escape sequences" bash -c "! grep -q $'\e' '$WORK/no-term.raw'"
on_terminal xterm env TERM=xterm LC_ALL=C.UTF-8
check "TERM=xterm: drawn in place" drawn xterm
check "no colour, with or without NO_COLOR" bash -c "! grep -q $'\e\\[[0-9;]*m' '$WORK/xterm.raw'"

# A locale that is not UTF-8: ASCII boxes on the terminal, unless code page 437 is asked for.
on_terminal c-locale env TERM=xterm LC_ALL=C
check "C locale: ASCII top border" grep -q '^+====+==========+=======+' "$WORK/c-locale.screen"
check "C locale: ASCII rows" grep -q '^|  12|03-18-1993|' "$WORK/c-locale.screen"
check "C locale: ASCII rule" grep -q '^+----+----------+-------+' "$WORK/c-locale.screen"
check "C locale: nothing above 0x7F" bash -c "! LC_ALL=C grep -q '[^[:print:][:cntrl:]]' '$WORK/c-locale.raw'"
check "C locale: the report file is unchanged" cmp -s "$main/tresk.txt" "$WORK/report-utf8-run"
on_terminal cp437 env TERM=xterm LC_ALL=C TRESK_CHARSET=cp437
check "TRESK_CHARSET=cp437: the box bytes as they are" grep -q $'\xba  12\xb303-18-1993\xb3' "$WORK/cp437.raw"
on_terminal ascii env TERM=xterm LC_ALL=C.UTF-8 TRESK_CHARSET=ascii
check "TRESK_CHARSET=ascii: ASCII rows in a UTF-8 locale" grep -q '^|  12|03-18-1993|' "$WORK/ascii.screen"
on_terminal utf8 env TERM=xterm LC_ALL=C TRESK_CHARSET=utf8
check "TRESK_CHARSET=utf8: UTF-8 in the C locale" grep -q '║  12│03-18-1993│' "$WORK/utf8.screen"
check "every charset: the report file is unchanged" cmp -s "$main/tresk.txt" "$WORK/report-utf8-run"

# Into a pipe the setting counts too; without it a locale that is not UTF-8 gets the bytes.
piped() {  # piped NAME ENV...: the run's output into a pipe, in WORK/NAME.pipe and .err
  local name=$1
  shift
  (cd "$main" && env "$@" faketime '1993-03-20 12:00:00' "$TRESK" NETWORKID=1 2>"$WORK/$name.err" |
    cat >"$WORK/$name.pipe")
}
piped pipe-ascii LC_ALL=C.UTF-8 TRESK_CHARSET=ASCII
check "piped, TRESK_CHARSET=ASCII: ASCII rows" grep -q '^|  12|03-18-1993|' "$WORK/pipe-ascii.pipe"
piped pipe-c LC_ALL=C
check "piped, C locale: code page 437 bytes" grep -q $'\xba  12\xb303-18-1993\xb3' "$WORK/pipe-c.pipe"
piped pipe-bad LC_ALL=C.UTF-8 TRESK_CHARSET=latin1
check "piped, TRESK_CHARSET=latin1: warned about" grep -q 'TRESK_CHARSET=latin1' "$WORK/pipe-bad.err"
check "piped, TRESK_CHARSET=latin1: the locale decides" grep -q '║  12│03-18-1993│' "$WORK/pipe-bad.pipe"

# --- A start-up stop on a terminal: its line once, though both streams are that terminal. ---
rm "$main/syspaths.cfg"
on_terminal stop env TERM=xterm LC_ALL=C.UTF-8
check "stop on a terminal: the fatal line once" \
  [ "$(grep -c 'Not being run from main ODAX directory' "$WORK/stop.screen")" -eq 1 ]
check "stop on a terminal: says it holds no syspaths.cfg" grep -q 'holds no syspaths.cfg' "$WORK/stop.screen"
finish
