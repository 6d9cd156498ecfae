#!/usr/bin/env bash
# A large regular file is read through a buffer of its own, in one huge page
# where the system gives one; a pipe, and a small file, keep the ordinary
# buffer.  The run over a small file, a large one and the small one again
# must print what the three runs of the same bytes through pipes print, and
# end with the same status.
#
# usage: large_file_test.sh PROGRAM
set -u
export LC_ALL=C
prog=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvane-large.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# About 10 MB: lines of 1 to 200 bytes, a TAB in every seventh, and every
# 33,000 lines one of 300,000 bytes, longer than a read, with a TAB in it.
awk 'BEGIN {
  long = "x"
  while (length(long) < 300000) long = long long
  long = substr(long, 1, 150000) "\t" substr(long, 1, 149999)
  for (i = 0; i < 100000; i++) {
    line = sprintf("%0" (i * 37) % 200 + 1 "d", i)
    if (i % 7 == 0) line = "\t" line
    print line
    if (i % 33000 == 0) print long
  }
}' > big
printf 'a\tb\n%0100d\n' 0 > small
size=$(wc -c < big)
if [ "$size" -lt $((8 * 1024 * 1024)) ]; then
  echo "the large file has only $size bytes"
  exit 1
fi

timeout 120 "$prog" -a -v small big small > got
got_status=$?
want_status=0
: > want
for f in small big small; do
  timeout 120 "$prog" -a -v /dev/stdin < <(cat "$f") >> want
  want_status=$((want_status | $?))
done
if [ "$got_status" != 3 ] || [ "$want_status" != 3 ] || ! cmp -s want got; then
  echo "files: status $got_status, through pipes: $want_status (want 3 for both)"
  cmp want got | head -n 1
  exit 1
fi
