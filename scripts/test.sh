#!/usr/bin/env bash
# Builds everything with warnings as errors (the default preset) and runs every test.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs on a shared machine.
set -euo pipefail
# Started with no environment (env -i), the shell's own PATH is not exported and the tools the
# build and the tests start would not be found.
printenv PATH >/dev/null || export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
cd "$(dirname "$0")/.."
scripts/install/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
