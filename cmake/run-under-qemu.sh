#!/bin/sh
# Runs a program built for another processor under qemu's user-mode emulator; a cross build's
# CMAKE_CROSSCOMPILING_EMULATOR, so the tests run it as they would run a native one:
#   run-under-qemu.sh QEMU-ARCH TRIPLET PROGRAM [ARGUMENT...]
# The target's libraries come from the cross compiler's tree /usr/TRIPLET, and only from there:
# its loader works with its own C library only, not with one that a multiarch package put in
# /lib/TRIPLET, which the loader would otherwise find first through the machine's cache.
# Libraries that the caller preloads (the end-to-end tests preload libfaketime) are native ones,
# which the target's loader cannot use: each is swapped for the target's build of the same
# library, looked up in its multiarch directories (scripts/install/cross-deps.sh puts
# libfaketime there).
set -eu
arch=$1
triplet=$2
shift 2
sysroot=/usr/$triplet
[ -d "$sysroot" ] || { echo "run-under-qemu.sh: no $sysroot (install the cross compiler)" >&2; exit 127; }
command -v "qemu-$arch" >/dev/null || { echo "run-under-qemu.sh: qemu-$arch is not installed" >&2; exit 127; }

preload=
if [ -n "${LD_PRELOAD:-}" ]; then
  old_ifs=$IFS
  IFS=': '
  for library in $LD_PRELOAD; do
    # /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 -> faketime/libfaketime.so.1
    relative=${library#/*lib/*-linux-gnu*/}
    found=
    for dir in "/usr/lib/$triplet" "/usr/local/lib/$triplet" "$sysroot/lib"; do
      if [ -f "$dir/$relative" ]; then
        found=$dir/$relative
        break
      fi
    done
    if [ -z "$found" ]; then
      echo "run-under-qemu.sh: no $triplet build of the preloaded $library" >&2
      exit 127
    fi
    preload=${preload:+$preload:}$found
  done
  IFS=$old_ifs
fi

if [ -n "$preload" ]; then
  exec env -u LD_PRELOAD "qemu-$arch" -L "$sysroot" -E "LD_LIBRARY_PATH=$sysroot/lib" \
    -E "LD_PRELOAD=$preload" "$@"
fi
exec "qemu-$arch" -L "$sysroot" -E "LD_LIBRARY_PATH=$sysroot/lib" "$@"
