#!/usr/bin/env bash
# Cross-builds for 64-bit ARM (preset "aarch64", directory build-aarch64) with Debian's cross
# compiler and runs the unit and end-to-end tests under qemu-aarch64. The packaging and demo
# tests are left out: they build the project themselves, for this machine.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install/cross-deps.sh
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64
ctest --preset aarch64 -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
