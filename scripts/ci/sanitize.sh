#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer (preset
# "sanitize", directory build-sanitize) and runs it. Any sanitizer report fails its test.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install/deps.sh
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)"
