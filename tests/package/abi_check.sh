#!/usr/bin/env bash
# Compares the ABI of the shared Lexorin with the baseline in the repository.
#
# usage: abi_check.sh BASELINE LIBRARY
#
# Fails when abidiff finds anything but additions (something removed, or
# changed, that programs built against the baseline use) or cannot compare;
# pure additions pass with a note to refresh the baseline. Also checks that
# every exported symbol carries a version of the library's own (LEXORIN_1.0,
# ...). Exits 77 (skipped) without abidiff.
set -uo pipefail
baseline=$1 library=$2

if ! command -v abidiff >/dev/null 2>&1; then
  echo "abidiff (abigail-tools) is not installed: cannot check the ABI"
  exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
refresh="cmake --build <build dir> --target abi-baseline (see docs/packaging.md)"

[ -f "$baseline" ] || fail "no ABI baseline at $baseline: write one with $refresh"
[ -f "$library" ] || fail "no library at $library"

echo "== exported symbols and their versions"
# Defined dynamic symbols as name@@VERSION; the version definition itself
# shows up as a symbol named after the version.
syms=$(readelf --dyn-syms -W "$library" | awk 'NR > 3 && $7 != "UND" && $8 != "" {print $8}' | sort)
[ -n "$syms" ] || fail "no exported symbols"
echo "$syms" | c++filt | sed 's/^/  /'
own='^LEXORIN_[0-9]+\.[0-9]+$|@@?LEXORIN_[0-9]+\.[0-9]+$'
unversioned=$(echo "$syms" | grep -v -E "$own" || true)
[ -z "$unversioned" ] || fail "exported without a LEXORIN_ version: $unversioned"

echo
echo "== abidiff $baseline $library"
report=$(abidiff "$baseline" "$library")
status=$?
echo "$report"
if [ $status -eq 0 ]; then
  echo "ABI unchanged"
  exit 0
fi
# abidiff's status is a bit set: 1 error, 2 usage error, 4 a change,
# 8 an incompatible change (a symbol removed). Bit 4 alone also covers
# changes that break programs just as surely (a public class that grows,
# a parameter of another type), so only a report of pure additions passes.
if (( status & 3 )); then
  fail "abidiff could not compare (status $status)"
fi
if (( status & 8 )) ||
   echo "$report" | grep -q -E '(^|[^0-9])[1-9][0-9]* (Removed|Changed)' ||
   echo "$report" | grep -q -i -E 'SONAME|architecture'; then
  fail "incompatible ABI change: programs built against liblexorin.so.1 would break." \
       "Undo it, or (with a new SONAME) record the new ABI with $refresh"
fi
echo "compatible ABI change (additions only): record it on purpose with $refresh"
exit 0
