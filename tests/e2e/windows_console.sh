#!/usr/bin/env bash
# The Windows build on a console: Wine's console on a pseudo-terminal (made by script), whose
# code page is 437 and which Wine shows on the terminal in UTF-8. What the run shows must read
# as the Linux build's UTF-8 text into a pipe, with no locale set on the Windows side: it reaches
# the console as Unicode. TRESK_CHARSET=cp437 writes the bytes, which this console shows as the
# same boxes; ascii gives the Linux build's ASCII; redirected to a file the output stays the
# code page 437 bytes.
#   windows_console.sh REFERENCE CANDIDATE-COMMAND... (the last word the Windows program)
reference=$1
shift
candidate=("$@")
set -- "$reference"
source "$(dirname "$0")/lib.sh"
demo_host=$E2E_DIR/../../examples/demo-host/ODAX
when='2026-12-22 09:30:00'

fresh_demo() {  # fresh_demo NAME: a copy of the demo host with the program in it; prints it
  local main="$WORK/$1/ODAX"
  mkdir -p "$main"
  cp -r "$demo_host"/. "$main"
  cp "${candidate[-1]}" "$main/tresk.exe"
  echo "$main"
}

# on_console MAIN SETTINGS [REDIRECTION]: the screen of a run in MAIN on a console of 100
# columns and 20 rows (too few to draw in place), as the terminal gets it, without the console's
# cursor hiding and carriage returns. SETTINGS are cmd's "set" commands before the run, after
# the locale is unset.
on_console() {
  local main=$1 settings="set LC_ALL=& set LANG=& $2" redirection=${3:-}
  local wine
  wine=$(printf '%q ' "${candidate[@]:0:${#candidate[@]}-1}")
  (cd "$main" && TRESK_TEST_NOW="$when" LC_ALL=C.UTF-8 timeout 120 \
    script -qec "stty rows 20 cols 100; $wine cmd /c '${settings}tresk.exe NETWORKID=1$redirection'" \
    /dev/null </dev/null) | sed -e $'s/\x1b\\[?25[lh]//g' -e 's/\r//g'
}

linux_output() {  # linux_output NAME ENV...: the Linux build's output into a pipe
  local main
  main=$(fresh_demo "$1")
  shift
  (cd "$main" && env "$@" faketime "$when" "$TRESK" NETWORKID=1) </dev/null 2>&1
}

# The cases: name, cmd's settings for the Windows run, the Linux run's environment. A console
# set to code page 437 shows its bytes as the same boxes.
cases=(
  "unset||LC_ALL=C.UTF-8"
  "cp437|set TRESK_CHARSET=cp437& |LC_ALL=C.UTF-8"
  "ascii|set TRESK_CHARSET=ascii& |LC_ALL=C.UTF-8 TRESK_CHARSET=ascii"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r case settings environment <<<"$entry"
  read -r -a environment <<<"$environment"
  expected=$(linux_output "linux-$case" "${environment[@]}")
  shown=$(on_console "$(fresh_demo "console-$case")" "$settings")
  if [ "$shown" != "$expected" ]; then
    fail "console, TRESK_CHARSET $case: the screen is not the Linux build's text"
    diff <(echo "$expected") <(echo "$shown") | head -n 8 >&2 || true
  fi
done

main=$(fresh_demo redirected)
on_console "$main" '' ' >out.txt' >/dev/null
check "redirected: the code page 437 bytes, as on Linux" \
  cmp -s "$main/out.txt" <(linux_output linux-redirected LC_ALL=C)
finish
