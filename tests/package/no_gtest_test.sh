#!/usr/bin/env bash
# Building and installing must not need GoogleTest: configures this source
# tree as the README's Installing section does, but with GoogleTest made
# invisible, then builds, installs into a scratch prefix and runs both
# programs and the Lexorin example from there.
#
# usage: no_gtest_test.sh SOURCE-DIR WORK-DIR [CXX]
set -euo pipefail
src=$1 work=$2 cxx=${3:-c++}

# A plain build: none of the calling build's flags (sanitizers) reach it.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_BUILD_TYPE CMAKE_GENERATOR \
      CMAKE_TOOLCHAIN_FILE CMAKE_PREFIX_PATH CMAKE_INSTALL_PREFIX DESTDIR MAKEFLAGS

fail() { echo "FAIL: $*" >&2; exit 1; }
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi

rm -rf "$work"
mkdir -p "$work"
# CMAKE_DISABLE_FIND_PACKAGE_GTest hides an installed GoogleTest, as on a
# machine without libgtest-dev.
cmake -S "$src" -B "$work/build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configuring without GoogleTest failed"; }
cat "$work/configure.log"
n=$(grep -c 'GoogleTest not found: the tests are not built' "$work/configure.log" || true)
[ "$n" -eq 1 ] || fail "expected the one line about GoogleTest once, saw it $n times"
! grep -q -i 'CMake Warning\|CMake Error' "$work/configure.log" || fail "configuring warned"
ctest --test-dir "$work/build" -N | grep -q 'Total Tests: 0' || fail "tests were configured anyway"

cmake --build "$work/build" --parallel 2
cmake --install "$work/build" --prefix "$work/prefix" > /dev/null
printf 'a\tb\n' > "$work/t.c"
status=0
out=$("$work/prefix/bin/ruvane" -t "$work/t.c") || status=$?
[ "$status" -eq 1 ] && [ "$out" = "*****  TABS IN USE  *****: Number of tabs in the file is 1." ] ||
  fail "installed ruvane: status $status, output: $out"
out=$(printf 'AB' | "$work/prefix/bin/pelkin" | sed -n 5p)
[ "${out:0:12}" = "000000 41 42" ] || fail "installed pelkin printed: $out"
# The whole output is taken before it is looked at: `grep -q` leaves at its
# first match, and a program that writes again after that (musl flushes
# standard output more than once here) would die of SIGPIPE.
if [ -x "$work/build/examples/lexorin/lexorin_example" ]; then
  out=$("$work/build/examples/lexorin/lexorin_example" "$src/examples/lexorin/words.txt") ||
    fail "the Lexorin example did not run"
  grep -q 'words, ' <<< "$out" || fail "the Lexorin example printed: $out"
fi
[ -f "$work/prefix/include/Lexorin.h" ] || fail "Lexorin.h was not installed"
echo "built, installed and ran without GoogleTest"
