#!/usr/bin/env bash
# The first stage of CI, before anything is built: clang-format over the C++ of src/, tests/,
# fuzz/ and bench/; shellcheck over every shell script; clang-tidy over src/ (checks in
# .clang-tidy) from the compilation database of a configure-only build in build-lint/; and
# every executable scripts/lint/check-*.sh. Every step runs and shows its findings; any finding
# fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install/lint-deps.sh

failed=()
step() { echo "== $1"; }
fail() { failed+=("$1"); }

# Files of the repository, not of build directories or installed packages.
tracked() {
  find . \( -path ./.git -o -path './build*' -o -name node_modules \) -prune -o -type f "$@" -print |
    sed 's|^\./||' | LC_ALL=C sort
}

step clang-format
mapfile -t cxx < <(tracked \( -path './src/*' -o -path './tests/*' -o -path './fuzz/*' \
  -o -path './bench/*' \) \( -name '*.cpp' -o -name '*.h' \))
clang-format --dry-run -Werror "${cxx[@]}" || fail clang-format

step shellcheck
# Scripts by name, and any other file that starts as one.
mapfile -t scripts < <(tracked -name '*.sh')
while IFS= read -r file; do
  IFS= read -r first <"$file" || true
  if [[ $first =~ ^#!.*[/\ ](ba)?sh$ ]]; then scripts+=("$file"); fi
done < <(tracked ! -name '*.sh' -perm -u+x)
shellcheck "${scripts[@]}" || fail shellcheck

step clang-tidy
# Configuring is enough: the database and the generated headers are all clang-tidy reads.
cmake -S . -B build-lint -G Ninja -DBUILD_TESTING=OFF -DTRESK_WERROR=OFF >build-lint.log 2>&1 ||
  { cat build-lint.log >&2; exit 1; }
rm -f build-lint.log
if ! run-clang-tidy -quiet -p build-lint -j "$(nproc)" "$PWD/src/" >build-lint/clang-tidy.log 2>&1; then
  # The findings and their notes, without colours, per-file command lines and counts.
  sed 's/\x1b\[[0-9;]*m//g' build-lint/clang-tidy.log |
    grep -vE '^(clang-tidy(-[0-9]+)? |[0-9]+ warnings? generated|Running clang-tidy)' >&2 || true
  fail clang-tidy
fi

for check in scripts/lint/check-*.sh; do
  [ -x "$check" ] || continue
  step "$check"
  "$check" || fail "$check"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "lint failed: ${failed[*]}" >&2
  exit 1
fi
echo "lint: clean"
