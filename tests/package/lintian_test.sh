#!/usr/bin/env bash
# lintian over the .deb files, every tag shown, pedantic and experimental ones
# included: any tag fails. The few false alarms carry an override with its
# reason (debian/*.lintian-overrides).
#
# usage: lintian_test.sh PACKAGE-DIR
set -euo pipefail
pkgdir=$1

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian > /dev/null || fail "lintian is not installed (Debian: apt-get install lintian)"
mapfile -t debs < <(find "$pkgdir" -maxdepth 1 -name '*.deb' | sort)
[ ${#debs[@]} -eq 3 ] || fail "expected 3 .deb files in $pkgdir, found ${#debs[@]}"
tags=$(lintian --pedantic -I -E --fail-on error,warning,info,pedantic,experimental "${debs[@]}") ||
  { echo "$tags"; fail "lintian failed"; }
[ -z "$tags" ] || { echo "$tags"; fail "lintian reported tags"; }
echo "lintian: no tags on ${#debs[@]} packages"
