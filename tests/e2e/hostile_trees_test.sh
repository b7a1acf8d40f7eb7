#!/usr/bin/env bash
# Hostile host trees: damaged, odd or huge files of every kind the analyser reads. Each case is a
# tree-building function and its expected outcome (the report's rows, or the error naming the
# file, and the exit status); every case also checks that the host's own files are unchanged.
# Many cases are literal DOS paths and shell text, in single quotes on purpose.
# shellcheck disable=SC1003,SC2016
source "$(dirname "$0")/lib.sh"

today="1993-03-20 12:00:00"  # day 078; the default window holds netlog93.071 to netlog93.078

# call NODE [DATE]: one successful call, CR LF lines.
call() {
  printf '12:01*%s 12:01:07 Network Transfer: Calling @%s\r\n' "${2:-03-18-1993}" "$1"
  printf '12:01  Sending 2048 bytes\r\n12:01  Send OK\r\n12:01  Received 512 bytes\r\n'
  printf '12:01  Receive OK\r\n12:01  Remote says Max Packet: 4096\r\n12:01  Connect Time 16\r\n'
}

row_12=$'║  12│03-18-1993│    0.7│    0.2│    0.3│   0.0%│  160.0│   4096│ 100.0%║'

# The node column of the report's rows, one a line.
nodes_of() { table_of "$1/tresk.txt" | sed -n 's/^║ *\(-\{0,1\}[0-9][0-9]*\)│.*/\1/p'; }
rows_are() {  # rows_are MAIN "node node ...": the report's rows are these nodes, in this order
  check "$case: rows are '$2' (were '$(nodes_of "$1" | tr '\n' ' ')')" \
    [ "$(nodes_of "$1" | tr '\n' ' ')" = "${2:+$2 }" ]
}
row_is() {  # row_is MAIN TEXT: the report holds this row (UTF-8)
  check "$case: row '$2'" grep -qxF "$2" <(table_of "$1/tresk.txt" | tr -d '\r')
}
says() {  # says MAIN TEXT: the output (screen or standard error) holds TEXT
  check "$case: says '$2'" grep -qF -- "$2" "$1/../out.txt" "$1/../err.txt"
}
error_is() {  # error_is MAIN TEXT: the run's error message, as standard error has it, is TEXT
  check "$case: error '$2'" grep -qxF "TRESK: $2" "$1/../err.txt"
}
no_report() { check "$case: no report" [ ! -e "$1/tresk.txt" ]; }
day_file_is() {  # day_file_is MAIN DAYFILE LOG: the day file is a byte-exact copy of the log
  check "$case: $2 is a copy of $3" cmp -s "$1/DATA/$2" "$1/DATA/$3"
}
no_day_files() {
  check "$case: no day file" [ -z "$(find "$1/DATA" -name 'netlog[0-9][0-9].*')" ]
}
kept() { check "$case: $2 kept" [ -e "$1/$2" ]; }
no_bytes() { ! grep -q "[$1]" "${@:2}"; }  # no_bytes BYTES FILE...: none of the bytes in the files
not_created() { check "$case: nothing created at $1" [ ! -e "$1" -a ! -L "$1" ]; }

# --- The cases: tree_<case> MAIN builds the tree, expect_<case> MAIN checks the outcome. ---

# Files of every kind, empty or of one byte.
tree_empty_syspaths() { : >"$1/syspaths.cfg"; }
expect_empty_syspaths() {
  says "$1" "*** Fatal Error - Not being run from main ODAX directory ***"
  kept "$1" syspaths.cfg
  no_report "$1"
}
tree_one_byte_syspaths() { printf 'C' >"$1/syspaths.cfg"; }
expect_one_byte_syspaths() {  # too short to hold the paths
  says "$1" "Not a path record: syspaths.cfg"
  no_report "$1"
}
tree_syspaths_359() {
  syspaths_record 'C:\ODAX' 'C:\ODAX\DATA' | head -c 359 >"$1/syspaths.cfg"
  call 12 >"$1/DATA/network.log"
}
expect_syspaths_359() { row_is "$1" "$row_12"; }
tree_empty_net0() { : >"$1/DATA/net.0"; call 12 >"$1/DATA/network.log"; }
expect_empty_net0() { row_is "$1" "$row_12"; }
tree_one_byte_net0() { printf 'x' >"$1/DATA/net.0"; call 12 >"$1/DATA/network.log"; }
expect_one_byte_net0() { row_is "$1" "$row_12"; }
tree_net0_17() { head -c 17 "$E2E_DIR/fixtures/net.0" >"$1/DATA/net.0"; call 12 >"$1/DATA/network.log"; }
expect_net0_17() { row_is "$1" "$row_12"; }
tree_empty_define() { : >"$1/DATA/DEFINE.NET"; call 12 >"$1/DATA/network.log"; }
expect_empty_define() { row_is "$1" "$row_12"; }
tree_one_byte_define() { printf 'Z' >"$1/DATA/DEFINE.NET"; call 12 >"$1/DATA/network.log"; }
expect_one_byte_define() { row_is "$1" "$row_12"; }
tree_empty_net1() { : >"$1/DATA/net.1"; call 12 >"$1/DATA/network.log"; }
expect_empty_net1() { kept "$1" DATA/net.1; row_is "$1" "$row_12"; }
tree_one_byte_net1() { printf '=' >"$1/DATA/net.1"; call 12 >"$1/DATA/network.log"; }
expect_one_byte_net1() { row_is "$1" "$row_12"; }
tree_empty_logs() {
  local log
  for log in network.log netlog.1 netlog.2 netlog.3; do : >"$1/DATA/$log"; done
  exec 7>>"$1/DATA/network.log"  # the host holds its log open and writes its next line later
}
expect_empty_logs() {
  local log
  for log in network.log netlog.1 netlog.2 netlog.3; do kept "$1" "DATA/$log"; done
  printf '12:05 the next line\r\n' >&7
  exec 7>&-
  check "$case: the host's next line is in its log" grep -q 'the next line' "$1/DATA/network.log"
  : >"$1/DATA/network.log"  # as it was, for the comparison of the host's files
  no_day_files "$1"
  rows_are "$1" ""
}
tree_one_byte_logs() {
  local log
  for log in network.log netlog.1 netlog.2 netlog.3; do printf '*' >"$1/DATA/$log"; done
}
expect_one_byte_logs() { no_day_files "$1"; rows_are "$1" ""; }
tree_empty_day_file() { : >"$1/DATA/netlog93.076"; }
expect_empty_day_file() { kept "$1" DATA/netlog93.076; rows_are "$1" ""; }
tree_one_byte_day_file() { printf '@' >"$1/DATA/netlog93.076"; }
expect_one_byte_day_file() { rows_are "$1" ""; }  # a record of "@" alone: node 0, never printed

# Damaged logs.
tree_binary_garbage() {
  # Garbage between two calls: the line filter and the record assembly take it as text.
  { call 12; tr -d '\032' <"$E2E_DIR/fixtures/hostile/garbage.bin"; printf '\r\n'; call 13; } \
    >"$1/DATA/network.log"
}
expect_binary_garbage() { day_file_is "$1" netlog93.076 network.log; rows_are "$1" "12 13"; }
tree_nul_bytes() {
  { printf '12:01*03-18-1993 12:01:07 Network Transfer\0 \0\0 Calling @12\0\r\n'
    printf '\0\0\0\0\0  Connect Time 16\0\r\n\0\r\n'; call 13; } >"$1/DATA/network.log"
}
expect_nul_bytes() { day_file_is "$1" netlog93.076 network.log; rows_are "$1" "12 13"; }
tree_long_line() {  # 100 MB without a line end, after a call
  { call 12; head -c 100M /dev/zero | tr '\0' 'x'; } >"$1/DATA/network.log"
}
expect_long_line() { day_file_is "$1" netlog93.076 network.log; row_is "$1" "$row_12"; }
tree_huge_record() {  # one call whose record holds 256 MB of retained lines
  { printf '12:01*03-18-1993 12:01:07 Network Transfer: Calling @12\r\n'
    head -c 256M < <(yes $'12:01  Sending 0 bytes\r'); printf '\r\n12:01  Send OK\r\n'
    printf '12:01  Receive OK\r\n12:01  Connect Time 16\r\n'; } >"$1/DATA/network.log"
}
expect_huge_record() {
  day_file_is "$1" netlog93.076 network.log
  row_is "$1" $'║  12│03-18-1993│    0.0│    0.0│    0.3│   0.0%│    0.0│      0│ 100.0%║'
}
tree_lf_only() { call 12 | tr -d '\r' >"$1/DATA/network.log"; }
expect_lf_only() { day_file_is "$1" netlog93.076 network.log; row_is "$1" "$row_12"; }
tree_cr_only() { call 12 | tr -d '\n' >"$1/DATA/network.log"; }
expect_cr_only() { day_file_is "$1" netlog93.076 network.log; row_is "$1" "$row_12"; }
tree_ctrl_z() {  # the text ends at the mark: the call after it is not read
  { call 12; printf '\032'; call 13; } >"$1/DATA/network.log"
}
expect_ctrl_z() { day_file_is "$1" netlog93.076 network.log; rows_are "$1" "12"; }
tree_ctrl_z_first() { { printf '\032'; call 12; } >"$1/DATA/network.log"; }
expect_ctrl_z_first() { no_day_files "$1"; rows_are "$1" ""; }

# Dates that are not dates: on the first call line they name the day file, inside a day file
# they are the last call's date.
tree_bad_dates() {
  { call 12; call 13 '13-45-1993'; call 14 'ab-cd-efgh'; call 15 '00-00-0000'; call 16 '03-18-19x3'
  } >"$1/DATA/network.log"
}
expect_bad_dates() { day_file_is "$1" netlog93.076 network.log; rows_are "$1" "12 13 14 15 16"; }
tree_bad_first_date() { call 12 'ab-cd-ef93' >"$1/DATA/network.log"; }
expect_bad_first_date() {  # the day index is whatever the date gives: a day no scan reads
  day_file_is "$1" netlog93.0-1 network.log
  rows_are "$1" ""
}
tree_no_year_first_date() { call 12 '03-18-19\/' >"$1/DATA/network.log"; }
expect_no_year_first_date() { says "$1" "no usable year"; no_day_files "$1"; }

# Links and special files. A link at a name the run writes is replaced, never written through;
# a FIFO or device in place of a host file is passed over with a warning and never read.
tree_report_symlink() {
  call 12 >"$1/DATA/network.log"
  printf 'not the report\n' >"$1/../outside"
  ln -s "$1/../outside" "$1/tresk.txt"
}
expect_report_symlink() {
  check "$case: the link's target unchanged" [ "$(cat "$1/../outside")" = "not the report" ]
  check "$case: tresk.txt is a file of its own" [ -f "$1/tresk.txt" -a ! -L "$1/tresk.txt" ]
  row_is "$1" "$row_12"
}
tree_report_hard_link() { call 12 >"$1/DATA/network.log"; ln "$1/DATA/network.log" "$1/tresk.txt"; }
expect_report_hard_link() {  # nothing_lost checks network.log byte for byte
  day_file_is "$1" netlog93.076 network.log
  row_is "$1" "$row_12"
}
# The trace's name at the frozen start time is TRESK200.LOG (43200 seconds after midnight).
tree_trace_symlink() { call 12 >"$1/DATA/network.log"; ln -s "$1/../outside" "$1/TRESK200.LOG"; }
expect_trace_symlink() {
  not_created "$1/../outside"
  check "$case: the link left as it was" [ -L "$1/TRESK200.LOG" ]
  row_is "$1" "$row_12"
}
tree_trace_hard_link() {  # an empty host file that would be taken for a free trace name
  call 12 >"$1/DATA/network.log"
  : >"$1/DATA/hosts.lst"
  ln "$1/DATA/hosts.lst" "$1/TRESK200.LOG"
}
expect_trace_hard_link() { row_is "$1" "$row_12"; }  # nothing_lost: hosts.lst still empty
tree_net0_symlink() { rm "$1/DATA/net.0"; ln -s "$1/../outside" "$1/DATA/net.0"; }
expect_net0_symlink() { not_created "$1/../outside"; says "$1" "net.0"; no_report "$1"; }
tree_define_symlink() { call 12 >"$1/DATA/network.log"; ln -s "$1/../outside" "$1/DATA/DEFINE.NET"; }
expect_define_symlink() { not_created "$1/../outside"; says "$1" "define.net"; no_report "$1"; }
tree_scratch_symlink() {
  call 12 >"$1/DATA/network.log"
  printf 'victim\n' >"$1/../victim"
  ln -s "$1/../victim" "$1/DATA/zemla.net"
}
expect_scratch_symlink() {
  check "$case: the link's target unchanged" [ "$(cat "$1/../victim")" = victim ]
  row_is "$1" "$row_12"
}
tree_special_files() {
  call 12 >"$1/DATA/network.log"
  mkfifo "$1/DATA/netlog.1" "$1/DATA/netlog93.077" "$1/DATA/net.2"
  ln -s /dev/zero "$1/DATA/netlog.2"
}
expect_special_files() {
  local name
  for name in netlog.1 netlog93.077 net.2; do
    check "$case: FIFO $name left in place" [ -p "$1/DATA/$name" ]
    says "$1" "$name"
  done
  check "$case: link to a device left in place" [ -L "$1/DATA/netlog.2" ]
  says "$1" "netlog.2"
  day_file_is "$1" netlog93.076 network.log
  row_is "$1" "$row_12"
}

# Counts read from files at the ends of their range: net.0 of 32767 slots.
tree_net0_32767() { head -c $((32767 * 16)) /dev/zero >"$1/DATA/net.0"; call 12 >"$1/DATA/network.log"; }
expect_net0_32767() { row_is "$1" "$row_12"; }

# Numbers beyond every integer and every report field.
tree_huge_numbers() {
  local n
  for n in 1E400 99999999999999999999 -1E30; do
    printf '12:01*03-18-1993 12:01:07 Network Transfer: Calling @%s\r\n' "$n"
    printf '12:01  Sending %s bytes\r\n12:01  Send OK\r\n12:01  Received %s bytes\r\n' "$n" "$n"
    printf '12:01  Receive OK\r\n12:01  Remote says Max Packet: %s\r\n' "$n"
    printf '12:01  Connect Time %s\r\n' "$n"
  done >"$1/DATA/network.log"
}
expect_huge_numbers() { rows_are "$1" ""; }  # nodes out of range are never printed
tree_huge_figures() {  # node 12 with figures beyond every field
  local n
  for n in 1E400 99999999999999999999 -1E30; do
    printf '12:01*03-18-1993 12:01:07 Network Transfer: Calling @12\r\n'
    printf '12:01  Sending %s bytes\r\n12:01  Send OK\r\n12:01  Received %s bytes\r\n' "$n" "$n"
    printf '12:01  Receive OK\r\n12:01  Remote says Max Packet: %s\r\n' "$n"
    printf '12:01  Connect Time %s\r\n' "$n"
  done >"$1/DATA/network.log"
}
expect_huge_figures() {  # sums without a figure, totals held at the ends of their range
  row_is "$1" $'║  12│03-18-1993│      -│      -│    1.0│   0.0%│      -│%-922337D+13│ 100.0%║'
}
tree_wide_node() { { call 12; call 65548; call -65524; } >"$1/DATA/network.log"; }
expect_wide_node() { row_is "$1" "$row_12"; rows_are "$1" "12"; }
tree_many_nodes() {  # 30000 distinct nodes in a scrambled order
  awk 'BEGIN { for (i = 0; i < 30000; i++) {
    printf "12:01*03-18-1993 12:01:07 Network Transfer: Calling @%d\r\n12:01  Connect Time 1\r\n",
      (i * 7919) % 30000 + 1 } }' >"$1/DATA/network.log"
}
expect_many_nodes() {  # only nodes 1 to 9999 can be printed
  check "$case: rows 1 to 9999 in order" [ "$(nodes_of "$1" | tr '\n' ' ')" = "$(seq -s ' ' 1 9999) " ]
}

# Paths in syspaths.cfg.
tree_blanks_in_path() {
  mkdir "$1/MY DATA"
  mv "$1/DATA/"* "$1/MY DATA/"
  rmdir "$1/DATA"
  syspaths_record 'C:\ODAX' 'C:\ODAX\MY DATA' >"$1/syspaths.cfg"
  call 12 >"$1/MY DATA/network.log"
}
expect_blanks_in_path() {
  check "$case: day file in MY DATA" cmp -s "$1/MY DATA/netlog93.076" "$1/MY DATA/network.log"
  row_is "$1" "$row_12"
}
tree_trailing_backslashes() {
  syspaths_record 'C:\ODAX\' 'C:\ODAX\DATA\\' >"$1/syspaths.cfg"
  call 12 >"$1/DATA/network.log"
}
expect_trailing_backslashes() { day_file_is "$1" netlog93.076 network.log; row_is "$1" "$row_12"; }
tree_unmapped_drive() { syspaths_record 'C:\ODAX' 'D:\X' >"$1/syspaths.cfg"; }
expect_unmapped_drive() { error_is "$1" "Path not found: D:\\X"; no_report "$1"; }
tree_dotdot_inside() {  # ".." at the drive's root stays there
  syspaths_record 'C:\ODAX' 'C:\..\..\..\ODAX\DATA' >"$1/syspaths.cfg"
  call 12 >"$1/DATA/network.log"
}
expect_dotdot_inside() { day_file_is "$1" netlog93.076 network.log; row_is "$1" "$row_12"; }
tree_dotdot_escape() {  # would reach the test's own directory if ".." left the drive's root
  mkdir -p "$WORK/ESCAPE"
  syspaths_record 'C:\ODAX' 'C:\ODAX\..\..\ESCAPE' >"$1/syspaths.cfg"
  call 12 >"$1/DATA/network.log"
}
expect_dotdot_escape() {
  error_is "$1" "Path not found: C:\\ODAX\\..\\..\\ESCAPE"
  check "$case: nothing written outside the drive" [ -z "$(ls -A "$WORK/ESCAPE")" ]
}
# No drive letter: the data directory names the test's own directory from the machine's root,
# which a run must not reach (its letterless names stay inside the tree it stands in).
letterless_data=$(printf '%s\\ESCAPE' "${WORK//\//\\}")
tree_letterless_paths() {
  mkdir -p "$WORK/ESCAPE"
  syspaths_record '\ODAX' "$letterless_data" >"$1/syspaths.cfg"
}
expect_letterless_paths() {
  error_is "$1" "Path not found: $letterless_data"
  check "$case: nothing written outside the tree" [ -z "$(ls -A "$WORK/ESCAPE")" ]
  no_report "$1"
}
# Shell characters in the data directory's name are plain characters of a directory name.
shell_tree() {  # shell_tree MAIN DIR
  mkdir "$1/KEEP" "$1/$2"
  syspaths_record 'C:\ODAX' "C:\\ODAX\\$2" >"$1/syspaths.cfg"
  call 12 >"$1/$2/network.log"
}
shell_outcome() {  # shell_outcome MAIN DIR
  check "$case: day file written" cmp -s "$1/$2/netlog93.076" "$1/$2/network.log"
  row_is "$1" "$row_12"
  check "$case: nothing was run" [ -z "$(find "$WORK" / /tmp -maxdepth 1 -name PWNED)" ]
  check "$case: nothing was run in the tree" [ -z "$(find "$WORK" -name PWNED)" ]
  check "$case: nothing was removed" [ -d "$1/KEEP" ]
}
tree_shell_semicolon() { shell_tree "$1" 'DATA;touch PWNED'; }
expect_shell_semicolon() { shell_outcome "$1" 'DATA;touch PWNED'; }
tree_shell_dollar() { shell_tree "$1" 'D$(touch PWNED)'; }
expect_shell_dollar() { shell_outcome "$1" 'D$(touch PWNED)'; }
tree_shell_backquote() { shell_tree "$1" 'D`touch PWNED`'; }
expect_shell_backquote() { shell_outcome "$1" 'D`touch PWNED`'; }
tree_shell_rm() { shell_tree "$1" 'D; rm -rf KEEP'; }
expect_shell_rm() { shell_outcome "$1" 'D; rm -rf KEEP'; }
tree_shell_others() { shell_tree "$1" "D'&(y)%PATH%"; }
expect_shell_others() { shell_outcome "$1" "D'&(y)%PATH%"; }
tree_shell_redirect() { shell_tree "$1" 'D>PWNED'; }
expect_shell_redirect() { shell_outcome "$1" 'D>PWNED'; }
tree_shell_quote() { shell_tree "$1" 'DA"TA'; }
expect_shell_quote() { shell_outcome "$1" 'DA"TA'; }

# Files and directories the run may not write.
immutable() {  # immutable PATH: read-only even for root; a case is skipped when it cannot be
  chattr +i "$1" 2>/dev/null && return 0
  echo "SKIP: $case: chattr +i is not supported here" >&2
  skipped=1
  return 1
}
tree_read_only_net0() { call 12 >"$1/DATA/network.log"; immutable "$1/DATA/net.0"; }
expect_read_only_net0() { says "$1" "Path/File access error: net.0"; no_report "$1"; }
tree_read_only_define() {
  call 12 >"$1/DATA/network.log"
  printf 'Fido\r\n' >"$1/DATA/DEFINE.NET"
  immutable "$1/DATA/DEFINE.NET"
}
expect_read_only_define() { says "$1" "Path/File access error: define.net"; no_report "$1"; }
tree_read_only_data_dir() {  # the scratch list cannot be created there
  call 12 >"$1/DATA/network.log"
  : >"$1/DATA/define.net"
  immutable "$1/DATA"
}
expect_read_only_data_dir() { says "$1" "Path/File access error: zemla.net"; no_report "$1"; }
tree_read_only_day_file() {  # the copy cannot replace it: the old day file is read
  call 12 >"$1/DATA/network.log"
  call 5 >"$1/DATA/netlog93.076"
  cp "$1/DATA/netlog93.076" "$1/../old-day-file"
  immutable "$1/DATA/netlog93.076"
}
expect_read_only_day_file() {
  says "$1" "netlog93.076"
  check "$case: old day file kept" cmp -s "$1/DATA/netlog93.076" "$1/../old-day-file"
  rows_are "$1" "5"
}
# A data directory that cannot be entered stops the run before anything is created anywhere
# (nothing_lost: no net.0 or DEFINE.NET in the main directory or above it).
tree_missing_data_dir() { rm -r "$1/DATA"; }
expect_missing_data_dir() {
  error_is "$1" "Path not found: C:\\ODAX\\DATA"
  check "$case: no scratch list in the main directory" [ ! -e "$1/zemla.net" ]
  no_report "$1"
}
tree_blank_data_dir() { syspaths_record 'C:\ODAX' '' >"$1/syspaths.cfg"; call 12 >"$1/DATA/network.log"; }
expect_blank_data_dir() { says "$1" "its data directory (bytes 80 to 119) is blank"; no_report "$1"; }
# Control bytes of syspaths.cfg reach neither stream as they are (a window title, a colour).
tree_control_bytes() {
  syspaths_record 'C:\ODAX' $'C:\\ODAX\\\e]0;PWNED\a\e[31m' >"$1/syspaths.cfg"
}
expect_control_bytes() {
  says "$1" "Path not found: C:\\ODAX\\"
  check "$case: no escape or bell byte written" no_bytes $'\e\a' "$1/../out.txt" "$1/../err.txt"
}

# The table: case, expected exit status ("nonzero" for any failing status).
cases=(
  "empty_syspaths 3" "one_byte_syspaths 1" "syspaths_359 0"
  "empty_net0 0" "one_byte_net0 0" "net0_17 0" "empty_define 0" "one_byte_define 0"
  "empty_net1 0" "one_byte_net1 0" "empty_logs 0" "one_byte_logs 0" "empty_day_file 0"
  "one_byte_day_file 0"
  "binary_garbage 0" "nul_bytes 0" "long_line 0" "huge_record 0" "lf_only 0" "cr_only 0"
  "ctrl_z 0" "ctrl_z_first 0"
  "bad_dates 0" "bad_first_date 0" "no_year_first_date nonzero"
  "report_symlink 0" "report_hard_link 0" "trace_symlink 0" "trace_hard_link 0"
  "net0_symlink 1" "define_symlink 1" "scratch_symlink 0" "special_files 2" "net0_32767 0"
  "huge_numbers 0" "huge_figures 0" "wide_node 0" "many_nodes 0"
  "blanks_in_path 0" "trailing_backslashes 0" "unmapped_drive 1" "dotdot_inside 0"
  "dotdot_escape 1" "letterless_paths 1" "shell_semicolon 0" "shell_dollar 0"
  "shell_backquote 0" "shell_rm 0" "shell_others 0" "shell_redirect 0"
  "shell_quote 0"
  "read_only_net0 1" "read_only_define 1" "read_only_data_dir 1" "read_only_day_file nonzero"
  "missing_data_dir 1" "blank_data_dir 1" "control_bytes 1"
)
[ -z "${HOSTILE_TREES_ONLY:-}" ] || return 0  # sourced for its trees (parity.sh)
also_on_exit 'chattr -R -i "$WORK" 2>/dev/null'
for entry in "${cases[@]}"; do
  read -r case expected <<<"$entry"
  [ -z "${HOSTILE_CASE:-}" ] || [ "$HOSTILE_CASE" = "$case" ] || continue  # one case, by hand
  main=$(make_host "$case")
  skipped=0
  "tree_$case" "$main"
  if [ "$skipped" -eq 1 ]; then continue; fi
  before=$(host_files "$WORK/$case")
  run_at "$today" "$main" NETWORKID=1
  if [ "$expected" = nonzero ]; then
    check "$case: failing status (was $status)" [ "$status" -ne 0 ]
  else
    check "$case: status $expected (was $status)" [ "$status" -eq "$expected" ]
  fi
  "expect_$case" "$main"
  if [ "$status" -eq 0 ] && [ -e "$main/tresk.txt" ]; then
    check "$case: no error output" [ ! -s "$main/../err.txt" ]
  fi
  check "$case: no temporary left" [ -z "$(find "$WORK/$case" -name '*.tmp')" ]
  chattr -R -i "$WORK/$case" 2>/dev/null || true
  nothing_lost "$case" "$WORK/$case" "$before"
  rm -rf "${WORK:?}/$case"  # the big trees do not wait for the end
done
finish
