#!/usr/bin/env bash
# A data directory whose name holds a character that a command line would read as a redirection,
# a quote, a pipe, a command separator or a blank: the run archives the log into that directory
# and writes the same report as for a plain name.
source "$(dirname "$0")/lib.sh"

today="1993-03-20 12:00:00"

# host CASE DATADIR: a host WORK/CASE whose data directory is C:\ODAX\DATADIR, with one day's
# log in it. Prints the main directory.
host() {
  local main
  main=$(make_host "$1")
  shift
  if [ "$1" != DATA ]; then
    mkdir -p "$main/$1"
    mv "$main/DATA/net.0" "$main/DATA/net.1" "$main/$1/"
    rmdir "$main/DATA"
  fi
  syspaths_record 'C:\ODAX' "C:\\ODAX\\$1" >"$main/syspaths.cfg"
  {
    printf '12:01*03-18-1993 12:01:07 Network Transfer: Calling @12\r\n'
    printf '12:01  Sending 2048 bytes\r\n12:01  Send OK\r\n12:01  Received 512 bytes\r\n'
    printf '12:01  Receive OK\r\n12:01  Connect Time 16\r\n'
  } >"$main/$1/network.log"
  echo "$main"
}
plain=$(host plain DATA)
run_at "$today" "$plain" NETWORKID=1
check "plain name: status 0 (was $status)" [ "$status" -eq 0 ]
check "plain name: a row in the report" grep -q '12-18-1993\|03-18-1993' "$plain/tresk.txt"

hosts=0
for name in 'DA>TA' 'DA"TA' 'DA|TA' 'DA&TA' 'DA;TA' 'D>A"T|A&;' 'MY DATA'; do
  hosts=$((hosts + 1))
  main=$(host "case$hosts" "$name")
  run_at "$today" "$main" NETWORKID=1
  check "$name: status 0 (was $status)" [ "$status" -eq 0 ]
  check "$name: no error output" [ ! -s "$main/../err.txt" ]
  check "$name: the same report as for a plain name" cmp -s "$main/tresk.txt" "$plain/tresk.txt"
  check "$name: the log archived into its directory" \
    cmp -s "$main/$name/netlog93.076" "$main/$name/network.log"
  check "$name: the scratch list made and removed there, not elsewhere" \
    [ -z "$(find "$WORK/case$hosts" -name zemla.net)" ]
  check "$name: no day file elsewhere" \
    [ "$(find "$WORK/case$hosts" -name 'netlog93.*' | wc -l)" -eq 1 ]
done
finish
