#!/usr/bin/env bash
# Checks the Debian packages that dpkg-buildpackage made and the tarball
# that cpack made.
#
# usage: debs_test.sh PACKAGE-DIR WORK-DIR SOURCE-DIR [CXX]
#
# Unpacks textkit, liblexorin1 and liblexorin-dev with dpkg-deb -x into a
# scratch root (as dpkg would lay them out, without installing anything on
# this machine), checks what each one holds, runs both programs from the
# root, starts bash, zsh and fish on it to see that they load the
# completions, and builds and runs an outside program against the unpacked
# development package: through find_package(Lexorin) and through pkg-config,
# each linked to the shared and to the static library. Exits 77 (skipped)
# where dpkg-deb or pkg-config is missing.
set -euo pipefail

pkgdir=$1 work=$2 src=$3 cxx=${4:-c++}
here=$(cd "$(dirname "$0")" && pwd)

# The outside builds are plain builds: nothing of the caller's environment
# (flags, prefixes, pkg-config paths) may reach them.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_BUILD_TYPE CMAKE_GENERATOR \
      CMAKE_TOOLCHAIN_FILE CMAKE_PREFIX_PATH CMAKE_INSTALL_PREFIX DESTDIR \
      PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR MAKEFLAGS \
      LD_LIBRARY_PATH

for tool in dpkg-deb pkg-config; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "$tool is not installed: cannot test the packages"
    exit 77
  fi
done

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo; echo "== $*"; }

# The one .deb of each package, of this version.
find_deb() {
  local found
  found=$(find "$pkgdir" -maxdepth 1 -name "$1_*.deb" | sort)
  [ -n "$found" ] ||
    fail "no $1_*.deb in $pkgdir: make the packages first (cmake --workflow --preset package)"
  [ "$(echo "$found" | wc -l)" -eq 1 ] || fail "more than one $1_*.deb in $pkgdir: $found"
  echo "$found"
}
programs=$(find_deb textkit)
runtime=$(find_deb liblexorin1)
dev=$(find_deb liblexorin-dev)
tarball=$(find "$pkgdir" -maxdepth 1 -name 'textkit-*.tar.gz' | sort)
[ -n "$tarball" ] && [ "$(echo "$tarball" | wc -l)" -eq 1 ] ||
  fail "expected one textkit-*.tar.gz in $pkgdir, found: ${tarball:-none}"

rm -rf "$work"
mkdir -p "$work"
root=$work/root

step "package fields"
field() { dpkg-deb -f "$1" "$2"; }
for deb in "$programs" "$runtime" "$dev"; do
  echo "$(field "$deb" Package) $(field "$deb" Version) $(field "$deb" Architecture)" \
       "[$(field "$deb" Section)] multi-arch: $(field "$deb" Multi-Arch)" \
       "depends: $(field "$deb" Depends)"
done
# Versions carry a Debian revision; the libraries can be installed for
# several architectures at once, the programs satisfy any of them.
[[ "$(field "$runtime" Version)" == *-[0-9]* ]] || fail "the version has no Debian revision"
for deb in "$runtime" "$dev"; do
  [ "$(field "$deb" Multi-Arch)" = same ] || fail "$(basename "$deb") is not Multi-Arch: same"
done
[ "$(field "$programs" Multi-Arch)" = foreign ] || fail "textkit is not Multi-Arch: foreign"
[ "$(field "$runtime" Section)" = libs ] || fail "liblexorin1 is not in section libs"
[ "$(field "$dev" Section)" = libdevel ] || fail "liblexorin-dev is not in section libdevel"
version=$(field "$runtime" Version)
[[ "$(field "$dev" Depends)" == *"liblexorin1 (= $version)"* ]] ||
  fail "liblexorin-dev does not depend on liblexorin1 (= $version)"
for deb in "$programs" "$runtime"; do
  [[ "$(field "$deb" Depends)" == *libc6* ]] || fail "$(basename "$deb") lacks its libc6 dependency"
done
! [[ "$(field "$programs" Depends)" == *liblexorin* ]] || fail "the programs do not use Lexorin"
dpkg-deb --ctrl-tarfile "$runtime" | tar -xOf - ./shlibs > "$work/shlibs" ||
  fail "liblexorin1 has no shlibs file"
upstream=${version%-*}
grep -qx "liblexorin 1 liblexorin1 (>= $upstream)" "$work/shlibs" ||
  fail "unexpected shlibs: $(cat "$work/shlibs")"
# The symbols file: every exported symbol, each of the version node
# LEXORIN_1.0, for the packages built against it to ask for.
dpkg-deb --ctrl-tarfile "$runtime" | tar -xOf - ./symbols > "$work/symbols" ||
  fail "liblexorin1 has no symbols file"
head -n 1 "$work/symbols" | grep -qx 'liblexorin.so.1 liblexorin1 #MINVER#' ||
  fail "the symbols file is not for liblexorin.so.1: $(head -n 1 "$work/symbols")"
grep -qx ' LEXORIN_1.0@LEXORIN_1.0 1.0.0' "$work/symbols" ||
  fail "the symbols file lacks the version node: $(cat "$work/symbols")"
stray=$(grep '^ ' "$work/symbols" | grep -v '@LEXORIN_1\.0 1\.0\.0$' || true)
[ -z "$stray" ] || fail "symbols outside LEXORIN_1.0: $stray"
dpkg-deb --ctrl-tarfile "$runtime" | tar -xOf - ./triggers | grep -qx 'activate-noawait ldconfig' ||
  fail "liblexorin1 does not activate the ldconfig trigger"
# The trigger runs ldconfig; no maintainer script of ours does it again.
for deb in "$programs" "$runtime" "$dev"; do
  scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -tf - | grep -E '(pre|post)(inst|rm)$' || true)
  [ -z "$scripts" ] || fail "$(basename "$deb") has maintainer scripts: $scripts"
done

step "unpack into $root"
for deb in "$programs" "$runtime" "$dev"; do
  dpkg-deb -x "$deb" "$root"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||; /\/$/d; /^$/d' | sort \
    > "$work/$(field "$deb" Package).files"
done
(cd "$root" && find . -type f -o -type l | sort)

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null ||
            gcc -print-multiarch 2>/dev/null || true)
libdir=usr/lib${multiarch:+/$multiarch}
[ -d "$root/$libdir" ] || fail "no $libdir in the packages"

# Asserts that package P holds exactly the paths given (as its list of
# files and links, directories aside) plus its documents.
holds() {
  local p=$1
  shift
  local want
  want=$(printf '%s\n' "$@" "usr/share/doc/$p/copyright" "usr/share/doc/$p/changelog.Debian.gz" |
         sort)
  local missing
  missing=$(comm -23 <(echo "$want") "$work/$p.files")
  [ -z "$missing" ] || fail "$p lacks: $missing"
}
holds textkit usr/bin/ruvane usr/bin/pelkin \
  usr/share/man/man1/ruvane.1.gz usr/share/man/man1/pelkin.1.gz
holds liblexorin1 "$libdir/liblexorin.so.1" "$libdir/liblexorin.so.1.0.0"
dev_files=(usr/include/Lexorin.h "$libdir/liblexorin.a" "$libdir/liblexorin.so"
  "$libdir/pkgconfig/lexorin.pc" "$libdir/cmake/Lexorin/LexorinConfig.cmake"
  "$libdir/cmake/Lexorin/LexorinConfigVersion.cmake" "$libdir/cmake/Lexorin/LexorinTargets.cmake")
# The manual page of the library goes with the development files.
if [ -f "$src/docs/lexorin.3" ]; then dev_files+=(usr/share/man/man3/lexorin.3.gz); fi
holds liblexorin-dev "${dev_files[@]}"
# The completions go with the programs, where each shell looks for them.
for p in ruvane pelkin; do
  for f in "usr/share/bash-completion/completions/$p" "usr/share/zsh/vendor-completions/_$p" \
           "usr/share/fish/vendor_completions.d/$p.fish"; do
    if [ -d "$src/$p/completions" ]; then
      grep -qx "$f" "$work/textkit.files" || fail "textkit lacks $f"
    fi
  done
done
# Nothing twice: dpkg refuses a file that another package already owns.
dups=$(cat "$work"/*.files | sort | uniq -d | grep -v '^usr/share/doc/$' || true)
[ -z "$dups" ] || fail "files in more than one package: $dups"
[ "$(readlink "$root/$libdir/liblexorin.so")" = liblexorin.so.1 ] ||
  fail "liblexorin.so does not point to liblexorin.so.1"
readelf -d "$root/$libdir/liblexorin.so.1.0.0" | grep -q 'SONAME.*\[liblexorin\.so\.1\]' ||
  fail "the SONAME is not liblexorin.so.1"

step "copyright files"
for p in textkit liblexorin1 liblexorin-dev; do
  c=$root/usr/share/doc/$p/copyright
  format='Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
  head -n 1 "$c" | grep -qxF "$format" ||
    fail "$p: the copyright file is not in the machine-readable format"
  grep -qx 'License: Expat' "$c" || fail "$p: no Expat (MIT) licence paragraph"
  grep -q '^Copyright: .*the textkit authors$' "$c" || fail "$p: no copyright line"
  # The licence text is LICENSE's, word for word.
  diff <(sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE" | tr -s ' \n' '  ') \
       <(sed -n '/^ Permission is hereby granted/,$p' "$c" | sed 's/^ \.$//; s/^ //' |
         tr -s ' \n' '  ') >/dev/null ||
    fail "$p: the licence text differs from LICENSE"
  gzip -t "$root/usr/share/doc/$p/changelog.Debian.gz" || fail "$p: changelog.Debian.gz is broken"
done

step "run the programs from the unpacked root"
printf 'int\tx;\n' > "$work/t.c"
status=0
out=$("$root/usr/bin/ruvane" -t "$work/t.c") || status=$?
[ "$status" -eq 1 ] && [ "$out" = "*****  TABS IN USE  *****: Number of tabs in the file is 1." ] ||
  fail "unpacked ruvane: status $status, output: $out"
out=$(printf 'AB' | "$root/usr/bin/pelkin" | sed -n 5p)
[ "${out:0:12}" = "000000 41 42" ] || fail "unpacked pelkin printed: $out"
for p in ruvane pelkin; do
  ! readelf -d "$root/usr/bin/$p" | grep -q 'NEEDED.*liblexorin' || fail "$p links Lexorin"
  gzip -dc "$root/usr/share/man/man1/$p.1.gz" | grep -q '^\.TH' ||
    fail "$p.1.gz is not a manual page"
done
echo "ruvane and pelkin ran"

step "the shells load the completions from the unpacked root"
# A shell that is missing is skipped there; none at all (77) skips only this
# step, not the rest of the package test.
bash "$src/tests/completions/installed_test.sh" --root "$root" || [ $? -eq 77 ]

# Says whether program $1 loads liblexorin.so.1 (shared) or not (static).
check_link() {
  local app=$1 kind=$2
  if readelf -d "$app" | grep -q 'NEEDED.*\[liblexorin\.so\.1\]'; then
    [ "$kind" = shared ] || fail "$app loads liblexorin.so.1 but should hold the static library"
  else
    [ "$kind" = static ] || fail "$app does not load liblexorin.so.1"
  fi
}
# Runs program $1: a static one without help, a shared one with the loader
# pointed at the unpacked library (it is not installed on this machine).
run_app() {
  local app=$1 kind=$2
  if [ "$kind" = shared ]; then
    LD_LIBRARY_PATH="$root/$libdir" "$app" "$app.dict"
  else
    "$app" "$app.dict"
  fi
}

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
for kind in shared static; do
  step "outside program through find_package(Lexorin), $kind"
  b=$work/cmake-$kind
  cmake -S "$here/consumer" -B "$b" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$root/usr" -DLEXORIN_LINK=$kind \
    -DAPP_SOURCE="$src/tests/lexorin/consumer/app.cpp"
  found=$(sed -n 's/^Lexorin_DIR:PATH=//p' "$b/CMakeCache.txt")
  [ "$found" = "$root/$libdir/cmake/Lexorin" ] ||
    fail "find_package found Lexorin in $found, not in the unpacked package"
  cmake --build "$b"
  check_link "$b/app" $kind
  run_app "$b/app" $kind
done

step "lexorin.pc"
export PKG_CONFIG_LIBDIR="$root/$libdir/pkgconfig"
cat "$PKG_CONFIG_LIBDIR/lexorin.pc"
pkg-config --exists --print-errors lexorin
[ "$(pkg-config --modversion lexorin)" = "$upstream" ] ||
  fail "pkg-config reports the wrong version"
# Installed on the system, the header and the library are in the compiler's
# own folders: pkg-config, seeing the plain paths, leaves them out.
grep -qx 'prefix=/usr' "$PKG_CONFIG_LIBDIR/lexorin.pc" || fail "lexorin.pc has no prefix=/usr"
[ -z "$(pkg-config --cflags lexorin)" ] ||
  fail "pkg-config --cflags printed: $(pkg-config --cflags lexorin)"
[ "$(pkg-config --libs lexorin)" = "-llexorin " ] ||
  [ "$(pkg-config --libs lexorin)" = "-llexorin" ] ||
  fail "pkg-config --libs printed: $(pkg-config --libs lexorin)"
# Here they are unpacked under $root instead: a sysroot, with the system
# folders kept, points the compiler there.
export PKG_CONFIG_SYSROOT_DIR=$root
pc() { pkg-config --keep-system-cflags --keep-system-libs "$@" lexorin; }
[[ "$(pc --cflags)" == "-I$root/usr/include"* ]] ||
  fail "with the sysroot, --cflags printed: $(pc --cflags)"
for kind in shared static; do
  step "outside program through pkg-config, $kind"
  app=$work/pkgconfig-$kind
  if [ $kind = shared ]; then
    libs=$(pc --libs)
  else
    # Both kinds sit in one folder and the linker prefers the shared one;
    # a static link asks for the archive by -Bstatic, as with any library.
    libs="$(pc --libs-only-L) -Wl,-Bstatic $(pc --libs-only-l) -Wl,-Bdynamic"
  fi
  echo "cflags: $(pc --cflags) libs: $libs"
  # shellcheck disable=SC2046,SC2086
  "$cxx" -std=c++11 -Wall -Wextra -Wpedantic -Werror "$src/tests/lexorin/consumer/app.cpp" \
    $(pc --cflags) $libs -o "$app"
  check_link "$app" $kind
  run_app "$app" $kind
done

step "the tarball holds the same tree as the packages"
mkdir "$work/tar"
tar -xzf "$tarball" -C "$work/tar"
top=$(find "$work/tar" -mindepth 1 -maxdepth 1)
[ "$(echo "$top" | wc -l)" -eq 1 ] || fail "the tarball has more than one top-level folder"
# Less the packages' notes to lintian, which mean nothing outside a package.
# CMake names one file of its package after the build type, which is None
# in the package build (dpkg-buildflags alone sets the flags) and Release
# for the tarball.
same_config='s|/LexorinTargets-[a-z]*\.cmake$|/LexorinTargets-<config>.cmake|'
diff <(cat "$work"/*.files | grep -v '^usr/share/lintian/' | sed "$same_config" | sort -u) \
     <(cd "$top" && find . \( -type f -o -type l \) | sed 's|^\./||' | sed "$same_config" | sort) ||
  fail "the tarball and the packages differ"
# Text written at install time names the prefix, not where it was staged.
cmp "$top/$libdir/pkgconfig/lexorin.pc" "$root/$libdir/pkgconfig/lexorin.pc" ||
  fail "lexorin.pc differs between the tarball and liblexorin-dev"

echo
echo "packages: passed"
