#!/usr/bin/env bash
# The macOS cross builds, made with Zig's toolchain (cmake/zig-macos.cmake).
# Nothing built here can run on Linux, so this proves only that the sources
# build for macOS with warnings as errors, and what comes out is Mach-O for
# the right processor: the preset macos-arm64 or macos-x86_64 builds the
# library and both programs, then an outside program is built against the
# installed library twice, through find_package(Lexorin) and through
# pkg-config.
#
# usage: cross_build.sh SOURCE_DIR arm64|x86_64
# Zig must be on PATH (cmake/fetch-zig.sh fetches the pinned release).
set -euo pipefail
src=$(cd "$1" && pwd)
arch=$2
cd "$src"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo; echo "== $*"; }
command -v zig > /dev/null || fail "zig is not on PATH"

# Whether FILE is a 64-bit Mach-O file (object or program) for CPU, read from
# its header: the magic 0xFEEDFACF, then the processor type, little-endian.
macho() {
  local want
  case $2 in
  arm64) want='cf fa ed fe 0c 00 00 01' ;;
  x86_64) want='cf fa ed fe 07 00 00 01' ;;
  esac
  [ "$(od -An -tx1 -N8 "$1" | xargs)" = "$want" ] || fail "$1 is not Mach-O for $2"
}

case $arch in
arm64) target=aarch64-macos ;;
x86_64) target=x86_64-macos ;;
*) fail "no macOS preset for $arch" ;;
esac

build=build/macos-$arch
stage=$build/stage
step "the library and both programs for macOS on $arch"
cmake --workflow --preset "macos-$arch"
for p in ruvane/ruvane pelkin/pelkin; do macho "$build/$p" "$arch"; done
rm -rf "$stage"
cmake --install "$build" --prefix "$PWD/$stage" > /dev/null
[ -f "$stage/include/Lexorin.h" ] || fail "Lexorin.h not installed"
libdir=$(dirname "$(dirname "$(find "$stage" -name lexorin.pc)")")

step "an outside program through find_package(Lexorin)"
cmake -S tests/lexorin/consumer -B "$build/consumer" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/macos-$arch.cmake" -DCMAKE_PREFIX_PATH="$PWD/$stage"
cmake --build "$build/consumer"
macho "$build/consumer/app" "$arch"

step "an outside program through pkg-config"
export PKG_CONFIG_LIBDIR=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs lexorin)
echo "cflags/libs: $flags"
# shellcheck disable=SC2086
zig c++ -target "$target" -std=c++11 -Wall -Wextra -Wpedantic -Werror \
  tests/lexorin/consumer/app.cpp $flags -o "$build/app-pkgconfig"
macho "$build/app-pkgconfig" "$arch"
echo
echo "ruvane, pelkin and two outside programs of Lexorin: Mach-O $arch"
