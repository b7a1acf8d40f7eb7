# shellcheck shell=bash
# Shared by the end-to-end tests: throw-away host trees and checks on what a run leaves behind.
# Each test script sources this file and gets the analyser's path as its first argument.
set -euo pipefail
export LC_ALL=C  # byte-wise greps over CP437 text

TRESK=$(readlink -f "$1")
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tresk-e2e.XXXXXX")
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0

# This machine's own build of it first: one for another processor may be installed beside it.
libfaketime=$(find /usr/lib -path "*/$(uname -m)-*/faketime/libfaketime.so.1" 2>/dev/null | head -n 1)
[ -n "$libfaketime" ] ||
  libfaketime=$(find /usr/lib -path '*/faketime/libfaketime.so.1' 2>/dev/null | head -n 1)
if [ -z "$libfaketime" ]; then
  echo "libfaketime is not installed (scripts/install/deps.sh installs it)" >&2
  exit 1
fi
# The faketime package's own wrapper leaves a semaphore behind when it is killed, which a later
# wrapper given the same pid trips over; this one preloads the library directly and needs none.
mkdir -p "$WORK/bin"
cat >"$WORK/bin/faketime" <<SHIM
#!/bin/sh
when=\$1
shift
exec env LD_PRELOAD="$libfaketime\${LD_PRELOAD:+:\$LD_PRELOAD}" FAKETIME="@\$when" "\$@"
SHIM
chmod +x "$WORK/bin/faketime"
export PATH="$WORK/bin:$PATH"

# The library itself keeps a shared-memory segment and a semaphore named after the process that
# loaded it, which a process killed by a test leaves behind; a later process given the same pid
# then starts without its clock ("shm_open failed: File exists"). Those of this test's processes
# that have ended are removed when it ends, so they cannot pile up run after run.
faketime_segments() { find /dev/shm -maxdepth 1 -name 'faketime_shm_*' -printf '%f\n' 2>/dev/null | sort; }
FAKETIME_SEGMENTS_BEFORE=$(faketime_segments)
remove_ended_faketime_segments() {
  local segment pid
  for segment in $(comm -13 <(printf '%s\n' "$FAKETIME_SEGMENTS_BEFORE") <(faketime_segments)); do
    pid=${segment#faketime_shm_}
    [[ $pid =~ ^[0-9]+$ ]] && [ ! -e "/proc/$pid" ] &&
      rm -f "/dev/shm/$segment" "/dev/shm/sem.faketime_sem_$pid"
  done
  return 0
}

# for_nobody: sets as_nobody to the command that runs a program as the user nobody and
# tresk_for_nobody to a copy of the analyser that user can run. Root is not bound by
# permissions, so the refused runs are made as nobody; a checkout inside a private directory
# (mode 700, such as root's home) is out of that user's reach, so the copy goes into WORK.
# Returns 1, having said why, when not root or when nobody cannot run even the copy (WORK in a
# private place, an emulated build whose binary stays in the checkout): the caller skips.
for_nobody() {
  as_nobody=()
  tresk_for_nobody=$TRESK
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP (not root): the cases run as the user nobody"
    return 1
  fi
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  cp "$TRESK" "$WORK/bin/tresk-for-nobody"
  chmod a+rx "$WORK" "$WORK/bin" "$WORK/bin/tresk-for-nobody" "$WORK/bin/faketime"
  tresk_for_nobody=$WORK/bin/tresk-for-nobody
  if ! "${as_nobody[@]}" "$tresk_for_nobody" --version >/dev/null 2>&1; then
    echo "SKIP: the user nobody cannot run $tresk_for_nobody (is a directory above it private?)"
    return 1
  fi
}

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${last_err:-}" ] && [ -s "$last_err" ]; then
    sed 's/^/  stderr of the last run: /' "$last_err" | head -n 3 >&2
  fi
  failures=$((failures + 1))
}

check() {  # check "description" command...
  local what=$1
  shift
  "$@" || fail "$what"
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# syspaths_record MAIN DATA: the 360-byte path record.
syspaths_record() {
  printf '%-40s%-40s%-40s%240s' "$1" "C:\\ODAX\\WORK" "$2" ""
}

# make_host NAME: a host tree WORK/NAME/ODAX with DATA, syspaths.cfg for C:\ODAX and
# C:\ODAX\DATA, and a net.0 of two networks. Prints the main directory.
make_host() {
  local main="$WORK/$1/ODAX"
  mkdir -p "$main/DATA"
  syspaths_record 'C:\ODAX' 'C:\ODAX\DATA' >"$main/syspaths.cfg"
  cp "$E2E_DIR/fixtures/net.0" "$main/DATA/net.0"
  printf 'netdir=C:\\ODAX\\NET1\r\n' >"$main/DATA/net.1"
  echo "$main"
}

# True when the analyser is built with the address or undefined-behaviour sanitizer. ldd's
# output is read whole first: grep -q stopping at the first match would end ldd by SIGPIPE,
# which pipefail turns into a false answer now and then.
sanitized_build() {
  local libraries
  libraries=$(ldd "$TRESK" 2>/dev/null || true)
  grep -q 'libasan\|libubsan' <<<"$libraries"
}

# emulated_build: true when TRESK is the launcher of a cross build, a script that starts the
# analyser under the emulator.
emulated_build() {
  [ "$(head -c 2 "$TRESK")" = '#!' ]
}

# crlf: turns LF line ends of standard input into CR LF.
crlf() { sed 's/$/\r/'; }

# run_at DATE MAIN ARGS...: runs the analyser in MAIN at DATE ("1993-03-20 12:00:00"), output to
# MAIN/../out.txt, status to $status. A run that hangs is stopped after five minutes (status 124).
# shellcheck disable=SC2034 # status is the callers' to read
run_at() {
  local date=$1 main=$2
  shift 2
  status=0
  last_err="$main/../err.txt"
  (cd "$main" && LC_ALL=C.UTF-8 timeout 300 faketime "$date" "$TRESK" "$@") >"$main/../out.txt" \
    2>"$main/../err.txt" </dev/null || status=$?
}

# snapshot DIR: checksums of every file under DIR, for before/after comparisons.
snapshot() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }

trace_files() { find "$1" -maxdepth 1 -name 'TRESK*.LOG' | sort; }

# table_of REPORT: the report's table as UTF-8, without the nine banner lines.
table_of() { tail -n +10 "$1" | iconv -f CP437 -t UTF-8; }

# also_on_exit COMMAND: runs COMMAND when the test ends, before the throw-away tree is removed.
also_on_exit() {
  local -a previous
  eval "previous=($(trap -p EXIT))"
  # shellcheck disable=SC2064 # the command and the earlier trap are fixed now, on purpose
  trap "$1; ${previous[2]:-}" EXIT
}
also_on_exit remove_ended_faketime_segments

# host_files DIR: checksum, size and name of every file under DIR that belongs to the host, that
# is everything but what a run makes by definition: day files, the report, open traces, the
# scratch list, the temporaries of the copy, the report and the scratch list (a killed run can
# leave one; the next run removes it) and the test's own out.txt and err.txt.
host_files() {
  (cd "$1" && find . -type f ! -name 'netlog??.*' ! -name tresk.txt ! -name 'TRESK*.LOG' \
    ! -name zemla.net ! -name '.netlog*.tmp' ! -name '.tresk.txt.*.tmp' ! -name '.zemla.net.*.tmp' \
    ! -name out.txt ! -name err.txt \
    -printf '%s %p\0' | sort -z | while IFS=' ' read -r -d '' size name; do
    printf '%s %s %s\n' "$(sha1sum <"$name" | cut -c1-40)" "$size" "$name"
  done)
}

# nothing_lost WHAT DIR BEFORE: every host file listed in BEFORE (host_files) is still under DIR,
# byte for byte (empty ones included), and the only host files that are new are a net.0 or
# DEFINE.NET that the run creates empty in a directory below the main directory ODAX.
nothing_lost() {
  local what=$1 dir=$2 before=$3 after lost added
  after=$(host_files "$dir")
  lost=$(comm -23 <(echo "$before" | sort) <(echo "$after" | sort))
  added=$(comm -13 <(echo "$before" | sed 's/^[0-9a-f]* [0-9]* //' | sort) \
    <(echo "$after" | sed 's/^[0-9a-f]* [0-9]* //' | sort) |
    grep -v -i -E '^\./ODAX/.+/(net\.0|define\.net)$' || true)
  [ -z "$lost" ] || fail "$what: host files changed or lost: ${lost//$'\n'/ }"
  [ -z "$added" ] || fail "$what: files appeared: ${added//$'\n'/ }"
}
