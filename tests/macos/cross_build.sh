#!/usr/bin/env bash
# The macOS cross builds, made with Zig's toolchain (cmake/zig-macos.cmake).
# Nothing built here can run on Linux, so this proves only that the sources
# build for macOS with warnings as errors, and what comes out is Mach-O for
# the right processor:
#   arm64   the presets macos-arm64: the library, both programs, then an
#           outside program built against the installed library twice,
#           through find_package(Lexorin) and through pkg-config;
#   x86_64  every object file, the x86 kernels included (Zig's run-time
#           library lacks what __builtin_cpu_supports needs, so the programs
#           do not link there).
#
# usage: cross_build.sh SOURCE_DIR arm64|x86_64
# Zig must be on PATH (.ci/run installs a pinned release).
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

if [ "$arch" = x86_64 ]; then
  build=build/macos-x86_64
  step "every object for macOS on x86-64"
  cmake --preset macos-x86_64
  mapfile -t objects < <(ninja -C "$build" -t targets all | sed -n 's/^\(.*\.o\): .*/\1/p' |
                           grep -v -e '/tests/' -e '/bench/')
  [ ${#objects[@]} -gt 0 ] || fail "no object files in the build"
  ninja -C "$build" "${objects[@]}"
  for o in "${objects[@]}"; do macho "$build/$o" x86_64; done
  echo "${#objects[@]} object files, all Mach-O x86_64"
  exit 0
fi

build=build/macos-arm64
stage=$build/stage
step "the library and both programs for macOS on arm64"
cmake --workflow --preset macos-arm64
for p in ruvane/ruvane pelkin/pelkin; do macho "$build/$p" arm64; done
rm -rf "$stage"
cmake --install "$build" --prefix "$PWD/$stage" > /dev/null
[ -f "$stage/include/Lexorin.h" ] || fail "Lexorin.h not installed"
libdir=$(dirname "$(dirname "$(find "$stage" -name lexorin.pc)")")

step "an outside program through find_package(Lexorin)"
cmake -S tests/lexorin/consumer -B "$build/consumer" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/macos-arm64.cmake" -DCMAKE_PREFIX_PATH="$PWD/$stage"
cmake --build "$build/consumer"
macho "$build/consumer/app" arm64

step "an outside program through pkg-config"
export PKG_CONFIG_LIBDIR=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs lexorin)
echo "cflags/libs: $flags"
# shellcheck disable=SC2086
zig c++ -target aarch64-macos -std=c++11 -Wall -Wextra -Wpedantic -Werror \
  tests/lexorin/consumer/app.cpp $flags -o "$build/app-pkgconfig"
macho "$build/app-pkgconfig" arm64
echo
echo "ruvane, pelkin and two outside programs of Lexorin: Mach-O arm64"
