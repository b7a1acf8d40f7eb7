#!/bin/sh
# Runs a Windows program under Wine; a cross build's CMAKE_CROSSCOMPILING_EMULATOR, so the tests
# run it as they would run a native one:
#   run-under-wine.sh PROGRAM [ARGUMENT...]
# Wine keeps its state in WINEPREFIX (its own default, ~/.wine, when unset). A prefix that is not
# made yet is made first, quietly and once even when several tests start together, so that what
# the program writes is all that its standard streams carry; Wine's own messages are off.
# Wine's server for the prefix ends a few seconds after its last program, and a program that
# starts just then may fail at once: a caller that runs many should keep one server running
# for them (wineserver -p, then wineserver -k), as scripts/ci/windows.sh does.
set -eu
wine=
for candidate in wine64 /usr/lib/wine/wine64 /usr/lib64/wine/wine64; do
  if command -v "$candidate" >/dev/null 2>&1; then
    wine=$(command -v "$candidate")
    break
  fi
done
[ -n "$wine" ] || { echo "run-under-wine.sh: wine64 is not installed" >&2; exit 127; }

export WINEDEBUG=-all
# No .NET or HTML engine is needed; without this Wine offers to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
prefix=${WINEPREFIX:-$HOME/.wine}
# Made once, under a lock; the mark says that it was (Wine's server may write its registry
# files into an empty prefix before any set-up has run).
ready=$prefix/.set-up-for-tests
if [ ! -f "$ready" ]; then
  mkdir -p "$prefix"
  (
    flock 9
    if [ ! -f "$ready" ]; then
      # Without the lock: the services that Wine starts here may outlive this script.
      WINEPREFIX=$prefix "$wine" wineboot --init >/dev/null 2>&1 </dev/null 9>&-
      touch "$ready"
    fi
  ) 9>"$prefix/.set-up-lock"
fi
WINEPREFIX=$prefix exec "$wine" "$@"
