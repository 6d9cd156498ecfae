#!/usr/bin/env bash
# The release packages are reproducible: the same commit, built again from a
# fresh clone in another folder, with another umask and time zone, gives the
# same bytes. The tests ran in the first build; the second skips them
# (nocheck).
#
# usage: reproducible_test.sh SOURCE-DIR PACKAGE-DIR
#
# Exits 77 (skipped) where the source tree is not a clean git checkout: a
# clone holds only what is committed, so a tree with changes would differ for
# that reason alone.
set -euo pipefail
src=$1 pkgdir=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v git > /dev/null || fail "git is needed to clone the tree again"
if ! git -C "$src" rev-parse --git-dir > /dev/null 2>&1 ||
   [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
  echo "the source tree is not a clean checkout: nothing to compare with"
  exit 77
fi

mapfile -t made < <(cd "$pkgdir" &&
                      find . -maxdepth 1 \( -name '*.deb' -o -name 'textkit-*.tar.gz' \) | sort)
[ ${#made[@]} -eq 4 ] || fail "expected 3 .deb files and 1 tarball in $pkgdir, found ${#made[@]}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/textkit-repro.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
again=$scratch/another/folder/textkit
git clone --quiet --no-hardlinks "$src" "$again"
(cd "$again" && umask 0002 &&
   TZ=Pacific/Kiritimati DEB_BUILD_OPTIONS=nocheck \
     cmake --workflow --preset package > "$scratch/build.log" 2>&1) ||
  { tail -n 60 "$scratch/build.log"; fail "the second package build failed"; }
for f in "${made[@]}"; do
  cmp "$pkgdir/$f" "$again/build/package/$f" || fail "$f differs between two builds of one commit"
done
echo "two builds gave byte-identical packages and tarball: ${made[*]}"
