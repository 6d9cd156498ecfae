#!/usr/bin/env bash
# Makes the release archives (the dist preset) and tests what they hold, as
# someone who downloads one would use it:
#
#   1. made in SOURCE_DIR, packing the builds in REUSE_DIR where there are
#      any (CI's static Linux suites, just tested); then two targets again,
#      one for Linux and one for macOS, from scratch, from a fresh clone in
#      another folder, under another umask and time zone, a while later:
#      their archives, and their lines of SHA256SUMS, must be the same bytes,
#      which also shows that a tested build packs as a build of its own;
#   2. `sha256sum -c SHA256SUMS`; each archive holds one folder,
#      textkit-<version>-<target>/, with the files it should, owned by 0:0,
#      with fixed modes, and programs for the right system and processor;
#   3. the x86-64 Linux archive unpacked into an empty folder, on a PATH that
#      holds nothing else of the project: every command-line case of ruvane
#      and pelkin, man on their pages, their bash completions loaded by
#      bash-completion in a fresh bash as INSTALL.txt says to install them;
#      the 64-bit ARM one runs the same cases under qemu-aarch64;
#   4. an outside program built with Zig against each unpacked macOS archive
#      (arm64 and x86-64), through find_package(Lexorin) and through
#      pkg-config.
#
# usage: archives_test.sh SOURCE_DIR [REUSE_DIR]
# Zig 0.11.0 must be on PATH (cmake/fetch-zig.sh). Every step is bounded in
# time; DIST_TIMEOUT (seconds, 3600 unless set) bounds each making of the
# archives.
set -euo pipefail
src=$(cd "$1" && pwd)
reuse=${2:+$(cd "$2" && pwd)}
cd "$src"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo; echo "== $*"; }
checks=0
ok() { checks=$((checks + 1)); }

for tool in zig git tar gzip sha256sum cmake ninja od readelf man mandoc pkg-config \
            qemu-aarch64 timeout; do
  command -v "$tool" > /dev/null || fail "$tool is needed by this test and is not on PATH"
done
bash_completion=/usr/share/bash-completion/bash_completion
[ -f "$bash_completion" ] || fail "bash-completion is needed by this test ($bash_completion)"

version=$(sed -n 's/^project(textkit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in the project() of CMakeLists.txt"
targets=(x86_64-linux-musl aarch64-linux-musl x86_64-macos aarch64-macos)
# Made a second time: one static Linux program and one macOS library.
again=(x86_64-linux-musl aarch64-macos)
limit=${DIST_TIMEOUT:-3600}

work=$(mktemp -d "${TMPDIR:-/tmp}/textkit-dist.XXXXXX")
trap 'rm -rf "$work"' EXIT

step "the archives, made in $src${reuse:+ from the builds in $reuse}"
timeout -k 10 "$limit" cmake --preset dist "-DTEXTKIT_DIST_REUSE=$reuse" \
  "-DTEXTKIT_DIST_TARGETS=$(IFS=';'; echo "${targets[*]}")"
timeout -k 10 "$limit" cmake --build --preset dist
out=$src/build/dist

step "${again[*]} again, from scratch, from a fresh clone in another folder"
clone=$work/another/folder/textkit
git clone --quiet --no-hardlinks "$src" "$clone"
# The same Zig and its cache; the check in cmake/dist/Archive.cmake holds
# every file of every archive free of Zig's folder and of its cache.
(cd "$clone" && umask 0002 && export TZ=Pacific/Kiritimati &&
   timeout -k 10 "$limit" cmake --preset dist \
     "-DTEXTKIT_DIST_TARGETS=$(IFS=';'; echo "${again[*]}")" &&
   timeout -k 10 "$limit" cmake --build --preset dist) > "$work/second.log" 2>&1 ||
  { tail -n 60 "$work/second.log"; fail "the second making of the archives failed"; }
for t in "${targets[@]}"; do
  [ -f "$out/textkit-$version-$t.tar.gz" ] || fail "textkit-$version-$t.tar.gz was not made"
done
for t in "${again[@]}"; do
  f=textkit-$version-$t.tar.gz
  cmp "$out/$f" "$clone/build/dist/$f" || fail "$f differs between two makings of one commit"
  ok
done
[ "$(grep -F -f <(printf ' %s\n' "${again[@]/#/textkit-$version-}") "$out/SHA256SUMS")" = \
  "$(cat "$clone/build/dist/SHA256SUMS")" ] || fail "SHA256SUMS differs"
ok
rm -rf "$clone"
echo "two makings in two folders gave the same bytes"

step "SHA256SUMS"
(cd "$out" && sha256sum -c --strict SHA256SUMS)
[ "$(wc -l < "$out/SHA256SUMS")" -eq ${#targets[@]} ] ||
  fail "SHA256SUMS does not cover exactly the ${#targets[@]} archives"
ok

# Whether FILE is a program for SYSTEM and CPU, read from its header:
# Mach-O's magic and processor type, or ELF's class, machine and the absence
# of a program interpreter (a static program).
binary() {
  local file=$1 target=$2 head
  head=$(od -An -tx1 -N8 "$file" | xargs)
  case $target in
  aarch64-macos) [ "$head" = 'cf fa ed fe 0c 00 00 01' ] ;;
  x86_64-macos) [ "$head" = 'cf fa ed fe 07 00 00 01' ] ;;
  *-linux-musl)
    local machine=X86-64
    [ "${target%%-*}" = aarch64 ] && machine=AArch64
    readelf -h "$file" | grep -Eq "Machine: .*$machine\$" &&
      readelf -h "$file" | grep -Eq 'Class: +ELF64' &&
      ! readelf -l "$file" | grep -q INTERP &&
      ! readelf -d "$file" | grep -q NEEDED
    ;;
  esac || fail "$file is not a program for $target (header: $head)"
}

step "what each archive holds"
common=(README.md LICENSE INSTALL.txt ruvane pelkin docs/ruvane.1 docs/pelkin.1
        completions/ruvane.bash completions/_ruvane completions/ruvane.fish
        completions/pelkin.bash completions/_pelkin completions/pelkin.fish)
library=(docs/lexorin.3 include/Lexorin.h lib/liblexorin.a lib/pkgconfig/lexorin.pc
         lib/cmake/Lexorin/LexorinConfig.cmake lib/cmake/Lexorin/LexorinConfigVersion.cmake
         lib/cmake/Lexorin/LexorinTargets.cmake)
for t in "${targets[@]}"; do
  top=textkit-$version-$t
  listing=$(tar -tvzf "$out/$top.tar.gz" --numeric-owner)
  # One top folder, every entry owned by 0:0, the programs 755, the other
  # files 644, the folders 755.
  awk -v top="$top" '
    function wrong(what) { print what ": " $6; bad = 1 }
    $6 != top "/" && index($6, top "/") != 1 { wrong("outside " top "/") }
    $2 != "0/0" { wrong("owner " $2) }
    $1 ~ /^d/ && $1 != "drwxr-xr-x" { wrong("mode " $1) }
    $1 ~ /^-/ && $6 ~ /\/(ruvane|pelkin)$/ && $1 != "-rwxr-xr-x" { wrong("mode " $1) }
    $1 ~ /^-/ && $6 !~ /\/(ruvane|pelkin)$/ && $1 != "-rw-r--r--" { wrong("mode " $1) }
    $1 !~ /^[-d]/ { wrong("neither file nor folder") }
    END { exit bad }' <<< "$listing" || fail "$top.tar.gz: entries as listed above"
  want=("${common[@]}")
  [[ $t == *macos ]] && want+=("${library[@]}")
  got=$(awk '$1 ~ /^-/ { print $6 }' <<< "$listing" | sed "s|^$top/||" | LC_ALL=C sort)
  expected=$(printf '%s\n' "${want[@]}" | LC_ALL=C sort)
  # The CMake package may add a file per build type; nothing else may come.
  extra=$(LC_ALL=C comm -13 <(echo "$expected") <(echo "$got") |
            grep -v '^lib/cmake/Lexorin/LexorinTargets-[a-z]*\.cmake$' || true)
  missing=$(LC_ALL=C comm -23 <(echo "$expected") <(echo "$got"))
  [ -z "$missing" ] || fail "$top.tar.gz lacks: $missing"
  [ -z "$extra" ] || fail "$top.tar.gz holds what it should not: $extra"
  mkdir -p "$work/unpacked/$t"
  tar -xzf "$out/$top.tar.gz" -C "$work/unpacked/$t"
  for p in ruvane pelkin; do binary "$work/unpacked/$t/$top/$p" "$t"; done
  echo "$top.tar.gz: ${#want[@]} files as they should be"
  ok
done

step "the x86-64 Linux archive, unpacked alone on PATH"
root=$work/unpacked/x86_64-linux-musl/textkit-$version-x86_64-linux-musl
# Only the unpacked programs and the system's own tools: no build folder,
# no installed copy of the project.
clean_path=$root:/usr/bin:/bin
for p in ruvane pelkin; do
  [ "$(PATH=$clean_path command -v $p)" = "$root/$p" ] ||
    fail "$p on the clean PATH is $(PATH=$clean_path command -v $p)"
done

# Runs every case of both programs with the programs in folder $2 of target
# $1; $3, when given, is the emulator that runs them.
cases() {
  local t=$1 dir=$2 program failed=0 count=0 c tool
  for tool in ruvane pelkin; do
    program=$dir/$tool
    if [ -n "${3-}" ]; then
      program=$work/run-$t-$tool
      printf '#!/bin/sh\nexec %s %q "$@"\n' "$3" "$dir/$tool" > "$program"
      chmod +x "$program"
    fi
    for c in "$src/tests/$tool/cases"/*/; do
      count=$((count + 1))
      if ! PATH=$clean_path timeout -k 10 300 bash "$src/tests/cli/run_case.sh" "$program" "$c"
      then
        failed=$((failed + 1))
      fi
    done
  done
  [ "$count" -gt 0 ] || fail "no command-line cases found"
  [ "$failed" -eq 0 ] || fail "$t: $failed of $count command-line cases failed"
  echo "$t: $count command-line cases passed"
  checks=$((checks + count))
}
cases x86_64-linux-musl "$root"

# man on the unpacked pages: no warning, no line wider than 80 columns, and
# mandoc finds nothing; a missing man or mandoc is a failure here.
PATH=$clean_path timeout -k 10 300 bash "$src/tests/install/manpages_test.sh" "$root/docs" ||
  fail "the manual pages of the archive (status $?)"
for p in ruvane pelkin; do
  PATH=$clean_path MANWIDTH=80 MANPAGER=cat timeout -k 10 60 man -l "$root/docs/$p.1" |
    grep -q "^NAME" || fail "man -l $p.1 shows no NAME section"
done
ok

# bash: the completions put where INSTALL.txt says, then loaded by
# bash-completion itself in a fresh bash with nothing of this machine's
# set-up, and asked to complete an option of each program.
home=$work/home
comp_dir=$home/.local/share/bash-completion/completions
mkdir -p "$comp_dir"
grep -q 'completions/ruvane.bash  *~/.local/share/bash-completion/completions/ruvane$' \
  "$root/INSTALL.txt" || fail "INSTALL.txt does not say where the bash completion goes"
cp "$root/completions/ruvane.bash" "$comp_dir/ruvane"
cp "$root/completions/pelkin.bash" "$comp_dir/pelkin"
complete_in_bash() {
  env -i HOME="$home" PATH="$clean_path" timeout -k 5 60 bash --norc --noprofile -c '
    source "$1"
    _completion_loader "$2"
    complete -p "$2"
    COMP_LINE="$2 $3" COMP_POINT=${#COMP_LINE} COMP_WORDS=("$2" "$3") COMP_CWORD=1
    "_$2" "$2" "$3" "$2"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$bash_completion" "$@" < /dev/null 2>&1
}
got=$(complete_in_bash ruvane --ta)
[ "$got" = $'complete -F _ruvane ruvane\n--tabs' ] || fail "bash completed ruvane --ta: $got"
got=$(complete_in_bash pelkin --wi)
[ "$got" = $'complete -F _pelkin pelkin\n--width=' ] || fail "bash completed pelkin --wi: $got"
echo "bash-completion loads both completions from where INSTALL.txt puts them"
ok

step "the 64-bit ARM Linux archive, under qemu-aarch64"
cases aarch64-linux-musl \
  "$work/unpacked/aarch64-linux-musl/textkit-$version-aarch64-linux-musl" qemu-aarch64

for t in aarch64-macos x86_64-macos; do
  step "an outside program against the unpacked $t archive"
  mac=$work/unpacked/$t/textkit-$version-$t
  consumer=$work/consumer-$t
  cpu=${t%%-*}
  [ "$cpu" = aarch64 ] && cpu=arm64
  timeout -k 10 900 cmake -S tests/lexorin/consumer -B "$consumer" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/macos-$cpu.cmake" -DCMAKE_PREFIX_PATH="$mac" > /dev/null
  found=$(sed -n 's/^Lexorin_DIR:PATH=//p' "$consumer/CMakeCache.txt")
  [ "$found" = "$mac/lib/cmake/Lexorin" ] || fail "find_package(Lexorin) found $found"
  timeout -k 10 900 cmake --build "$consumer"
  binary "$consumer/app" "$t"
  echo "find_package(Lexorin): Mach-O for $t, from $found"
  ok
  flags=$(PKG_CONFIG_LIBDIR=$mac/lib/pkgconfig pkg-config --cflags --libs lexorin)
  [[ $flags == *"-I$mac/lib/pkgconfig/../../include"* ]] ||
    fail "lexorin.pc does not name the unpacked folder: $flags"
  # Linked as the archive's programs are (cmake/zig-tools.cmake), so that Zig
  # takes the C++ library it has built for them rather than build another.
  # shellcheck disable=SC2086
  timeout -k 10 900 zig c++ -target "$t" -O2 -s -fno-lto -std=c++11 -Wall -Wextra -Wpedantic \
    -Werror tests/lexorin/consumer/app.cpp $flags -o "$work/app-pkgconfig-$t"
  binary "$work/app-pkgconfig-$t" "$t"
  echo "pkg-config lexorin: Mach-O for $t ($flags)"
  ok
done

echo
echo "dist: $checks passed, 0 failed"
