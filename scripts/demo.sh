#!/usr/bin/env bash
# Builds the analyser and runs it on a fresh copy of the demo host, outside the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target tresk >/dev/null
./build/tresk NETWORKID=1
