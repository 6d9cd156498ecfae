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
# The inputs are the same bytes on every machine (inputs.py, from fixed
# seeds): 8 MiB of text laid out as C headers, 4 MiB of random bytes and a
# 6 MiB word list made from the text: its runs of letters, one a line,
# sorted as a dictionary should be (LC_ALL=C sort -f).
#
# With --check, each count is also held to the figure committed for it in
# expected.txt: the run fails when one rises more than 5 % above it.  Counts
# move only with the code and the compiler, not with the machine, so the
# check is not noisy; a change that moves one on purpose (or a new
# compiler) writes the figures anew in the same commit, with --write.
#
# Needs a host C compiler, g++-aarch64-linux-gnu, qemu-user, cmake, ninja and
# python3; with --check, it exits 77 (skipped), saying why, where one is
# missing.
#
# usage: bench/insncount/insncount.sh [--check | --write]
#   INSNCOUNT_BUILD  the folder of the two release builds (default
#                    build/insncount), which the script configures and builds
#                    in its subfolders aarch64 and x86_64
#   INSNCOUNT_OUT    the folder of the inputs and counts (default
#                    bench/out/insncount)
#   CC               the host C compiler for the plugin (default cc)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${INSNCOUNT_BUILD:-$root/build/insncount}
out=${INSNCOUNT_OUT:-$root/bench/out/insncount}
expected=$here/expected.txt
sysroot=/usr/aarch64-linux-gnu
mode=${1:-}
case $mode in
  "" | --check | --write) ;;
  *) echo "usage: insncount.sh [--check | --write]" >&2; exit 2 ;;
esac
mkdir -p "$out"

for tool in qemu-aarch64 qemu-x86_64 aarch64-linux-gnu-g++ cmake ninja python3 "${CC:-cc}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "insncount.sh: $tool is missing" >&2
    [ "$mode" = --check ] && exit 77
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

headers=$out/headers.txt
random=$out/random.bin
python3 "$here/inputs.py" "$out"
# Whole lines, so that the size is close to, not exactly, the round one.
# `head` closes the pipe early, which the commands before it need not hear of.
words=$out/words.txt
(
  set +o pipefail
  LC_ALL=C tr -cs 'A-Za-z' '\n' < "$headers" | sed '/^$/d' | LC_ALL=C sort -f |
    head -c $((6 << 20)) | sed '$d' > "$words"
)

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
  awk -v i="$insns" -v b="$(stat -c %s "$input")" 'BEGIN { printf "%.4f", i / b }'
}

printf '%-40s %-8s %8s %8s  %s\n' "job" "input" "arm64" "x86-64" "goals"
# job NAME INPUT GOAL MAX_STATUS PROGRAM ARGS...: one line of the table.
# ruvane's status up to 3 tells what it found, which is not a failure here;
# pelkin and lexorin_bench must succeed.  Each count also goes to
# $out/counts.txt, as NAME;arm64;x86-64, for --check and --write.
: > "$out/counts.txt"
job() {
  local name=$1 input=$2 goal=$3 max_status=$4 arm x86
  shift 4
  arm=$(per_byte aarch64 "$max_status" "$input" "$@")
  x86=$(per_byte x86_64 "$max_status" "$input" "$@")
  printf '%-40s %-8s %8.2f %8.2f  %s\n' "$name" "$(basename "$input" | sed 's/\..*//')" \
    "$arm" "$x86" "$goal"
  printf '%s;%s;%s\n' "$name" "$arm" "$x86" >> "$out/counts.txt"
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

case $mode in
  --write)
    { echo "# Instructions per input byte of each job of insncount.sh, whole process,"
      echo "# on the inputs of inputs.py: job;arm64;x86-64 (AVX2). Written by"
      echo "# insncount.sh --write; insncount.sh --check fails on a count more than"
      echo "# 5 % above its figure here."
      cat "$out/counts.txt"; } > "$expected"
    echo "insncount.sh: wrote $expected"
    ;;
  --check)
    # Every job has its figures, and no count is more than 5 % above them.
    awk -F ';' '
      FNR == NR { if ($0 !~ /^#/) { arm[$1] = $2; x86[$1] = $3; want++ }; next }
      !($1 in arm) { print "no figure in expected.txt for: " $1; bad = 1; next }
      {
        seen++
        over = "%s: %s %.4f, more than 5 %% above %.4f\n"
        if ($2 > arm[$1] * 1.05) { printf over, $1, "arm64", $2, arm[$1]; bad = 1 }
        if ($3 > x86[$1] * 1.05) { printf over, $1, "x86-64", $3, x86[$1]; bad = 1 }
        if ($2 < arm[$1] * 0.95 || $3 < x86[$1] * 0.95)
          printf "%s: well below its figures; write them anew (--write)\n", $1
      }
      END {
        if (seen != want) { print "expected.txt has " want " jobs, the run " seen; bad = 1 }
        if (bad) exit 1
        print "insncount: every count within 5 % of expected.txt"
      }' "$expected" "$out/counts.txt"
    ;;
esac
