#!/usr/bin/env bash
# Builds without any vector path (preset "scalar", directory build-scalar: the scalar reference
# of the line and keyword scans) and runs the tests on it. The packaging and demo tests are left
# out: they build the project themselves, with its vector path.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install/deps.sh
cmake --preset scalar >/dev/null
cmake --build --preset scalar
ctest --preset scalar -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
