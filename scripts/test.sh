#!/usr/bin/env bash
# Builds everything with warnings as errors (the default preset) and runs every test.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs on a shared machine.
set -euo pipefail
# Started with no environment (env -i), the shell's own PATH is not exported and the tools the
# build and the tests start would not be found.
printenv PATH >/dev/null || export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
cd "$(dirname "$0")/.."
scripts/install/deps.sh
started=$SECONDS
cmake --preset default >/dev/null
# The build's and the tests' own lines go to logs; what is printed is what failed and a summary.
log=build/test-run.log
if ! cmake --build --preset default >build/test-build.log 2>&1; then
  tail -n 40 build/test-build.log
  echo "scripts/test.sh: the build failed; its whole output is in build/test-build.log" >&2
  exit 1
fi
status=0
ctest --preset default -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --output-on-failure >"$log" 2>&1 ||
  status=$?
# Each failed test with its output, then ctest's count and the names of those that failed.
awk '/\*\*\*(Failed|Timeout|Exception)/ { shown = 1 } /^ *[0-9]+\/[0-9]+ Test +#|^ +Start +[0-9]+:/ &&
  !/\*\*\*/ { shown = 0 } shown' "$log"
sed -n '/tests passed, /,$p' "$log"
echo "scripts/test.sh: $((SECONDS - started)) s; every test's output is in $log"
exit "$status"
