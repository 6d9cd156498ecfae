#!/usr/bin/env bash
# hardening-check on the binaries as the packages ship them.
#
# usage: hardening_test.sh PACKAGE-DIR OBJECT-DIR
#
# OBJECT-DIR is the build folder that dpkg-buildpackage compiled in (its
# obj-<triple> folder), where the object files and build.ninja are.
set -euo pipefail
pkgdir=$1 objdir=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in hardening-check dpkg-deb readelf g++; do
  command -v "$tool" > /dev/null || fail "$tool is not installed"
done
[ -f "$objdir/build.ninja" ] || fail "no package build in $objdir"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
mapfile -t debs < <(find "$pkgdir" -maxdepth 1 -name '*.deb' | sort)
[ ${#debs[@]} -eq 3 ] || fail "expected 3 .deb files in $pkgdir, found ${#debs[@]}"
for d in "${debs[@]}"; do dpkg-deb -x "$d" "$unpacked"; done
programs=("$unpacked"/usr/bin/ruvane "$unpacked"/usr/bin/pelkin)
library=("$unpacked"/usr/lib/*/liblexorin.so.1)

options=()
if [ "$(uname -m)" = x86_64 ]; then
  # A program is only marked for CET (IBT, SHSTK) when every object linked
  # into it is, the C library's start files included. Where even an empty
  # program built with -fcf-protection is not marked, the toolchain cannot
  # do it: there check our own objects for the marks instead.
  echo 'int main() { return 0; }' > "$unpacked/p.cpp"
  g++ -O2 -fcf-protection "$unpacked/p.cpp" -o "$unpacked/p"
  if ! hardening-check "$unpacked/p" | grep -q 'Control flow integrity: yes'; then
    echo "this toolchain's start files carry no CET marks: checking the object files instead"
    mapfile -t objects < <(find "$objdir/ruvane" "$objdir/pelkin" "$objdir/lexorin" \
                             -name '*.o' -path '*CMakeFiles*' | sort)
    [ ${#objects[@]} -gt 0 ] || fail "no object files in $objdir"
    for o in "${objects[@]}"; do
      readelf -n "$o" | grep -q 'x86 feature: IBT, SHSTK' ||
        fail "$o: not built with -fcf-protection"
    done
    echo "${#objects[@]} object files carry IBT and SHSTK"
    options=(--nocfprotection)
  fi
fi
hardening-check "${options[@]}" "${programs[@]}"

# Every memcpy and memset of the library writes where the compiler cannot
# know the destination's size, so it has no fortified call to show, and
# hardening-check takes that for a build without _FORTIFY_SOURCE (lintian's
# hardening-no-fortify-functions, overridden for the same reason). Check
# instead that every object of the library was compiled with it.
unfortified=$(awk '/^build lexorin\/CMakeFiles\/Lexorin\.dir\/.*\.o:/ { obj = $2; next }
                   obj != "" && /^ *FLAGS =/ {
                     if ($0 !~ /-D_FORTIFY_SOURCE=[1-9]/) print obj
                     obj = ""
                   }
                   /^build / { obj = "" }' "$objdir/build.ninja")
count=$(grep -c '^build lexorin/CMakeFiles/Lexorin\.dir/.*\.o:' "$objdir/build.ninja" || true)
[ "$count" -gt 0 ] || fail "no object of the library in $objdir/build.ninja"
[ -z "$unfortified" ] || fail "built without _FORTIFY_SOURCE: $unfortified"
echo "$count objects of the library were built with _FORTIFY_SOURCE"
hardening-check "${options[@]}" --nofortify "${library[@]}"
