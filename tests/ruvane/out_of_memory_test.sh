#!/usr/bin/env bash
# ruvane when memory runs out: it names the buffer it could not have and ends
# with status 5.  Each case runs under a rising address-space limit, from the
# smallest under which the program starts (-h) up to one under which the
# check ends as it does without a limit.  Every limit must give one of these
# outcomes, with nothing at all on standard error:
#   - "Failed to malloc 1 pointers.", status 5 (the list of file names);
#   - "Failed to malloc a line buffer.", status 5 (the read buffer);
#   - the case's own message, status 5;
#   - what the case prints without a limit, with the same status;
# and some limit must give the case's own message.  Sanitizer builds reserve
# far more address space than that: skipped.
#
# usage: out_of_memory_test.sh PROGRAM [sanitized]
set -u
prog=$1
if [ "${2:-}" = sanitized ]; then
  echo "skipped: the address-space limit does not work under the sanitizers"
  exit 77
fi
# The limit is set by prlimit right before it starts the program, so that
# no shell, which may already use more than the program needs, lives under
# it.
if ! command -v prlimit > /dev/null; then
  echo "skipped: no prlimit"
  exit 77
fi

# run KIB INPUT OPTIONS: what the check prints, on either stream, and its
# status, under an address-space limit of KIB KiB (none when KIB is empty).
run() {
  local kb=$1 input=$2
  shift 2
  if [ -n "$kb" ]; then
    timeout 20 prlimit --as=$((kb * 1024)) -- "$prog" "$@" "$input" 2>&1
  else
    timeout 20 "$prog" "$@" "$input" 2>&1
  fi
  echo "status $?"
}

start=
for ((kb = 1024; kb <= 65536; kb += 64)); do
  if timeout 20 prlimit --as=$((kb * 1024)) -- "$prog" -h > /dev/null 2>&1; then
    start=$kb
    break
  fi
done
if [ -z "$start" ]; then
  echo "skipped: ruvane does not start under 64 MiB of address space"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvane-oom.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

printf 'a\tb\n' > tab-line
# 6,000 long lines and no TAB: under -a -v their reports wait in the spool,
# which grows to its full 256 KiB in memory.
awk 'BEGIN { for (i = 0; i < 6000; i++) printf "%0100d\n", i }' > long-lines

# input | options | the message of the buffer that the case runs out of
cases=(
  "tab-line|-t|Failed to malloc a line buffer."
  "long-lines|-a -v|Failed to malloc a spool buffer."
)

fail=0
for row in "${cases[@]}"; do
  IFS='|' read -r input options message <<< "$row"
  # shellcheck disable=SC2086 # the options are words
  whole=$(run "" "$input" $options)
  seen=
  outcome=
  for ((kb = start; kb <= 65536; kb += 32)); do
    # shellcheck disable=SC2086
    out=$(run "$kb" "$input" $options)
    case $out in
    "$whole") outcome=whole; break ;;
    "$message"$'\nstatus 5') seen=$kb ;;
    $'Failed to malloc 1 pointers.\nstatus 5' | $'Failed to malloc a line buffer.\nstatus 5') ;;
    *) outcome=wrong; break ;;
    esac
  done
  if [ "$outcome" = wrong ]; then
    echo "$input $options under $kb KiB of address space: got"
    printf '%s\n' "$out" | head -c 600
    fail=1
  elif [ -z "$outcome" ]; then
    echo "$input $options: no limit up to 64 MiB gave the run without a limit"
    fail=1
  elif [ -z "$seen" ]; then
    echo "$input $options: no limit from $start KiB up to $kb KiB gave \"$message\", status 5"
    fail=1
  else
    echo "$input $options: \"$message\" under $seen KiB of address space;" \
         "the whole run under $kb KiB"
  fi
done
exit $fail
