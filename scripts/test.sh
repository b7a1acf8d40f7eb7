#!/usr/bin/env bash
# Builds everything with warnings as errors (the default preset) and runs every test.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
