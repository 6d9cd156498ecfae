#!/usr/bin/env bash
# Runs one command-line case against a program and compares what it printed
# and how it exited with what the case expects.
#
# usage: run_case.sh PROGRAM CASEDIR
#
# A case is a directory holding small files:
#   args       the arguments, one per line (an empty line is an empty argument);
#              absent means no arguments
#   files/     copied into a fresh working directory before the run
#   setup      shell commands run in the working directory before the run, for
#              inputs that are awkward to keep as files (huge lines, directories)
#   stdin      fed to standard input (otherwise standard input is /dev/null)
#   stdin-cmd  a shell command whose output is piped to standard input instead
#   stdout     the expected standard output, byte for byte
#   status     the expected exit status (0 when absent)
#   dev-full   when present, standard output is /dev/full and only the status
#              is compared
# Nothing may be written to standard error.
set -u

prog=$1
case_dir=$(cd "$2" && pwd)
name=$(basename "$case_dir")

work=$(mktemp -d "${TMPDIR:-/tmp}/clicase.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ -d "$case_dir/files" ]; then
  cp -R "$case_dir/files/." "$work/"
fi
cd "$work" || exit 1
if [ -f "$case_dir/setup" ]; then
  if ! bash "$case_dir/setup"; then
    echo "$name: setup failed"
    exit 1
  fi
fi

args=()
if [ -f "$case_dir/args" ]; then
  mapfile -t args < "$case_dir/args"
fi

expected_status=0
if [ -f "$case_dir/status" ]; then
  expected_status=$(tr -d ' \n' < "$case_dir/status")
fi

if [ -f "$case_dir/dev-full" ]; then
  out=/dev/full
else
  out="$work/.actual"
fi

if [ -f "$case_dir/stdin-cmd" ]; then
  bash "$case_dir/stdin-cmd" | "$prog" "${args[@]}" > "$out" 2> "$work/.stderr"
  status=${PIPESTATUS[1]}
elif [ -f "$case_dir/stdin" ]; then
  "$prog" "${args[@]}" < "$case_dir/stdin" > "$out" 2> "$work/.stderr"
  status=$?
else
  "$prog" "${args[@]}" < /dev/null > "$out" 2> "$work/.stderr"
  status=$?
fi

fail=0
if [ "$status" != "$expected_status" ]; then
  echo "$name: exit status $status, expected $expected_status"
  fail=1
fi
if [ -s "$work/.stderr" ]; then
  echo "$name: wrote to standard error:"
  head -c 2000 "$work/.stderr"
  fail=1
fi
if [ ! -f "$case_dir/dev-full" ]; then
  if [ ! -f "$case_dir/stdout" ]; then
    echo "$name: the case has no stdout file"
    fail=1
  elif ! cmp -s "$case_dir/stdout" "$work/.actual"; then
    echo "$name: standard output differs (expected, then actual, as od -c):"
    diff <(od -An -c "$case_dir/stdout") <(od -An -c "$work/.actual") | head -n 40
    fail=1
  fi
fi
exit $fail
