#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the project need.
# Safe to run again: apt-get skips what is already there. Recommended packages are not installed,
# so everything a step needs is named here: clang's libFuzzer and sanitizer runtimes
# (libclang-rt-dev) and xdg-mime's file type lookup (libfile-mimeinfo-perl) come only as
# recommendations; mount and util-linux (unshare, nsenter) and iproute2 set up the test namespaces.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libpcap-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
  iproute2 util-linux mount python3 fonts-dejavu-core xdg-utils
  desktop-file-utils shared-mime-info libfile-mimeinfo-perl
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
