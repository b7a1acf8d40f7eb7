#!/usr/bin/env bash
# The layer table has one source, the build: fails when ARCHITECTURE.md's table of layers and
# the tresk_layer(... USES ...) lines of CMakeLists.txt name different layers or let a layer use
# different ones, or when a layer lists a layer its sources never include. (An include of a
# layer it does not list fails to compile.)
set -euo pipefail
cd "$(dirname "$0")/../.."

# "layer: used used ..." per line, sorted, from the table's rows: | `name/` | holds | may use |
# (The backticks are the table's own, not command substitutions.)
# shellcheck disable=SC2016
documented() {
  sed -n 's/^| `\([a-z_]*\)\/` |.*| \([^|]*\) |$/\1|\2/p' ARCHITECTURE.md |
    while IFS='|' read -r layer uses; do
      echo "$layer: $(grep -o '`[a-z_]*`' <<<"$uses" | tr -d '`' | sort | xargs)"
    done | sort
}

# The same from the tresk_layer lines, which may go on over several lines.
built() {
  tr '\n' ' ' <CMakeLists.txt | grep -o 'tresk_layer([^)]*)' | grep -v '^tresk_layer(name' |
    while read -r line; do
      local words
      read -r -a words <<<"${line#tresk_layer(}"
      local layer=${words[0]%)} uses=() in_uses=0
      for word in "${words[@]:1}"; do
        word=${word%)}
        case $word in
          USES) in_uses=1 ;;
          LIBRARIES) in_uses=0 ;;
          *) [ "$in_uses" = 1 ] && [ -n "$word" ] && uses+=("$word") ;;
        esac
      done
      echo "$layer: $(printf '%s\n' "${uses[@]}" | sort | xargs)"
    done | sort
}

# The layers each layer's sources include, itself left out.
included() {
  local layer
  for layer in $(built | cut -d: -f1); do
    echo "$layer: $(grep -rhoE '^#include "[a-z_]+/' "src/$layer" | sed 's/^#include "//; s/\/$//' |
      grep -vx "$layer" | sort -u | xargs)"
  done | sort
}

status=0
if ! difference=$(diff <(documented) <(built)); then
  echo "ARCHITECTURE.md's layer table (<) and CMakeLists.txt's tresk_layer lines (>) differ:" >&2
  echo "$difference" >&2
  status=1
fi
if ! difference=$(diff <(built) <(included)); then
  echo "CMakeLists.txt's USES lists (<) and the layers each layer's sources include (>) differ:" >&2
  echo "$difference" >&2
  status=1
fi
exit "$status"
