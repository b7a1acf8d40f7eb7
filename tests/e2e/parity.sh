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
tree_demo() { rm -rf "$1"/*; cp -r "$demo_host"/. "$1"; }
tree_plain() { call 12 >"$1/DATA/network.log"; call 45 '03-19-1993' >"$1/DATA/netlog.1"; }
tree_no_syspaths() { rm "$1/syspaths.cfg"; }
tree_no_network_id() { :; }

# The cases: name, date, command line ("-" for none). The hostile trees left out need what only
# a Linux tree has (immutable files), or name what Windows cannot (">" in a directory name).
cases=(
  "demo|2026-12-22 09:30:00|NETWORKID=1"
  "demo|2026-12-22 09:30:00|NETWORKID=1 DAYS=2"
  "demo|2027-01-02 08:00:00|networkid=7 days=400"
  "plain|$today|NETWORKID=1"
  "no_network_id|$today|DAYS=3"
  "no_syspaths|$today|NETWORKID=1"
  "missing_data_dir|$today|NETWORKID=1"
)
for hostile in empty_syspaths one_byte_syspaths syspaths_359 empty_net0 one_byte_net0 net0_17 \
  empty_define one_byte_define empty_net1 one_byte_net1 empty_logs one_byte_logs empty_day_file \
  one_byte_day_file binary_garbage nul_bytes long_line lf_only cr_only ctrl_z ctrl_z_first \
  bad_dates bad_first_date no_year_first_date huge_numbers huge_figures wide_node many_nodes \
  blanks_in_path trailing_backslashes unmapped_drive dotdot_inside dotdot_escape \
  letterless_paths shell_semicolon shell_dollar shell_backquote shell_rm shell_others; do
  cases+=("$hostile|$today|NETWORKID=1")
done

same_file() { [ ! -e "$1" ] && [ ! -e "$2" ] || cmp -s "$1" "$2"; }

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
  run_at "$date" "$main" "${arguments[@]}"
  reference_status=$status
  mv "$tree" "$tree-reference"
  main=$(make_host "$number-$case")
  "tree_$case" "$main"
  run_candidate "$date" "$main" "${arguments[@]}"
  mv "$tree" "$tree-candidate"
  ours=$tree-reference/ODAX
  theirs=$tree-candidate/ODAX
  what="$case ($date, ${line})"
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
  rm -rf "$tree-reference" "$tree-candidate"
done
finish
