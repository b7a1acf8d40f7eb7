#!/usr/bin/env bash
# Two builds of the analyser on the same host trees must agree to the byte: the report, the
# screen, the messages, the exit status and every file each run leaves in its tree. The reference
# is a native build, whose date faketime sets; the candidate is any command that runs the
# analyser with the clock of tresk_fixed_clock, such as the Windows build under Wine, whose
# process no faketime reaches (the date goes in TRESK_TEST_NOW).
#   parity.sh REFERENCE CANDIDATE-COMMAND...
# Each case runs on a tree of its own for each build, built the same way twice.
reference=$1
shift
candidate=("$@")
# The runs start in their trees: a program named by a relative path is found from here.
[[ "${candidate[0]}" != */* ]] || candidate[0]=$(readlink -f "${candidate[0]}")
set -- "$reference"
# The trees of the hostile-tree test, and the helpers of lib.sh through it.
HOSTILE_TREES_ONLY=1 source "$(dirname "$0")/hostile_trees_test.sh"
demo_host=$E2E_DIR/../../examples/demo-host/ODAX

# run_candidate DATE MAIN ARGS...: run_at for the candidate.
run_candidate() {
  local date=$1 main=$2
  shift 2
  status=0
  last_err="$main/../err.txt"
  (cd "$main" && LC_ALL=C.UTF-8 TRESK_TEST_NOW="$date" "${candidate[@]}" "$@") \
    >"$main/../out.txt" 2>"$main/../err.txt" </dev/null || status=$?
}

# Trees of this test's own, beside the hostile ones.
tree_demo() { rm -rf "${1:?}"/*; cp -r "$demo_host"/. "$1"; }
tree_plain() { call 12 >"$1/DATA/network.log"; call 45 '03-19-1993' >"$1/DATA/netlog.1"; }
tree_no_syspaths() { rm "$1/syspaths.cfg"; }
tree_no_network_id() { :; }
# Read-only files (chmod, which Wine shows as the read-only attribute) and a data directory
# without write permission (which root passes on Linux, and Windows ignores on a directory).
tree_read_only_report() {
  call 12 >"$1/DATA/network.log"
  : >"$1/DATA/define.net"  # so that the start-up creates nothing
  printf 'the previous report\r\n' >"$1/tresk.txt"
  chmod a-w "$1/tresk.txt"
}
tree_read_only_logs() {
  call 12 >"$1/DATA/network.log"
  call 45 '03-19-1993' >"$1/DATA/netlog.1"
  chmod a-w "$1/DATA/network.log" "$1/DATA/netlog.1"
}
tree_unwritable_data_dir() { call 12 >"$1/DATA/network.log"; : >"$1/DATA/define.net"; chmod a-w "$1/DATA"; }
# Day files that are links to a file outside the data directory: read through (Wine follows
# them), and replaced, never written through, when a log is archived onto one.
tree_day_file_symlink() {
  call 12 '03-19-1993' >"$1/../kept-day"
  ln -s ../../kept-day "$1/DATA/netlog93.077"
  call 45 >"$1/DATA/network.log"
}
tree_archived_day_file_symlink() {
  call 12 >"$1/../kept-day"
  ln -s ../../kept-day "$1/DATA/netlog93.076"
  call 45 >"$1/DATA/network.log"
}
# The main directory's name holds ">", which no Windows name can; the run starts there.
tree_main_dir_gt() {
  mv "$1" "$1/../OD>AX"
  mkdir "$1"
  syspaths_record 'C:\OD>AX' 'C:\OD>AX\DATA' >"$1/../OD>AX/syspaths.cfg"
  call 12 >"$1/../OD>AX/DATA/network.log"
}
start_main_dir_gt() { echo "$1/../OD>AX"; }
tree_many_files() {  # 2000 other files beside the day files of the window and the log
  local day
  for day in $(seq 100 2099); do printf 'x' >"$1/DATA/stale$day.txt"; done
  for day in 074 075 076 077 078; do call "1$day" >"$1/DATA/netlog93.$day"; done
  call 12 >"$1/DATA/network.log"
}

# The cases: name, date, command line ("-" for none). The hostile trees left out: immutable
# files (chattr; the read-only cases here use chmod, which Wine shows as the read-only
# attribute), FIFOs and devices (Wine shows a FIFO as a device; a Windows directory holds
# neither), links at the trace's name (a clock that stands still gives one trace name only),
# links that lead nowhere (Wine takes them for a missing directory) and a 256 MB record (slow
# under Wine).
cases=(
  "demo|2026-12-22 09:30:00|NETWORKID=1"
  "demo|2026-12-22 09:30:00|NETWORKID=1 DAYS=2"
  "demo|2027-01-02 08:00:00|networkid=7 days=400"
  "plain|$today|NETWORKID=1"
  "no_network_id|$today|DAYS=3"
  "no_syspaths|$today|NETWORKID=1"
  "missing_data_dir|$today|NETWORKID=1"
  "read_only_report|$today|NETWORKID=1"
  "read_only_logs|$today|NETWORKID=1"
  "unwritable_data_dir|$today|NETWORKID=1"
  "day_file_symlink|$today|NETWORKID=1"
  "archived_day_file_symlink|$today|NETWORKID=1"
  "many_files|$today|NETWORKID=1"
  "main_dir_gt|$today|NETWORKID=1"
)
for hostile in empty_syspaths one_byte_syspaths syspaths_359 empty_net0 one_byte_net0 net0_17 \
  empty_define one_byte_define empty_net1 one_byte_net1 empty_logs one_byte_logs empty_day_file \
  one_byte_day_file binary_garbage nul_bytes long_line lf_only cr_only ctrl_z ctrl_z_first \
  bad_dates bad_first_date no_year_first_date huge_numbers huge_figures wide_node many_nodes \
  blanks_in_path trailing_backslashes unmapped_drive dotdot_inside dotdot_escape \
  letterless_paths shell_semicolon shell_dollar shell_backquote shell_rm shell_others \
  shell_redirect shell_quote report_symlink report_hard_link scratch_symlink net0_32767 \
  control_bytes blank_data_dir; do
  cases+=("$hostile|$today|NETWORKID=1")
done

same_file() { { [ ! -e "$1" ] && [ ! -e "$2" ]; } || cmp -s "$1" "$2"; }

# Where the Windows build must differ, windows_<case> checks its own outcome instead (in START,
# the directory it ran in; BEFORE, the tree's snapshot before the run).
# windows_stops: the run stops with the status and message given and changes nothing in the
# tree but its open trace.
windows_stops() {  # windows_stops START BEFORE STATUS MESSAGE
  check "$what: exit status $status, not $3" [ "$status" = "$3" ]
  check "$what: the message: $4" grep -qxF "$4" "$1/../err.txt"
  check "$what: only an open trace added to the tree" \
    diff <(echo "$2") <(snapshot "$tree-candidate" | grep -v -e ' ./out.txt$' -e ' ./err.txt$' \
      -e '/TRESK[0-9]*[.]LOG$')
}
# A read-only report stops the run before it writes anything, as on Linux for any user but
# root, whom Linux lets replace it: Windows holds to the read-only attribute for everyone.
windows_read_only_report() {
  windows_stops "$1" "$2" 1 'TRESK: Path/File access error: C:\ODAX\tresk.txt'
}
# No Windows name holds ">" or a double quote: such a directory is not found.
windows_shell_redirect() { windows_stops "$1" "$2" 1 'TRESK: Path not found: C:\ODAX\D>PWNED'; }
windows_shell_quote() { windows_stops "$1" "$2" 1 'TRESK: Path not found: C:\ODAX\DA"TA'; }
# Nor can a Windows program start in such a directory: Wine starts it in its own Windows
# directory instead, where it finds no syspaths.cfg (or, once a trace was left there, no free
# trace name), and the tree is never reached.
windows_main_dir_gt() {
  check "$what: exit status $status, not 0" [ "$status" != 0 ]
  check "$what: the tree untouched" diff <(echo "$2") \
    <(snapshot "$tree-candidate" | grep -v -e ' ./out.txt$' -e ' ./err.txt$')
}
[[ "${candidate[-1]}" == *.exe ]] && windows_candidate=1 || windows_candidate=

# shown STREAM TREE: the stream with the tree's path, as Linux or as Wine shows it (Z:\...),
# put as <tree>, and the separators of a path below it as "/": a message may show the
# directory the run stands in, which each system writes its own way. The one text that differs
# on purpose: the advice for an unmapped drive names the system and a directory as it writes
# one ("=/path (the Linux directory", "=C:\path (the Windows directory").
shown() {
  local unix=$2 windows
  windows="Z:${unix//\//\\}"
  sed -e "s|${unix//|/\\|}|<tree>|g" -e "s|${windows//\\/\\\\}|<tree>|g" \
    -e ':a' -e 's|\(<tree>[^ \\]*\)\\|\1/|' -e 'ta' \
    -e 's|=C:\\path (the Windows directory |=/path (the Linux directory |' "$1" | cat -v
}

number=0
for entry in "${cases[@]}"; do
  IFS='|' read -r case date line <<<"$entry"
  [ -z "${PARITY_CASE:-}" ] || [ "$PARITY_CASE" = "$case" ] || continue  # one case, by hand
  number=$((number + 1))
  read -r -a arguments <<<"$line"
  # Both builds run in a tree of the same path, built afresh, so that paths shown are the same.
  tree="$WORK/$number-$case"
  main=$(make_host "$number-$case")
  "tree_$case" "$main"
  start=$main
  if declare -F "start_$case" >/dev/null; then start=$("start_$case" "$main"); fi
  run_at "$date" "$start" "${arguments[@]}"
  reference_status=$status
  mv "$tree" "$tree-reference"
  main=$(make_host "$number-$case")
  "tree_$case" "$main"
  before=$(snapshot "$tree")
  run_candidate "$date" "$start" "${arguments[@]}"
  mv "$tree" "$tree-candidate"
  ours=$tree-reference/${start#"$tree/"}
  theirs=$tree-candidate/${start#"$tree/"}
  what="$case ($date, ${line})"
  if [ -n "$windows_candidate" ] && declare -F "windows_$case" >/dev/null; then
    "windows_$case" "$theirs" "$before"
  else
    check "$what: exit status $status, reference $reference_status" [ "$status" = "$reference_status" ]
    check "$what: the same report" same_file "$ours/tresk.txt" "$theirs/tresk.txt"
    for stream in out.txt err.txt; do
      if ! differences=$(diff <(shown "$ours/../$stream" "$tree") <(shown "$theirs/../$stream" "$tree"))
      then
        fail "$what: $stream differs"
        echo "$differences" | head -n 8 >&2 || true
      fi
    done
    if ! differences=$(diff <(snapshot "$tree-reference" | grep -v -e ' ./out.txt$' -e ' ./err.txt$') \
      <(snapshot "$tree-candidate" | grep -v -e ' ./out.txt$' -e ' ./err.txt$')); then
      fail "$what: the trees differ after the runs"
      echo "$differences" | head -n 8 >&2 || true
    fi
  fi
  chmod -R u+w "$tree-reference" "$tree-candidate"
  rm -rf "$tree-reference" "$tree-candidate"
done
finish
