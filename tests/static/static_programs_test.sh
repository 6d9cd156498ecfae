#!/usr/bin/env bash
# The programs of a static build carry everything they use: file(1) calls
# each of them statically linked, and neither its program headers nor its
# dynamic section ask the machine that runs it for anything (no program
# interpreter, no NEEDED library), so it runs on any Linux distribution of
# its processor, whatever C library that has, or none.
#
# usage: static_programs_test.sh PROGRAM...
set -u
for tool in file readelf; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is needed to inspect the programs (Debian packages file, binutils)"
    exit 1
  fi
done

fail=0
for prog in "$@"; do
  name=$(basename "$prog")
  kind=$(file -b "$prog") || { echo "$name: file(1) failed"; fail=1; continue; }
  echo "$name: $kind"
  case $kind in
  ELF*', statically linked'*) ;;
  *) echo "$name: not a statically linked ELF program"; fail=1 ;;
  esac
  headers=$(readelf -lW "$prog") || { echo "$name: readelf -l failed"; fail=1; continue; }
  if grep -q 'INTERP' <<< "$headers"; then
    echo "$name: asks for a program interpreter:"
    grep -A1 'INTERP' <<< "$headers"
    fail=1
  fi
  dynamic=$(readelf -dW "$prog") || { echo "$name: readelf -d failed"; fail=1; continue; }
  if grep -q '(NEEDED)' <<< "$dynamic"; then
    echo "$name: needs shared libraries:"
    grep '(NEEDED)' <<< "$dynamic"
    fail=1
  fi
done
[ $# -gt 0 ] || { echo "no program given"; fail=1; }
exit $fail
