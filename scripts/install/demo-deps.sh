#!/usr/bin/env bash
# Installs what the demo needs, when a fresh machine lacks it (Debian packages): CMake, a C++
# compiler, Ninja and the header-only libraries the analyser is built with. As root it also
# installs faketime, which gives the demo the date its logs were written for; without it the
# demo still runs, at today's date.
set -euo pipefail
source "$(dirname "$0")/apt.sh"

# The compiler CMake would pick: $CXX when set, else the usual names.
has_cxx() {
  if [ -n "${CXX:-}" ]; then
    command -v "${CXX%% *}" >/dev/null
    return
  fi
  command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null
}

need=()
command -v cmake >/dev/null || need+=(cmake)
has_cxx || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
if ! command -v faketime >/dev/null && [ "$(id -u)" -eq 0 ]; then
  need+=(faketime)
fi

apt_install "${need[@]}"
