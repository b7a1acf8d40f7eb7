#!/usr/bin/env bash
# Installs what building and testing need, when a fresh machine lacks it (Debian packages, and
# the browser test's driver from the npm registry, pinned by tests/browser/package-lock.json).
set -euo pipefail
source "$(dirname "$0")/apt.sh"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/CLI/CLI.hpp ] || need+=(libcli11-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/sqlite3.h ] || need+=(libsqlite3-dev)  # tresk report --format sqlite
command -v faketime >/dev/null || need+=(faketime)
command -v tmux >/dev/null || need+=(tmux)
command -v iconv >/dev/null || need+=(libc-bin)
command -v man >/dev/null || need+=(man-db)
command -v lintian >/dev/null || need+=(lintian)
command -v python3 >/dev/null || need+=(python3)  # end-to-end checks, the benchmark's corpus
# The HTML report's browser test: headless Chromium, driven from Node.
command -v chromium >/dev/null || need+=(chromium)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)

apt_install "${need[@]}"

browser_tests="$(dirname "$0")/../../tests/browser"
installed="$browser_tests/node_modules/.installed-package-lock.json"
if ! cmp -s "$browser_tests/package-lock.json" "$installed"; then
  (cd "$browser_tests" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$browser_tests/package-lock.json" "$installed"
fi
