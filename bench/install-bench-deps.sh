#!/usr/bin/env bash
# Installs what the benchmark needs beyond the build, when a fresh machine lacks it (Debian
# packages): GNU time for peak memory, ripgrep and GNU grep to compare with, faketime for the
# runs at a fixed date, taskset and Python 3. Not part of the test dependencies.
set -euo pipefail
source "$(dirname "$0")/../scripts/install/apt.sh"

need=()
[ -x /usr/bin/time ] || need+=(time)
command -v rg >/dev/null || need+=(ripgrep)
command -v grep >/dev/null || need+=(grep)
command -v faketime >/dev/null || need+=(faketime)
command -v taskset >/dev/null || need+=(util-linux)
command -v python3 >/dev/null || need+=(python3)
apt_install "${need[@]}"
