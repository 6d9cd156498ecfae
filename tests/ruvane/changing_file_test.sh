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
#    200 bytes there and no TAB, and is shorter than what was read.  The
#    file fits in the read buffer, so it is all read before the rewrite.
{
  printf 'x\ty\n'
  for i in $(seq 1 9000); do printf '\tline %05d with a TAB\n' "$i"; done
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

# 2 to 5. Changed while the text of a line longer than the read buffer is
#    read again for its report: shrunk, or rewritten in place with the same
#    size, and either for the TAB report written as the line is read or for
#    the long-line report held until the TAB summary is out.  The report is
#    closed (text so far, bar, colour reset, line end) and the message stands
#    on a line of its own, status 4; none of the new bytes is printed, and
#    nothing follows.
huge_line() { printf '%s' "$1"; head -c 3000000 /dev/zero | tr '\0' q; }
shrink() { : > file; }
# The same size, but line feeds and TABs where the line had its letters.
rewrite() {
  { printf '\t'; head -c 3000000 /dev/zero | tr '\0' '\n'; printf 'end\t\n'; } |
    dd of=file conv=notrunc 2> /dev/null
}
reset=$'\e[0m\n'
# check_cut NAME CHANGE FIRST-BYTE HEAD OPTIONS...: HEAD is what comes
# before the huge line's text, FIRST-BYTE what the text starts with.
check_cut() {
  local name=$1 change=$2 first=$3 head=$4
  shift 4
  { huge_line "$first"; printf '\nend\n\tx\n'; } > file
  local tail=$'|\e[0m\nCan\'t open file for read.\n'
  timeout 60 "$prog" "$@" file | {
    dd bs=$((${#head} + 200000)) count=1 iflag=fullblock 2> /dev/null
    "$change"
    cat
  } > got
  local got_status=${PIPESTATUS[0]}
  local size text
  size=$(stat -c %s got)
  text=$((size - ${#head} - ${#tail}))
  {
    printf '%s' "$head"
    huge_line "$first" | head -c "$text"
    printf '%s' "$tail"
  } > want
  if [ "$got_status" != 4 ] || [ "$text" -lt 200000 ] || ! cmp -s want got; then
    echo "$name: status $got_status (want 4), $text bytes of text; the output ends:"
    tail -c 120 got | od -c | tail -n 8
    fail=1
  fi
}
tab_head=$'\e[0;32;40m#  1: (tabs: 1) |'
held_head=$'\e[0;32;40m#  3: (tabs: 1) |\tx|'$reset
held_head+=$'\e[1;37;41m*****  TABS IN USE  *****: Number of tabs in the file is 1.'$reset
held_head+=$'\e[0;35;40m#  1: (3000001) |'
check_cut "shrunk, TAB report" shrink $'\t' "$tab_head" -t -v -c
check_cut "rewritten, TAB report" rewrite $'\t' "$tab_head" -t -v -c
check_cut "shrunk, held long-line report" shrink q "$held_head" -a -v -c
check_cut "rewritten, held long-line report" rewrite q "$held_head" -a -v -c
exit $fail
