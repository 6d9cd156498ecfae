#!/usr/bin/env bash
# Both programs started with standard input, output or error closed, or
# writing into a pipe whose reader goes away.  A file they open must never
# take the place of a closed standard stream: a closed standard output is a
# failed write (ruvane 4, pelkin 1, and nothing on standard error), a closed
# standard input is an input that cannot be read, and a closed standard error
# changes no status.  A write that fails because the reader is gone (with
# SIGPIPE ignored, as some shells and services start their children) is a
# failed write too, never success.
#
# usage: standard_streams_test.sh RUVANE PELKIN EXAMPLES_DIR
set -u
ruvane=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
pelkin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
examples=$(cd "$3" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/closed.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
cp "$examples/demo.c" "$examples/clean.c" "$examples/pelkin/hello.txt" "$work/"
cd "$work" || exit 1
# Outputs of several MiB, more than a pipe holds even once the programs have
# grown it to 1 MiB, so that they are still writing when the reader leaves.
head -c 2000000 /dev/zero > big
yes "$(printf '\tline')" | head -n 200000 > tabs.c
export R=$ruvane P=$pelkin
# Runs a program into a pipe whose reader leaves after 100 bytes, with
# SIGPIPE ignored, so that the program's later writes fail; returns its
# status.
early() {
  trap '' PIPE
  "$@" | head -c 100 > /dev/null
  return "${PIPESTATUS[0]}"
}
export -f early

# Each row: a name, the expected status, what standard output must hold, and
# the command (which may hold "|" itself).  The output is "-" where it is closed or is a file of the
# case, "=COMMAND" for what COMMAND prints with every stream open, or else a
# printf format.  Standard error, where it is open, must stay empty.
cases=(
  'ruvane, output closed, findings to report|4|-|"$R" -v demo.c clean.c >&-'
  'ruvane, output closed, nothing to report|0|-|"$R" clean.c >&-'
  'ruvane, output closed, help|4|-|"$R" -h >&-'
  'ruvane, input closed|3|="$R" -v demo.c|"$R" -v demo.c <&-'
  'ruvane, stdin closed, by name|4|Can'"'"'t open /dev/stdin for read.\n|"$R" /dev/stdin <&-'
  'ruvane, error closed|3|="$R" -f -v demo.c clean.c|"$R" -f -v demo.c clean.c 2>&-'
  'ruvane, error closed, input is output|4|-|cp demo.c out; "$R" out clean.c >> out 2>&-'
  'pelkin, output closed|1|-|"$P" hello.txt >&-'
  'pelkin, output closed, help|1|-|"$P" -h >&-'
  'pelkin, input closed, no file named|1|Can'"'"'t open stdin for binary read\n\n|"$P" <&-'
  'pelkin, input closed, a file named|0|="$P" -c hello.txt|"$P" -c hello.txt <&-'
  'pelkin, stdin closed, named|1|Can'"'"'t open /dev/stdin for binary read\n\n|"$P" /dev/stdin <&-'
  'pelkin, error closed|0|="$P" hello.txt demo.c|"$P" hello.txt demo.c 2>&-'
  'pelkin, error closed, input is output|1|-|cp hello.txt out; "$P" out hello.txt >> out 2>&-'
  'ruvane, output into a pipe closed early|4|-|early "$R" -v tabs.c'
  'pelkin, output into a pipe closed early|1|-|early "$P" big'
  'pelkin, standard input, output into a pipe closed early|1|-|early "$P" < big'
)

fail=0
for row in "${cases[@]}"; do
  IFS='|' read -r name want_status want_out cmd <<< "$row"
  rm -f out .out .err
  timeout -k 5 60 bash -c "$cmd" > .out 2> .err < /dev/null
  status=$?
  if [ "$status" != "$want_status" ]; then
    echo "$name: status $status, expected $want_status"
    fail=1
  fi
  if [ -s .err ]; then
    echo "$name: wrote to standard error: $(head -c 300 .err)"
    fail=1
  fi
  case $want_out in
  -) ;;
  =*)
    timeout -k 5 60 bash -c "${want_out#=}" > .want 2> /dev/null < /dev/null
    if ! cmp -s .want .out; then
      echo "$name: output differs from the same run with every stream open"
      fail=1
    fi
    ;;
  *)
    # shellcheck disable=SC2059
    printf "$want_out" > .want
    if ! cmp -s .want .out; then
      echo "$name: output is \"$(head -c 300 .out)\""
      fail=1
    fi
    ;;
  esac
done
if [ $fail -eq 0 ]; then
  echo "${#cases[@]} runs as expected"
fi
exit $fail
