#!/usr/bin/env bash
# Counts the instructions that ruvane, pelkin and two Lexorin queries run per
# input byte on 64-bit ARM, where no such processor is at hand: each job runs
# as a whole process, start-up included, under qemu-aarch64 with the counting
# plugin of this folder, and its count is divided by the size of its input.
# The figures are printed next to the goals they are held to.
#
# The inputs are made once, into bench/out/insncount: 8 MiB of C headers
# from /usr/include, 4 MiB of random bytes (the same on every run) and a
# 6 MiB word list made from the headers: their runs of letters, one a line,
# sorted as a dictionary should be (LC_ALL=C sort -f).  Delete the folder to
# make them again.
#
# Needs a host C compiler, g++-aarch64-linux-gnu, qemu-user, cmake, ninja and
# python3.
#
# usage: bench/insncount/insncount.sh
#   INSNCOUNT_BUILD  the aarch64 release build folder (default
#                    build/insncount-aarch64); the script configures and
#                    builds it
#   CC               the host C compiler for the plugin (default cc)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${INSNCOUNT_BUILD:-$root/build/insncount-aarch64}
out=$root/bench/out/insncount
sysroot=/usr/aarch64-linux-gnu
mkdir -p "$out"

for tool in qemu-aarch64 aarch64-linux-gnu-g++ cmake ninja python3 "${CC:-cc}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "insncount.sh: $tool is missing" >&2
    exit 1
  fi
done

plugin=$out/insncount.so
if [ ! -f "$plugin" ] || [ "$plugin" -ot "$here/insncount.c" ]; then
  "${CC:-cc}" -shared -fPIC -O2 -Wall -Wextra -Werror -o "$plugin" "$here/insncount.c"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DTEXTKIT_BENCH=ON -DTEXTKIT_TESTS=OFF >/dev/null
cmake --build "$build" --target ruvane pelkin lexorin_bench >/dev/null

# Whole lines, so that the sizes are close to, not exactly, the round ones.
# `head` closes the pipe early, which the commands before it need not hear of.
headers=$out/headers.txt
if [ ! -s "$headers" ]; then
  (
    set +o pipefail
    find /usr/include -type f -name '*.h' -print0 | LC_ALL=C sort -z |
      xargs -0 cat 2>/dev/null | head -c $((8 << 20)) | sed '$d' > "$headers"
  )
fi
random=$out/random.bin
if [ ! -s "$random" ]; then
  python3 -c 'import random, sys
random.seed(25)
sys.stdout.buffer.write(random.randbytes(4 << 20))' > "$random"
fi
words=$out/words.txt
if [ ! -s "$words" ]; then
  (
    set +o pipefail
    LC_ALL=C tr -cs 'A-Za-z' '\n' < "$headers" | sed '/^$/d' | LC_ALL=C sort -f |
      head -c $((6 << 20)) | sed '$d' > "$words"
  )
fi

# Prints the instructions per byte of INPUT that PROGRAM ARGS run, which
# must end with a status of at most MAX_STATUS.  The output is thrown away;
# what the program says on standard error is shown for a run that fails.
per_byte() {
  local max_status=$1 input=$2
  shift 2
  local count=$out/count.txt
  rm -f "$count"
  local status=0
  qemu-aarch64 -L "$sysroot" -plugin "$plugin,out=$count" "$@" >/dev/null 2>"$out/stderr.txt" ||
    status=$?
  if [ ! -s "$count" ] || [ "$status" -gt "$max_status" ]; then
    echo "insncount.sh: no count from $* (status $status):" >&2
    cat "$out/stderr.txt" >&2
    exit 1
  fi
  local insns
  insns=$(sed -n 's/^insns //p' "$count")
  awk -v i="$insns" -v b="$(stat -c %s "$input")" 'BEGIN { printf "%.2f", i / b }'
}

printf '%-40s %-8s %10s  %s\n' "job" "input" "insns/byte" "goal"
# job NAME INPUT GOAL MAX_STATUS PROGRAM ARGS...: one line of the table.
# ruvane's status up to 3 tells what it found, which is not a failure here;
# pelkin and lexorin_bench must succeed.
job() {
  local name=$1 input=$2 goal=$3 max_status=$4 figure
  shift 4
  figure=$(per_byte "$max_status" "$input" "$@")
  printf '%-40s %-8s %10s  %s\n' "$name" "$(basename "$input" | sed 's/\..*//')" "$figure" "$goal"
}
ruvane=$build/ruvane/ruvane
pelkin=$build/pelkin/pelkin
bench=$build/bench/lexorin_bench
job "ruvane -a" "$headers" "<= 0.8" 3 "$ruvane" -a "$headers"
job "ruvane -v -l1000 (nothing to report)" "$headers" "<= 0.8" 0 "$ruvane" -v -l1000 "$headers"
job "pelkin" "$random" "<= 3.5" 0 "$pelkin" "$random"
job "pelkin -c" "$random" "<= 3.7" 0 "$pelkin" -c "$random"
job "Lexorin GetInfo" "$words" "<= 1.4" 0 "$bench" info "$words"
job "Lexorin WordLengths" "$words" "<= 2.0" 0 "$bench" lengths "$words"
