#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds the C and the C++
# consumers from there twice: with find_package(pixmill) and with pkg-config.
# Usage: run.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
test -f "$tmp/prefix/include/pixmill.h"
test -f "$tmp/prefix/include/pixmill.hpp"
soname=$(objdump -p "$tmp/prefix/lib/libpixmill.so" | awk '/SONAME/ {print $2}')
echo "installed soname: $soname"
[ "$soname" = "libpixmill.so.0" ]

cmake -S "$here" -B "$tmp/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/prefix" >/dev/null
ninja -C "$tmp/cmake" >/dev/null
LD_LIBRARY_PATH="$tmp/prefix/lib" "$tmp/cmake/consumer"
LD_LIBRARY_PATH="$tmp/prefix/lib" "$tmp/cmake/consumer_cpp"

export PKG_CONFIG_PATH="$tmp/prefix/lib/pkgconfig"
cc -std=c99 -Wall -Wextra -Werror -pedantic -o "$tmp/consumer-pc" "$here/consumer.c" $(pkg-config --cflags --libs pixmill)
LD_LIBRARY_PATH="$tmp/prefix/lib" "$tmp/consumer-pc"
c++ -std=c++17 -Wall -Wextra -Werror -pedantic -pthread -o "$tmp/consumer-cpp-pc" "$here/consumer.cpp" \
  $(pkg-config --cflags --libs pixmill)
LD_LIBRARY_PATH="$tmp/prefix/lib" "$tmp/consumer-cpp-pc"
