#!/usr/bin/env bash
# Installs what building and testing need, when a fresh machine lacks it (Debian packages).
set -euo pipefail
source "$(dirname "$0")/apt-install.sh"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v faketime >/dev/null || need+=(faketime)
command -v tmux >/dev/null || need+=(tmux)
command -v iconv >/dev/null || need+=(libc-bin)
command -v man >/dev/null || need+=(man-db)
command -v lintian >/dev/null || need+=(lintian)

apt_install "${need[@]}"
