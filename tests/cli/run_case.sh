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
#   read-once  names one input of the case that is then also given as inputs
#              that can be read only once, each run expected to print and exit
#              exactly as with the regular file: a FIFO of that name fed by a
#              background writer, a pipe opened through /dev/stdin and a pipe
#              opened through /dev/fd/3 (both through a symbolic link of that
#              name, so the output names the same file).  "-" stands for the
#              stdin file, which is then also fed through a pipe.  Every such
#              run is bounded in time, so a program that hangs fails.
# Nothing may be written to standard error.
#
# Every run of the program is bounded by CASE_TIMEOUT seconds (60 unless
# set), and nothing the driver starts is left running when it ends, however
# it ends: a run that could not even start must fail its case at once rather
# than leave a writer blocked on a FIFO and the test's output open.
set -u

prog=$1
case_dir=$(cd "$2" && pwd)
name=$(basename "$case_dir")
limit=${CASE_TIMEOUT:-${READ_ONCE_TIMEOUT:-60}}

# PROGRAM may be a wrapper script (a cross build runs the program under an
# emulator), so only ask that it can be run at all.
if [ ! -f "$prog" ] || [ ! -x "$prog" ]; then
  echo "$name: $prog is not a program that can be run"
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/clicase.XXXXXX")
# Background writers are killed with their process groups (timeout puts
# each in a group of its own), then the working directory goes.
cleanup() {
  local p
  for p in $(jobs -p); do
    kill -TERM "$p" 2> /dev/null
  done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Runs the program bounded in time; what it prints goes where the caller's
# redirections say.
run() {
  timeout -k 5 "$limit" "$prog" "$@"
}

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
  bash "$case_dir/stdin-cmd" 2> /dev/null | run "${args[@]}" > "$out" 2> "$work/.stderr"
  status=${PIPESTATUS[1]}
elif [ -f "$case_dir/stdin" ]; then
  run "${args[@]}" < "$case_dir/stdin" > "$out" 2> "$work/.stderr"
  status=$?
else
  run "${args[@]}" < /dev/null > "$out" 2> "$work/.stderr"
  status=$?
fi

fail=0
# Compares one run's status, standard error and output with the case.
# usage: verdict LABEL STATUS
verdict() {
  local label=$1 got=$2
  if [ "$got" != "$expected_status" ]; then
    echo "$label: exit status $got, expected $expected_status"
    fail=1
  fi
  if [ -s "$work/.stderr" ]; then
    echo "$label: wrote to standard error:"
    head -c 2000 "$work/.stderr"
    fail=1
  fi
  if [ ! -f "$case_dir/dev-full" ]; then
    if [ ! -f "$case_dir/stdout" ]; then
      echo "$label: the case has no stdout file"
      fail=1
    elif ! cmp -s "$case_dir/stdout" "$work/.actual"; then
      echo "$label: standard output differs (expected, then actual, as od -c):"
      diff <(od -An -c "$case_dir/stdout") <(od -An -c "$work/.actual") | head -n 40
      fail=1
    fi
  fi
}
verdict "$name" "$status"

if [ -f "$case_dir/read-once" ]; then
  target=$(head -n 1 "$case_dir/read-once")
  if [ "$target" = - ]; then
    cat "$case_dir/stdin" 2> /dev/null | run "${args[@]}" > "$out" 2> "$work/.stderr"
    verdict "$name (stdin through a pipe)" "${PIPESTATUS[1]}"
  else
    mv "$target" "$work/.data"
    for kind in fifo /dev/stdin /dev/fd/3; do
      rm -f "$target"
      case $kind in
      fifo)
        mkfifo "$target"
        # The writer opens the FIFO in a child of timeout, so that it ends
        # even when the program never opens the FIFO, and it holds none of
        # the test's output.
        timeout -k 5 "$limit" bash -c 'cat "$0" > "$1"' "$work/.data" "$target" \
          > /dev/null 2>&1 < /dev/null &
        writer=$!
        run "${args[@]}" < /dev/null > "$out" 2> "$work/.stderr"
        got=$?
        kill -TERM "$writer" 2> /dev/null
        wait "$writer" 2> /dev/null
        ;;
      /dev/stdin)
        ln -s /dev/stdin "$target"
        cat "$work/.data" 2> /dev/null | run "${args[@]}" > "$out" 2> "$work/.stderr"
        got=${PIPESTATUS[1]}
        ;;
      /dev/fd/3)
        ln -s /dev/fd/3 "$target"
        run "${args[@]}" < /dev/null > "$out" 2> "$work/.stderr" \
          3< <(cat "$work/.data" 2> /dev/null)
        got=$?
        ;;
      esac
      verdict "$name ($target as $kind)" "$got"
    done
  fi
fi
exit $fail
