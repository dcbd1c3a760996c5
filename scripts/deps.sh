#!/usr/bin/env bash
# Installs the Debian packages pixmill's build, tests and tools need.
# As root it runs apt-get; otherwise it prints the line to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config python3 python3-numpy python3-pytest binutils
  libgtest-dev googletest libbenchmark-dev libyuv-dev libsimde-dev libpng-dev
  clang-14 libclang-rt-14-dev valgrind
  g++-mingw-w64-x86-64-posix wine64 qemu-user
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "pixmill needs these Debian packages; run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
