#!/usr/bin/env bash
# The demo, as a newcomer runs it on a fresh copy of the sources: with nothing on the PATH but
# what it needs (no tmux), it builds in a directory of its own without GoogleTest, prints what
# the README says it prints, keeps only its latest host, and shows the compiler's output when a
# source does not compile.
source "$(dirname "$0")/lib.sh"
: "${TRESK_SOURCE_DIR:?TRESK_SOURCE_DIR must name the source tree}"
: "${TRESK_BUILD_DIR:?TRESK_BUILD_DIR must name the build tree}"

# The copy is made afresh each time, its files' times kept, in the build tree beside the demo's
# build of the last time, so the demo compiles only what changed since. The commands it may run
# stay at one place too, as that build found them.
kept="$TRESK_BUILD_DIR/demo-test"
sources="$kept/sources"
mkdir -p "$sources"
find "$sources" -mindepth 1 -maxdepth 1 ! -name build-demo -exec rm -rf {} +
tar -C "$TRESK_SOURCE_DIR" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$sources" -xf -

# Every command of the PATH but tmux (the faketime of lib.sh comes first).
scratch_bin="$kept/scratch-bin"
rm -rf "$scratch_bin"
mkdir -p "$scratch_bin"
IFS=: read -r -a path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
  for command in "$dir"/*; do
    name=${command##*/}
    if [ -x "$command" ] && [ "$name" != tmux ] && [ ! -e "$scratch_bin/$name" ]; then
      ln -s "$command" "$scratch_bin/$name"
    fi
  done
done
tmp="$WORK/tmp"
mkdir -p "$tmp"

# demo NAME: runs the copy's scripts/demo.sh into WORK/NAME.out, status to $status.
demo() {
  status=0
  (cd "$sources" && env PATH="$scratch_bin" TMPDIR="$tmp" LC_ALL=C.UTF-8 scripts/demo.sh) \
    >"$WORK/$1.out" 2>&1 </dev/null || status=$?
}
host_of() { sed -n 's/^The demo host ran in \(.*\)\/ODAX (.*/\1/p' "$WORK/$1.out"; }

demo first
check "the demo runs without tmux" [ "$status" -eq 0 ]
check "the demo says what it builds first" \
  grep -q '^Building the analyser… (in build-demo/, tests off)$' <(head -n 1 "$WORK/first.out")
check "the demo's build never looks for GoogleTest" \
  bash -c "! grep -qi '^gtest' '$sources/build-demo/CMakeCache.txt'"
first_host=$(host_of first)
check "the demo says where its host is" [ -s "$first_host/ODAX/tresk.txt" ]
# The README shows the demo's output into a pipe, the host's name written as mktemp's template.
# shellcheck disable=SC2016 # the backquotes are the README's own
sed -n '/This is what `scripts\/demo.sh` prints into a pipe:$/,/^```$/p' "$TRESK_SOURCE_DIR/README.md" |
  sed '1,3d;$d' >"$WORK/readme.out"
sed "s|$tmp/tresk-demo\.[^/]*/|/tmp/tresk-demo.XXXXXX/|" "$WORK/first.out" >"$WORK/first-as-in-readme.out"
check "the demo prints what the README shows" \
  diff -u "$WORK/readme.out" "$WORK/first-as-in-readme.out"

mkdir "$tmp/tresk-demo.not-made-by-the-demo"
demo second
second_host=$(host_of second)
check "a second demo run works" [ "$status" -eq 0 ]
check "the second run has a host of its own" [ -s "$second_host/ODAX/tresk.txt" ]
check "the second run removes the first run's host" [ ! -e "$first_host" ]
check "the demo leaves directories it did not make" [ -d "$tmp/tresk-demo.not-made-by-the-demo" ]

printf 'int main_is_broken = ;\n' >>"$sources/src/main.cpp"
demo broken
check "a source that does not compile fails the demo" [ "$status" -ne 0 ]
check "the demo shows the compiler's error" grep -q 'main\.cpp:.*error' "$WORK/broken.out"
check "the demo says the analyser did not build" grep -q '^The analyser did not build' "$WORK/broken.out"
check "a failed build keeps the last host" [ -s "$second_host/ODAX/tresk.txt" ]
finish
