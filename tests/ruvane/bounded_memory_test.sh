#!/usr/bin/env bash
# Memory stays bounded through a pipe, where nothing can be read twice: a
# line of 64 MB with TABs, reported per line, and 40 MB of long-line reports
# held until the TAB summary is out.  The run is limited to 10 MiB of address
# space; its output must equal that of the same bytes as a regular file.
# Sanitizer builds reserve far more address space than that: skipped.
#
# usage: bounded_memory_test.sh PROGRAM [sanitized]
set -u
prog=$1
if [ "${2:-}" = sanitized ]; then
  echo "skipped: the address-space limit does not work under the sanitizers"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvane-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

head -c 64000000 /dev/zero | tr '\0' 'a' | sed 's/a\{999\}/&\t/g' > huge-line
echo >> huge-line
awk 'BEGIN { for (i = 0; i < 400000; i++)
             printf "%s%0" 90 + i % 30 "d\n", (i % 7 ? "" : "\t"), i }' > many-long-lines

for input in huge-line many-long-lines; do
  want=$(timeout 60 "$prog" -a -v "$input" | cksum; echo "status ${PIPESTATUS[0]}")
  got=$(ulimit -v 10240 && cat "$input" | timeout 60 "$prog" -a -v /dev/stdin | cksum
        echo "status ${PIPESTATUS[1]}")
  if [ "$got" != "$want" ]; then
    echo "$input through a pipe under 10 MiB: output" $got, want $want
    fail=1
  fi
done
exit $fail
