#!/usr/bin/env bash
# Times the Lexorin queries that read a whole dictionary on about 100 MB of
# real words: Debian's wamerican-insane list, repeated and sorted with
# LC_ALL=C sort -f, as the README says a dictionary should be. They are set
# next to `wc -l` on the same file (a newline count that does little more
# than move the bytes) and next to a bare read of the file in the library's
# block size, which does nothing with the bytes at all: the floor under
# every query.
#
# First a table of median times (hyperfine, interleaved rounds) with the
# word-scan kernels of this build timed on their own too (GetInfo's scan
# with each kernel forced), so that one can see what each brings.
#
# Then the figures to judge: every query as a whole process against `wc -l`
# and against the bare read, all three started alike (sh -c 'exec ...'),
# in rounds taken in turn; each round gives a ratio to each anchor, and the
# median of the ratios is printed, so that a busy moment of the machine hits
# both runs of a ratio alike. Start-up and library loading count there, as
# they do for a real program.
#
# usage: bench/lexorin.sh [ROUNDS]
#   LEXORIN_BENCH_BUILD  build folder to use (default build/lexorin-bench)
#   BENCH_JSON           a file to write the results of the first table to,
#                        as JSON, for bench/chart.sh
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
words=/usr/share/dict/american-english-insane
out=bench/out
dict=$out/lexorin-insane.txt
build=${LEXORIN_BENCH_BUILD:-build/lexorin-bench}

if [ ! -f "$words" ]; then
  apt-get update && apt-get install -y wamerican-insane
fi

mkdir -p "$out"
if [ ! -f "$dict" ] || [ "$(stat -c %s "$dict")" -lt 100000000 ]; then
  rm -f "$dict" "$dict.tmp"
  while [ ! -f "$dict.tmp" ] || [ "$(stat -c %s "$dict.tmp")" -lt 100000000 ]; do
    cat "$words" >> "$dict.tmp"
  done
  LC_ALL=C sort -f "$dict.tmp" > "$dict"
  rm -f "$dict.tmp"
fi
bytes=$(stat -c %s "$dict")

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTEXTKIT_BENCH=ON -DTEXTKIT_TESTS=OFF >/dev/null
cmake --build "$build" --target lexorin_bench >/dev/null
bin=$build/bench/lexorin_bench

echo "dictionary: $dict, $bytes bytes, $(LC_ALL=C wc -w < "$dict") words"
"$bin" info "$dict"
echo "word-scan kernels here: $("$bin" kernels | paste -sd, - | sed 's/,/, /g')"
cat "$dict" > /dev/null # into the page cache before the first round
echo

kernel_runs=()
for k in $("$bin" kernels | cut -d' ' -f1); do
  kernel_runs+=("GetInfo with the $k kernel" "$bin scan-$k $dict > /dev/null")
done

json=()
if [ -n "${BENCH_JSON:-}" ]; then
  json=(--json "$BENCH_JSON" --title "Lexorin: whole-file queries on a $((bytes / 1000000)) MB word list")
fi
bench/compare.sh "${json[@]}" "$rounds" "$bytes" \
  --group floor "wc -l" "wc -l < $dict > /dev/null" \
  "bare read" "$bin read $dict > /dev/null" \
  --group peer "LC_ALL=C wc -w" "LC_ALL=C wc -w < $dict > /dev/null" \
  "ifstream >> string loop" "$bin stream $dict > /dev/null" \
  --group ours "GetInfo" "$bin info $dict > /dev/null" \
  "SpellCheck (reads whole file)" "$bin spell $dict > /dev/null" \
  "WordsStartingWith" "$bin first $dict > /dev/null" \
  "WordLengths" "$bin lengths $dict > /dev/null" \
  "AcronymToWord (letters of Z)" "$bin acronym $dict > /dev/null" \
  "${kernel_runs[@]}"

# Whole processes, in rounds: wc -l, the bare read and the query, in an order
# that turns each round; each round gives the query's ratio to each of the
# two, and the medians of the ratios are printed.
median() {
  sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}
# Runs one command through sh -c 'exec ...' and prints its wall time in us.
# The clock is read from bash's own EPOCHREALTIME, with no process started
# between the two readings but the command's; without it (bash before 5),
# from date, whose start then counts in every figure alike.
timed() {
  local t0 t1
  if [ -n "${EPOCHREALTIME:-}" ]; then
    t0=${EPOCHREALTIME/[.,]/}
    sh -c "exec $1" > /dev/null
    t1=${EPOCHREALTIME/[.,]/}
    echo $((10#$t1 - 10#$t0))
  else
    t0=$(date +%s%N)
    sh -c "exec $1" > /dev/null
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
  fi
}
pairs=$((rounds * 3))
wc_cmd="wc -l < '$dict'"
read_cmd="'$bin' read '$dict'"
echo
echo "whole processes, median of $pairs paired ratios (goal: the ratio to wc -l):"
printf '  %-32s %10s %12s %6s\n' "" "/ wc -l" "/ bare read" "goal"
rows=("bare read|read|-" "GetInfo|info|0.9" "SpellCheck (reads whole file)|spell|0.9"
      "WordsStartingWith|first|0.9" "WordLengths|lengths|1.2" "AcronymToWord (letters of Z)|acronym|1.2")
for row in "${rows[@]}"; do
  IFS='|' read -r label query goal <<< "$row"
  to_wc=() to_read=()
  for ((r = 0; r < pairs; r++)); do
    if ((r % 2 == 0)); then
      w=$(timed "$wc_cmd"); b=$(timed "$read_cmd"); q=$(timed "'$bin' $query '$dict'")
    else
      q=$(timed "'$bin' $query '$dict'"); b=$(timed "$read_cmd"); w=$(timed "$wc_cmd")
    fi
    to_wc+=("$(awk -v a="$q" -v b="$w" 'BEGIN {printf "%.4f", (b > 0) ? a / b : 0}')")
    to_read+=("$(awk -v a="$q" -v b="$b" 'BEGIN {printf "%.4f", (b > 0) ? a / b : 0}')")
  done
  printf '  %-32s %9.2fx %11.2fx %6s\n' "$label" \
    "$(printf '%s\n' "${to_wc[@]}" | median)" "$(printf '%s\n' "${to_read[@]}" | median)" "$goal"
done
