#!/usr/bin/env bash
# A file that changes while ruvane checks it.  The output blocks on a full
# pipe, which holds ruvane in the middle of its run while the file is changed
# under it; what it then prints must still describe one reading of the file.
#
# usage: changing_file_test.sh PROGRAM
set -u
export LC_ALL=C
prog=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvane-changing.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

# 1. Rewritten in place (as an editor or `cat > file` would) after the first
#    read: the TAB reports fill the pipe, so the rewrite happens while ruvane
#    is still writing them.  Line 1 was "x<TAB>y"; the new file has a line of
#    200 bytes there and no TAB, and is shorter than what was read.
{
  printf 'x\ty\n'
  for i in $(seq 1 20000); do printf '\tline %05d with a TAB\n' "$i"; done
} > orig
cp orig file
"$prog" -v -a orig > want
want_status=$?
timeout 60 "$prog" -v -a file | {
  dd bs=1 count=1 2> /dev/null
  printf '%0200d\n' 0 > file
  cat
} > got
got_status=${PIPESTATUS[0]}
if [ "$got_status" != "$want_status" ] || ! cmp -s want got; then
  echo "rewritten file: status $got_status (want $want_status), output:"
  grep -av '^#.*line' got | head -c 600
  fail=1
fi

# 2. Shrunk while the text of a line longer than the read buffer is read
#    again for its report: the report is closed (text so far, bar, colour
#    reset, line end) and the message stands on a line of its own.
{
  printf '\t'
  head -c 3000000 /dev/zero | tr '\0' q
  printf '\nend\n'
} > file
head=$'\e[0;32;40m#  1: (tabs: 1) |'
tail=$'|\e[0m\nCan\'t open file for read.\n'
timeout 60 "$prog" -t -v -c file | {
  dd bs=$((${#head} + 200000)) count=1 iflag=fullblock 2> /dev/null
  : > file
  cat
} > got
got_status=${PIPESTATUS[0]}
size=$(stat -c %s got)
text=$((size - ${#head} - ${#tail}))
{
  printf '%s' "$head"
  { printf '\t'; head -c 3000000 /dev/zero | tr '\0' q; } | head -c "$text"
  printf '%s' "$tail"
} > want
if [ "$got_status" != 4 ] || [ "$text" -lt 200000 ] || ! cmp -s want got; then
  echo "shrunk file: status $got_status (want 4), $text bytes of text; the output ends:"
  tail -c 120 got | od -c | tail -n 8
  fail=1
fi
exit $fail
