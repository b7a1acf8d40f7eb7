#!/usr/bin/env bash
# Installs what the cross build for 64-bit ARM and its tests need, when a fresh machine lacks it
# (Debian packages): the cross compiler, qemu's user-mode emulator, GoogleTest's sources (built
# with the cross compiler), the ARM build of libfaketime that the end-to-end tests preload and
# the ARM build of SQLite's static library, which the report mode's query database is built with.
set -euo pipefail
source "$(dirname "$0")/apt.sh"
"$(dirname "$0")/deps.sh"

triplet=aarch64-linux-gnu
need=()
command -v "$triplet-g++" >/dev/null || need+=("g++-$triplet")
command -v qemu-aarch64 >/dev/null || need+=(qemu-user)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(libgtest-dev)
apt_install "${need[@]}"

# libfaketime for ARM goes beside the cross compiler's libraries, in /usr/local, not into the
# system's multiarch directory: there the native tests' search for the library could find it.
faketime_dir=/usr/local/lib/$triplet/faketime
# SQLite for ARM likewise: its header and static library, which the toolchain file names.
sqlite_dir=/usr/local/lib/$triplet/sqlite3
if [ ! -f "$faketime_dir/libfaketime.so.1" ] || [ ! -f "$sqlite_dir/libsqlite3.a" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "missing: $faketime_dir (run this as root)" >&2; exit 1; }
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    dpkg --add-architecture arm64
    apt_lists_fresh=
  fi
  if [ -z "${apt_lists_fresh:-}" ]; then
    apt-get update -qq
    apt_lists_fresh=1
  fi
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  # apt's download user must be able to write there.
  chmod 777 "$download"
  (cd "$download" && apt-get download -qq libfaketime:arm64 libsqlite3-dev:arm64)
  dpkg-deb -x "$download"/libfaketime_*_arm64.deb "$download/root"
  dpkg-deb -x "$download"/libsqlite3-dev_*_arm64.deb "$download/root"
  mkdir -p "$faketime_dir" "$sqlite_dir"
  cp "$download/root/usr/lib/$triplet/faketime/"libfaketime*.so.1 "$faketime_dir/"
  cp "$download/root/usr/lib/$triplet/libsqlite3.a" "$download/root/usr/include/sqlite3.h" \
    "$sqlite_dir/"
fi
