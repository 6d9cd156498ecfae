#!/usr/bin/env bash
# A file that is also standard output is not read: with -v, the reports of
# its lines would be read back and reported again, without end.  The run
# passes over it with a message on standard error, checks the other files
# and ends with status 4; /dev/null and other files are read as ever.
#
# usage: output_is_input_test.sh PROGRAM
set -u
export LC_ALL=C
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvane-output.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

# More reports than the output buffer holds, so that the report file has
# grown past it by the time its turn comes.
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "\tline %05d with a TAB\n", i }' > a.c
printf 'clean\n' > b.c
"$prog" -v a.c b.c > want
want_status=$?
msg() { printf 'ruvane: %s: input file is output file\n' "$1"; }

# expect NAME STATUS OUTPUT-FILE: the run's status, what it left in the
# report file and what it said on standard error.
expect() {
  local name=$1 status=$2 out=$3
  if [ "$got_status" != "$status" ] || ! cmp -s want "$out" || ! cmp -s want_err err; then
    echo "$name: status $got_status (want $status); standard error:"
    head -c 300 err
    fail=1
  fi
}

# A run that reads its own output would fill the disk: no file may grow
# past 100 MB here.
ulimit -f 100000

# Truncated by the shell, then named among the inputs, by its own name and
# through a link; appended to, with earlier contents.
: > report
timeout 30 "$prog" -v a.c report b.c > report 2> err
got_status=$?
msg report > want_err
expect "the report file" 4 report

ln report link
timeout 30 "$prog" -v a.c link b.c > report 2> err
got_status=$?
msg link > want_err
expect "a link to the report file" 4 report

printf 'kept\n' > log
timeout 30 "$prog" -v a.c log b.c >> log 2> err
got_status=$?
msg log > want_err
{ printf 'kept\n'; cat want; } > want.log
mv want.log log.want
if [ "$got_status" != 4 ] || ! cmp -s log.want log || ! cmp -s want_err err; then
  echo "appended report: status $got_status (want 4)"
  fail=1
fi

# Standard output on /dev/null, or on another file, changes nothing.
timeout 30 "$prog" -v a.c /dev/null b.c > /dev/null 2> err
got_status=$?
if [ "$got_status" != "$want_status" ] || [ -s err ]; then
  echo "/dev/null among the inputs: status $got_status (want $want_status)"
  fail=1
fi
timeout 30 "$prog" -v a.c b.c > other 2> err
got_status=$?
: > want_err
expect "another file" "$want_status" other
exit $fail
