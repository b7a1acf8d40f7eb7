#!/usr/bin/env bash
# Packaging: cmake --install and cpack -G DEB, from the build tree under test, give a working tresk
# with its manual page, README, copyright, changelog and demo host; the package's metadata is
# right and lintian finds nothing to mend; the manual page renders without warnings; the demo
# host, run from the package as its documentation says, gives the reports the README shows.
source "$(dirname "$0")/lib.sh"
: "${TRESK_SOURCE_DIR:?TRESK_SOURCE_DIR must name the source tree}"
: "${TRESK_BUILD_DIR:?TRESK_BUILD_DIR must name the build tree}"
for tool in cmake cpack dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

version=$("$TRESK" --version | awk '{print $NF}')
build=$TRESK_BUILD_DIR

# man_renders PAGE: the page formats without a warning, in a UTF-8 and in a plain locale.
man_renders() {
  local page=$1 locale out
  for locale in C.UTF-8 C; do
    out=$(LC_ALL=$locale MANPAGER=cat MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || return 1
    [ -z "$out" ] || { echo "$page ($locale): $out" >&2; return 1; }
  done
  LC_ALL=C.UTF-8 MANPAGER=cat man -l "$page" 2>/dev/null | grep -q 'EXIT STATUS'
}

# works BINARY: answers --version and runs on a small host.
works() {
  local binary=$1 main
  [ "$("$binary" --version)" = "ODAX Network Log Analyser $version" ] || return 1
  main=$(make_host "run-$(basename "$(dirname "$(dirname "$binary")")")")
  (cd "$main" && faketime '1993-03-20 12:00:00' "$binary" NETWORKID=1) >/dev/null 2>&1 </dev/null &&
    [ -s "$main/tresk.txt" ]
}

if command -v man >/dev/null; then
  check "the manual page in the source tree renders without warnings" \
    man_renders "$TRESK_SOURCE_DIR/docs/tresk.1"
else
  echo "man is not installed: the manual pages are not rendered (scripts/install/deps.sh installs it)"
fi

# cmake --install into a prefix of its own.
prefix="$WORK/prefix"
cmake --install "$build" --prefix "$prefix" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log" >&2; exit 1; }
check "install: bin/tresk is executable" [ -x "$prefix/bin/tresk" ]
check "install: tresk works" works "$prefix/bin/tresk"
page=$(find "$prefix/share/man/man1" -name 'tresk.1*' 2>/dev/null | head -n 1)
check "install: the manual page is in share/man/man1" [ -n "$page" ]
check "install: the README is in share/doc/tresk" cmp -s "$TRESK_SOURCE_DIR/README.md" "$prefix/share/doc/tresk/README.md"
check "install: the copyright file is in share/doc/tresk" [ -s "$prefix/share/doc/tresk/copyright" ]
check "install: the changelog is in share/doc/tresk" [ -s "$prefix/share/doc/tresk/changelog.gz" ]
check "install: the demo host is in share/doc/tresk/examples" \
  diff -r "$TRESK_SOURCE_DIR/examples/demo-host" "$prefix/share/doc/tresk/examples/demo-host"
if command -v man >/dev/null && [ -n "$page" ]; then
  check "install: man finds tresk in the prefix" \
    [ "$(MANPATH="$prefix/share/man" man -w tresk 2>/dev/null)" = "$page" ]
  check "install: the installed manual page renders without warnings" man_renders "$page"
fi

# cpack -G DEB, packed outside the build tree.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$WORK/cpack" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; exit 1; }
shopt -s nullglob
packages=("$WORK/cpack"/tresk_*.deb)
check "cpack: one package" [ "${#packages[@]}" -eq 1 ]
deb=${packages[0]:-/nonexistent}
architecture=$(dpkg --print-architecture 2>/dev/null || echo amd64)
check "cpack: package file name" [ "$(basename "$deb")" = "tresk_${version}_${architecture}.deb" ]

contents=$(dpkg-deb -c "$deb" | awk '{print $1, $NF}')
check "deb holds usr/bin/tresk, executable" grep -qE '^-rwxr-xr-x \./usr/bin/tresk$' <<<"$contents"
check "deb holds the manual page" grep -qE ' \./usr/share/man/man1/tresk\.1(\.gz)?$' <<<"$contents"
check "deb holds the README" grep -q ' \./usr/share/doc/tresk/README\.md$' <<<"$contents"
check "deb holds the copyright file" grep -q ' \./usr/share/doc/tresk/copyright$' <<<"$contents"
check "deb holds the changelog" grep -q ' \./usr/share/doc/tresk/changelog\.gz$' <<<"$contents"
demo_files=$(cd "$TRESK_SOURCE_DIR/examples" && find demo-host -type f | sort)
check "deb holds the demo host's files" [ "$(sed -n 's|^-.* \./usr/share/doc/tresk/examples/||p' \
  <<<"$contents" | sort)" = "$demo_files" ]
check "deb holds nothing outside usr/" [ -z "$(awk '$2 !~ /^\.\/(usr\/.*)?$/' <<<"$contents")" ]

# field NAME: one field of the package's control file.
field() { dpkg-deb -f "$deb" "$1"; }
info=$(dpkg-deb -I "$deb")
check "deb -I names the package" grep -qx ' Package: tresk' <<<"$info"
check "Version is the program's" [ "$(field Version)" = "$version" ]
check "Architecture is the build machine's" [ "$(field Architecture)" = "$architecture" ]
check "Section utils" [ "$(field Section)" = utils ]
check "Maintainer: TRESK developers with an address" grep -qE '^TRESK developers <[^ >]+@[^ >]+>$' <<<"$(field Maintainer)"
check "Depends on the C library" grep -q 'libc6' <<<"$(field Depends)"
check "Depends on the C++ library" grep -q 'libstdc++6' <<<"$(field Depends)"
description=$(field Description)
check "Description has a summary line" grep -q 'ODAX network log analyser' <<<"$(head -n 1 <<<"$description")"
check "Description has a long part" [ "$(wc -l <<<"$description")" -gt 2 ]

if ! lintian --fail-on error,warning "$deb" >"$WORK/lintian.log" 2>&1; then
  fail "lintian finds errors or warnings in the package"
  grep -E '^[EW]: ' "$WORK/lintian.log" >&2 || cat "$WORK/lintian.log" >&2
fi

# Unpacked, the package gives a working tresk and man tresk.
root="$WORK/unpacked"
dpkg-deb -x "$deb" "$root"
check "deb: tresk works" works "$root/usr/bin/tresk"
check "deb: stripped binary still answers --help" bash -c "'$root/usr/bin/tresk' --help | grep -q '^Usage: tresk'"
if command -v man >/dev/null; then
  check "deb: man finds tresk" [ -n "$(MANPATH="$root/usr/share/man" man -w tresk 2>/dev/null)" ]
  check "deb: the packaged manual page renders without warnings" \
    man_renders "$(MANPATH="$root/usr/share/man" man -w tresk 2>/dev/null)"
fi

doc="$root/usr/share/doc/tresk"
check "deb: the changelog's latest entry is this version" \
  grep -qx "tresk ($version) unstable; urgency=medium" <(gzip -dc "$doc/changelog.gz" | head -n 1)
check "deb: the copyright file holds LICENSE's notice" \
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$TRESK_SOURCE_DIR/LICENSE")" "$doc/copyright"
check "deb: the copyright file holds LICENSE's text" \
  diff <(sed -n '/^Permission/,$p' "$TRESK_SOURCE_DIR/LICENSE") \
  <(sed -n '/^License: /,$p' "$doc/copyright" | sed '1d; s/^ //; s/^\.$//')

# The demo host as the installed README and manual page say: copied somewhere writable, run at
# the date its logs were written for. Its table is the one the README shows.
cp -r "$doc/examples/demo-host" "$WORK/tresk-demo"
run_at '2026-12-22 09:30:00' "$WORK/tresk-demo/ODAX" "$root/usr/bin/tresk" NETWORKID=1
check "deb: the demo host runs" [ "$status" -eq 0 ]
check "deb: the demo host's report is the README's" \
  diff <(sed -n '/This is the demo host.s report/,/^\$$/p' "$doc/README.md" | grep -E '^(╔|║|╟|╚)') \
  <(table_of "$WORK/tresk-demo/ODAX/tresk.txt" | tr -d '\r')
# The report mode reads the installed demo host where it is; its table is the README's example.
status=0
demo_week=$("$root/usr/bin/tresk" report --host "$doc/examples/demo-host/ODAX" --to 2026-12-22 2>&1) ||
  status=$?
check "deb: the report mode reads the installed demo host" [ "$status" -eq 0 ]
check "deb: the report mode's header and table of the demo host are the README's" \
  diff <(sed -n '/^    \$ tresk report --host [^ ]* --days 7$/,/^    Total /p' "$doc/README.md" |
    sed -n 's/^    //; /^Period: /,$p') <(sed -n '/^Period: /,/^Total /p' <<<"$demo_week")
finish
