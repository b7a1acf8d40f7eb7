# shellcheck shell=bash
# Sourced by the install scripts: apt_install PACKAGE... installs Debian packages, or says which
# are missing when not run as root.
apt_install() {
  [ $# -gt 0 ] || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: $* (install them, or run this as root)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${apt_lists_fresh:-}" ]; then
    apt-get update -qq
    apt_lists_fresh=1
  fi
  apt-get install -y -qq "$@" >/dev/null
}
