#!/usr/bin/env bash
# Where the spool's temporary file goes: $TMPDIR when it is set to a folder
# in which a file can be made, else /tmp; and it has no name there.  The text
# of a line far longer than the read buffer, through a pipe with -v, goes to
# that file; while ruvane is held on a full output FIFO, the file it keeps
# open is looked up among its open files.
#
# usage: tmpdir_test.sh PROGRAM
set -u
export LC_ALL=C
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvane-tmpdir.XXXXXX")
pid=
trap '[ -n "$pid" ] && kill "$pid" 2> /dev/null; exec 3<&- 2> /dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
if [ ! -d /proc/self/fd ]; then
  echo "skipped: no /proc to see which files are open"
  exit 77
fi
fail=0
mkdir scratch
{ printf '\t'; head -c 3000000 /dev/zero | tr '\0' q; printf '\nend\n'; } > big
"$prog" -t -v big > want

# The folders that hold a deleted file which process $1 or one of its
# children keeps open, below /tmp or below this test's folder.
open_scratch() {
  local p dirs=()
  for p in "$1" $(pgrep -P "$1"); do dirs+=("/proc/$p/fd"); done
  find "${dirs[@]}" -lname '* (deleted)' -printf '%l\n' 2> /dev/null |
    sed -n "s,^\(/tmp\|$work/[^/]*\)/[^/]* (deleted)\$,\1,p" | sort -u
}

# check NAME WANT-FOLDER [TMPDIR-VALUE]: with TMPDIR unset when no value.
check() {
  local name=$1 want=$2 seen= i
  rm -f out.fifo
  mkfifo out.fifo
  if [ $# -ge 3 ]; then
    cat big | TMPDIR=$3 timeout 60 "$prog" -t -v /dev/stdin > out.fifo &
  else
    cat big | env -u TMPDIR timeout 60 "$prog" -t -v /dev/stdin > out.fifo &
  fi
  pid=$!
  exec 3< out.fifo
  # The report's head comes once the whole line is in the spool.
  head -c 20 <&3 > got
  for i in $(seq 200); do
    seen=$(open_scratch "$pid")
    [ -n "$seen" ] && break
    sleep 0.05
  done
  cat <&3 >> got
  exec 3<&-
  wait "$pid"
  pid=
  if [ "$seen" != "$want" ] || ! cmp -s want got || [ -n "$(ls -A scratch)" ]; then
    echo "$name: temporary file in '${seen}' (want '$want');" \
         "output $(cmp -s want got && echo right || echo wrong); scratch holds: $(ls -A scratch)"
    fail=1
  fi
}

check "TMPDIR set" "$work/scratch" "$work/scratch"
check "TMPDIR unset" /tmp
check "TMPDIR empty" /tmp ""
check "TMPDIR missing" /tmp "$work/missing"
check "TMPDIR relative" /tmp scratch
exit $fail
