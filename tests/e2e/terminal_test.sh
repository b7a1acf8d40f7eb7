#!/usr/bin/env bash
# What a sysop sees: the run in an 80x25 terminal, and plain output into a pipe.
source "$(dirname "$0")/lib.sh"
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed (scripts/install-deps.sh installs it)" >&2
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
check "the prompt comes below the report" [ -n "$border_row" ] && [ "$prompt_row" -gt "$border_row" ]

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
finish
