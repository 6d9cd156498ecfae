#!/usr/bin/env bash
# pelkin without the memory for an input's buffers: the input is named in a
# message and counts as failed.  The address-space limit is found by trying:
# the smallest one (in steps far smaller than the buffers of the widest rows)
# under which the program still starts and prints its usage text.  Programs
# that need a vast address space to start (sanitizer builds) are skipped.
#
# usage: no_memory.sh PELKIN
set -u
prog=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'some bytes\n' > "$work/in.txt"

limit=
for ((kb = 1024; kb <= 65536; kb += 128)); do
  if (ulimit -v "$kb" && "$prog" -h > /dev/null 2>&1); then
    limit=$kb
    break
  fi
done
if [ -z "$limit" ]; then
  echo "pelkin does not start under 64 MiB of address space; skipped"
  exit 77
fi

out=$( (ulimit -v "$limit" && "$prog" -w 65536 "$work/in.txt"); echo "status $?")
want=$(printf 'Failed to malloc buffers for %s.\n\nstatus 1' "$work/in.txt")
if [ "$out" != "$want" ]; then
  echo "under ulimit -v $limit: expected"
  printf '%s\n' "$want"
  echo "got"
  printf '%s\n' "$out" | head -c 600
  exit 1
fi
echo "ok under ulimit -v $limit"
