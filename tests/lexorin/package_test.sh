#!/usr/bin/env bash
# Proves that an outside program can use an installed Lexorin.
#
# usage: package_test.sh static|shared SOURCE-DIR WORK-DIR [CXX]
#
# Builds the library of SOURCE-DIR (static or shared) in WORK-DIR, installs it
# into a staging prefix other than the configured one (so the package must be
# relocatable), checks what was installed, then builds and runs the program
# in consumer/ twice: through find_package(Lexorin) and through pkg-config.
set -euo pipefail

kind=$1 src=$2 work=$3 cxx=${4:-c++}
here=$(cd "$(dirname "$0")" && pwd)

case $kind in
  static) shared=OFF ;;
  shared) shared=ON ;;
  *) echo "unknown kind: $kind" >&2; exit 2 ;;
esac

# The inner builds are plain builds. Compiler and linker flags from the
# environment (a sanitizer build of the caller, say) would otherwise reach
# the inner CMake runs and the pkg-config compile, and an instrumented object
# linked without its runtime does not link.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_BUILD_TYPE CMAKE_GENERATOR \
      CMAKE_TOOLCHAIN_FILE CMAKE_PREFIX_PATH CMAKE_INSTALL_PREFIX DESTDIR \
      PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR MAKEFLAGS

if ! command -v pkg-config >/dev/null 2>&1; then
  echo "pkg-config is not installed: cannot test the pkg-config route"
  exit 77
fi

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo; echo "== $*"; }

rm -rf "$work"
mkdir -p "$work"
stage=$work/stage

step "build and install the $kind library"
cmake -S "$src" -B "$work/lib" "${generator[@]}" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=$shared -DCMAKE_INSTALL_PREFIX=/nonexistent/prefix \
  -DTEXTKIT_TESTS=OFF -DTEXTKIT_INSTALL=ON -DTEXTKIT_FUZZ=OFF -DTEXTKIT_BENCH=OFF
cmake --build "$work/lib" --target Lexorin
for component in runtime development; do
  cmake --install "$work/lib" --component $component --prefix "$stage"
done

step "installed files"
(cd "$stage" && find . -type f -o -type l | sort)
pcfile=$(find "$stage" -name lexorin.pc -path '*/pkgconfig/*')
[ -n "$pcfile" ] || fail "lexorin.pc not installed"
libdir=$(dirname "$(dirname "$pcfile")")
[ -f "$stage/include/Lexorin.h" ] || fail "include/Lexorin.h not installed"
[ ! -e "$stage/include/WordScanner.h" ] || fail "the internal header was installed"
# lexorin.pc names, in plain paths, the prefix it was installed under: the
# one given to --prefix here, and the one it will be seen under when staged
# through DESTDIR.
grep -qx "prefix=$stage" "$pcfile" ||
  fail "lexorin.pc does not name the prefix $stage: $(cat "$pcfile")"
DESTDIR=$work/destdir cmake --install "$work/lib" --component development \
  --prefix /opt/lexorin > /dev/null
staged=$(find "$work/destdir" -name lexorin.pc)
[ -n "$staged" ] || fail "lexorin.pc not installed under DESTDIR"
grep -qx "prefix=/opt/lexorin" "$staged" || fail "lexorin.pc under DESTDIR: $(cat "$staged")"
for f in LexorinConfig.cmake LexorinConfigVersion.cmake LexorinTargets.cmake; do
  [ -f "$libdir/cmake/Lexorin/$f" ] || fail "$libdir/cmake/Lexorin/$f not installed"
done
if [ "$kind" = static ]; then
  [ -f "$libdir/liblexorin.a" ] || fail "liblexorin.a not installed"
  ! ls "$libdir"/liblexorin.so* "$libdir"/liblexorin*.dylib >/dev/null 2>&1 ||
    fail "a shared library was installed by the static build"
elif [ "$(uname)" = Linux ]; then
  [ -f "$libdir/liblexorin.so.1.0.0" ] || fail "liblexorin.so.1.0.0 not installed"
  [ -L "$libdir/liblexorin.so.1" ] || fail "liblexorin.so.1 link missing"
  [ -L "$libdir/liblexorin.so" ] || fail "liblexorin.so link missing"
  if command -v readelf >/dev/null 2>&1; then
    readelf -d "$libdir/liblexorin.so.1.0.0" | grep -q 'SONAME.*\[liblexorin\.so\.1\]' ||
      fail "SONAME is not liblexorin.so.1"
  fi
  if command -v nm >/dev/null 2>&1; then
    # Only the public classes may be exported: nothing else of ours, and no
    # standard library template that the library instantiated for itself.
    exported=$(nm -D -C --defined-only "$libdir/liblexorin.so.1.0.0" | grep -v ' A ' || true)
    echo "$exported"
    echo "$exported" | grep -q 'PX482::SpellChecker::SpellCheck' || fail "SpellCheck not exported"
    echo "$exported" | grep -q 'PX482::StringUtils::WordWrap' || fail "WordWrap not exported"
    leaked=$(echo "$exported" | grep -v -E ' PX482::(SpellChecker|StringUtils)::' || true)
    [ -z "$leaked" ] || fail "internal symbols exported: $leaked"
  fi
fi

# The staged library is found at run time through these (shared build).
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export DYLD_LIBRARY_PATH="$libdir${DYLD_LIBRARY_PATH:+:$DYLD_LIBRARY_PATH}"

step "consumer through find_package(Lexorin)"
cmake -S "$here/consumer" -B "$work/consumer" "${generator[@]}" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$stage"
cmake --build "$work/consumer"
"$work/consumer/app" "$work/dictionary-cmake.txt"

step "consumer through pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
pkg-config --exists --print-errors lexorin
[ "$(pkg-config --modversion lexorin)" = 1.0.0 ] || fail "pkg-config reports the wrong version"
echo "cflags/libs: $(pkg-config --cflags --libs lexorin)"
# shellcheck disable=SC2046
"$cxx" -std=c++11 -Wall -Wextra -Wpedantic -Werror "$here/consumer/app.cpp" \
  $(pkg-config --cflags --libs lexorin) -o "$work/app-pkgconfig"
"$work/app-pkgconfig" "$work/dictionary-pkgconfig.txt"

echo
echo "package test ($kind): passed"
