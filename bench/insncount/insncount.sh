#!/usr/bin/env bash
# Counts the instructions that ruvane, pelkin and three Lexorin queries run
# per input byte, on 64-bit ARM and on x86-64 with AVX2: each job runs as a
# whole process, start-up included, under qemu-aarch64 or under
# `qemu-x86_64 -cpu max` with the counting plugin of this folder, and its
# count is divided by the size of its input.  Counts stay the same from one
# machine to the next, where times do not, and no ARM processor is at hand.
# The figures are printed side by side, next to the goals they are held to.
# (qemu 7.2 has no AVX-512, so the x86-64 figures are those of the AVX2
# kernels.)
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
#   INSNCOUNT_BUILD  the folder of the two release builds (default
#                    build/insncount), which the script configures and builds
#                    in its subfolders aarch64 and x86_64
#   CC               the host C compiler for the plugin (default cc)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${INSNCOUNT_BUILD:-$root/build/insncount}
out=$root/bench/out/insncount
sysroot=/usr/aarch64-linux-gnu
mkdir -p "$out"

for tool in qemu-aarch64 qemu-x86_64 aarch64-linux-gnu-g++ cmake ninja python3 "${CC:-cc}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "insncount.sh: $tool is missing" >&2
    exit 1
  fi
done

plugin=$out/insncount.so
if [ ! -f "$plugin" ] || [ "$plugin" -ot "$here/insncount.c" ]; then
  "${CC:-cc}" -shared -fPIC -O2 -Wall -Wextra -Werror -o "$plugin" "$here/insncount.c"
fi

# The same release build twice: cross-compiled for 64-bit ARM, and native.
for arch in aarch64 x86_64; do
  toolchain=()
  [ "$arch" = x86_64 ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake")
  cmake -S "$root" -B "$build/$arch" -G Ninja -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" \
    -DTEXTKIT_BENCH=ON -DTEXTKIT_TESTS=OFF >/dev/null
  cmake --build "$build/$arch" --target ruvane pelkin lexorin_bench >/dev/null
done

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

# Prints the instructions per byte of INPUT that PROGRAM ARGS run on ARCH,
# which must end with a status of at most MAX_STATUS.  PROGRAM is the path
# under the build folder.  The output is thrown away; what the program says
# on standard error is shown for a run that fails.
per_byte() {
  local arch=$1 max_status=$2 input=$3 program=$4
  shift 4
  local count=$out/count.txt qemu
  case $arch in
    aarch64) qemu=(qemu-aarch64 -L "$sysroot") ;;
    x86_64) qemu=(qemu-x86_64 -cpu max) ;;
  esac
  rm -f "$count"
  local status=0
  "${qemu[@]}" -plugin "$plugin,out=$count" "$build/$arch/$program" "$@" \
    >/dev/null 2>"$out/stderr.txt" || status=$?
  if [ ! -s "$count" ] || [ "$status" -gt "$max_status" ]; then
    echo "insncount.sh: no count from $arch $program $* (status $status):" >&2
    cat "$out/stderr.txt" >&2
    exit 1
  fi
  local insns
  insns=$(sed -n 's/^insns //p' "$count")
  awk -v i="$insns" -v b="$(stat -c %s "$input")" 'BEGIN { printf "%.2f", i / b }'
}

printf '%-40s %-8s %8s %8s  %s\n' "job" "input" "arm64" "x86-64" "goals"
# job NAME INPUT GOAL MAX_STATUS PROGRAM ARGS...: one line of the table.
# ruvane's status up to 3 tells what it found, which is not a failure here;
# pelkin and lexorin_bench must succeed.
job() {
  local name=$1 input=$2 goal=$3 max_status=$4 arm x86
  shift 4
  arm=$(per_byte aarch64 "$max_status" "$input" "$@")
  x86=$(per_byte x86_64 "$max_status" "$input" "$@")
  printf '%-40s %-8s %8s %8s  %s\n' "$name" "$(basename "$input" | sed 's/\..*//')" \
    "$arm" "$x86" "$goal"
}
ruvane=ruvane/ruvane
pelkin=pelkin/pelkin
bench=bench/lexorin_bench
job "ruvane -a" "$headers" "arm64 <= 0.8, x86-64 <= 0.40" 3 "$ruvane" -a "$headers"
job "ruvane -v -l1000 (nothing to report)" "$headers" "arm64 <= 0.8, x86-64 <= 0.40" 0 \
  "$ruvane" -v -l1000 "$headers"
job "pelkin" "$random" "arm64 <= 3.5" 0 "$pelkin" "$random"
job "pelkin -c" "$random" "arm64 <= 3.7" 0 "$pelkin" -c "$random"
job "Lexorin GetInfo" "$words" "arm64 <= 1.4" 0 "$bench" info "$words"
job "Lexorin SpellCheck (past every word)" "$words" "-" 0 "$bench" spell "$words"
job "Lexorin WordLengths" "$words" "arm64 <= 2.0, x86-64 <= GetInfo's" 0 "$bench" lengths "$words"
