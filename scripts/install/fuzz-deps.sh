#!/usr/bin/env bash
# Installs clang and its libFuzzer runtime when a fresh machine lacks them (Debian packages).
set -euo pipefail
source "$(dirname "$0")/apt.sh"

has_fuzzer_runtime() {
  local runtime
  runtime=$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null) || return 1
  [ -f "$runtime" ] && return 0
  # Older layouts keep it under the resource directory only.
  compgen -G "$(clang++ -print-resource-dir 2>/dev/null)/lib/linux/libclang_rt.fuzzer-*.a" \
    >/dev/null
}

need=()
command -v clang++ >/dev/null || need+=(clang)
if [ ${#need[@]} -eq 0 ] && ! has_fuzzer_runtime; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  need+=("libclang-rt-$major-dev")
fi

apt_install "${need[@]}"
# A freshly installed clang may still lack the runtime, which comes apart on some releases.
if ! has_fuzzer_runtime; then
  apt_install "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi
