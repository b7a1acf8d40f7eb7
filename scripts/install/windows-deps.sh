#!/usr/bin/env bash
# Installs what the Windows cross build and its tests need, when a fresh machine lacks it (Debian
# packages): MinGW-w64 with the POSIX thread model, Wine's 64-bit loader, and GoogleTest's
# sources, which the build compiles with the cross compiler.
set -euo pipefail
source "$(dirname "$0")/apt.sh"
"$(dirname "$0")/deps.sh"

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v flock >/dev/null || need+=(util-linux)
apt_install "${need[@]}"
