#!/usr/bin/env bash
# pelkin without the memory for an input's buffers: the input is named in a
# message and counts as failed.  The program runs under a rising address-space
# limit, from the smallest under which it starts and prints its usage text
# (in steps far smaller than the buffers of the widest rows) up to one under
# which it dumps the input.  Every limit must give one of the right outcomes:
#   - the file list could not be had: "Failed to malloc 1 pointers.", status 1
#     (where the C++ run-time's own start-up takes more, this comes first);
#   - the buffers could not be had: "Failed to malloc buffers for NAME.",
#     then the newline after the input, status 1;
#   - the whole dump, as printed without a limit, status 0;
# and some limit must give the message about the buffers.  Programs that need
# a vast address space to start (sanitizer builds) are skipped.
#
# Given FAIL_MALLOC (a preloaded malloc that refuses blocks of one size), it
# checks instead that when the allocation of the file list alone fails, the
# message and status 1 are all there is, however many names there are.  That
# half is a test of its own, since no preloaded library reaches a statically
# linked program.
#
# usage: no_memory.sh PELKIN [FAIL_MALLOC]
set -u
prog=$1
shim=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in=$work/in.txt
printf 'some bytes\n' > "$in"

if [ -n "$shim" ]; then
  pointer=$(($(getconf LONG_BIT) / 8))
  for n in 1 3; do
    names=()
    for ((i = 0; i < n; i++)); do names+=("$in"); done
    out=$(timeout 60 env FAIL_MALLOC_SIZE=$((n * pointer)) LD_PRELOAD="$shim" "$prog" "${names[@]}"
          echo "status $?")
    want=$(printf 'Failed to malloc %d pointers.\nstatus 1' "$n")
    if [ "$out" != "$want" ]; then
      echo "with the list of $n names refused: got"
      printf '%s\n' "$out" | head -c 600
      exit 1
    fi
  done
  echo "the file list refused: the message and status 1, for 1 and 3 names"
  exit 0
fi

start=
for ((kb = 128; kb <= 65536; kb += 128)); do
  if (ulimit -v "$kb" && "$prog" -h > /dev/null 2>&1); then
    start=$kb
    break
  fi
done
if [ -z "$start" ]; then
  echo "pelkin does not start under 64 MiB of address space; skipped"
  exit 77
fi

no_pointers=$(printf 'Failed to malloc 1 pointers.\nstatus 1')
no_buffers=$(printf 'Failed to malloc buffers for %s.\n\nstatus 1' "$in")
dump=$("$prog" -w 65536 "$in"; echo "status $?")
case $dump in
*'status 0') ;;
*) echo "without a limit pelkin failed:"; printf '%s\n' "$dump" | head -c 600; exit 1 ;;
esac

seen_buffers=
for ((kb = start; kb <= 65536; kb += 128)); do
  out=$( (ulimit -v "$kb" && "$prog" -w 65536 "$in"); echo "status $?")
  if [ "$out" = "$no_buffers" ]; then
    seen_buffers=$kb
  elif [ "$out" = "$dump" ]; then
    break
  elif [ "$out" != "$no_pointers" ]; then
    echo "under ulimit -v $kb: got"
    printf '%s\n' "$out" | head -c 600
    exit 1
  fi
done
if [ -z "$seen_buffers" ]; then
  echo "no limit from $start KiB up to $kb KiB gave the message about the buffers"
  exit 1
fi
echo "the buffers' message under ulimit -v $seen_buffers; the dump under $kb KiB"
