#!/usr/bin/env bash
# Installs clang and its libFuzzer runtime when a fresh machine lacks them (Debian packages).
set -euo pipefail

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

if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} (install them, or run this as root)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
  # A freshly installed clang may still lack the runtime, which comes apart on some releases.
  if ! has_fuzzer_runtime; then
    major=$(clang++ -dumpversion | cut -d. -f1)
    apt-get install -y -qq "libclang-rt-$major-dev" >/dev/null
  fi
fi
