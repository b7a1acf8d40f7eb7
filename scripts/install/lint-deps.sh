#!/usr/bin/env bash
# Installs what the lint stage needs, when a fresh machine lacks it (Debian packages):
# clang-format, clang-tidy with run-clang-tidy, shellcheck, and what configuring the build for
# its compilation database takes (CMake, Ninja, a C++ compiler, the header-only libraries).
set -euo pipefail
source "$(dirname "$0")/apt.sh"

need=()
command -v clang-format >/dev/null || need+=(clang-format)
command -v run-clang-tidy >/dev/null || need+=(clang-tidy)
command -v shellcheck >/dev/null || need+=(shellcheck)
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
apt_install "${need[@]}"
