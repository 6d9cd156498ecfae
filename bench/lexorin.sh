#!/usr/bin/env bash
# Times the Lexorin queries that read a whole dictionary (GetInfo, WordLengths
# and a SpellCheck that finds nothing) on about 100 MB of real words, next to
# `LC_ALL=C wc -w` and a plain `std::ifstream >> std::string` loop, and next to
# `wc -l` on the same file: a newline count that only moves the bytes, which is
# about what reading the file costs at all, so it stands for the limit. The
# ratios of GetInfo and SpellCheck to `wc -l` are printed at the end.
#
# The word-scan kernels this build has are timed on their own too (GetInfo's
# scan with each kernel forced), so that one can see what each one brings.
#
# Last, GetInfo and SpellCheck are timed as whole processes against `wc -l`,
# both started alike (sh -c 'exec ...'), in pairs taken in turn, and the
# median of the per-pair ratios is printed: start-up and library loading
# count there, as they do for a real program. That ratio is the one to judge.
#
# usage: bench/lexorin.sh [ROUNDS]
#   LEXORIN_BENCH_BUILD  build folder to use (default build/lexorin-bench)
#   BENCH_JSON           a file to write the results of the first table to,
#                        as JSON, for bench/chart.sh
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
words=/usr/share/dict/american-english
out=bench/out
dict=$out/lexorin-dict.txt
build=${LEXORIN_BENCH_BUILD:-build/lexorin-bench}

if [ ! -f "$words" ]; then
  apt-get update && apt-get install -y wamerican
fi

mkdir -p "$out"
if [ ! -f "$dict" ] || [ "$(stat -c %s "$dict")" -lt 100000000 ]; then
  rm -f "$dict"
  while [ ! -f "$dict" ] || [ "$(stat -c %s "$dict")" -lt 100000000 ]; do
    cat "$words" "$words" "$words" "$words" "$words" "$words" "$words" "$words" >> "$dict"
  done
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
  kernel_runs+=("scan: $k (GetInfo's step)" "$bin scan-$k $dict > /dev/null")
done

report=$(mktemp)
trap 'rm -f "$report"' EXIT
json=()
if [ -n "${BENCH_JSON:-}" ]; then
  json=(--json "$BENCH_JSON" --title "Lexorin: whole-file queries on a $((bytes / 1000000)) MB word list")
fi
bench/compare.sh "${json[@]}" "$rounds" "$bytes" \
  --group floor "wc -l (limit)" "wc -l < $dict > /dev/null" \
  --group peer "LC_ALL=C wc -w" "LC_ALL=C wc -w < $dict > /dev/null" \
  "ifstream >> string loop" "$bin stream $dict > /dev/null" \
  --group ours "GetInfo" "$bin info $dict > /dev/null" \
  "WordLengths" "$bin lengths $dict > /dev/null" \
  "SpellCheck (reads whole file)" "$bin spell $dict > /dev/null" \
  "${kernel_runs[@]}" | tee "$report"

# The two ratios that the limit is about, read back from the table above.
echo
echo "against the limit (median time / median time of wc -l):"
awk '
  /^command/ { table = 1; next }
  table && NF == 0 { exit }
  table {
    label = substr($0, 1, 34); sub(/ +$/, "", label)
    split(substr($0, 35), f, " ")
    t[label] = f[1]
  }
  END {
    n = split("GetInfo|SpellCheck (reads whole file)|WordLengths", q, "|")
    for (i = 1; i <= n; i++)
      if (t["wc -l (limit)"] > 0)
        printf "  %-32s %5.2fx\n", q[i], t[q[i]] / t["wc -l (limit)"]
  }' "$report"

# Whole processes, in pairs: one run of wc -l, then one of the query, again
# and again; each pair gives a ratio, and the median of the ratios is kept,
# so that a busy moment of the machine hits both runs of a pair alike.
now_us() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    local t=${EPOCHREALTIME/[.,]/}
    echo "$((10#$t))"
  else
    echo $(($(date +%s%N) / 1000))
  fi
}
pairs=$((rounds * 3))
echo
echo "whole processes against wc -l (median of $pairs paired ratios; goal: at most 1.5):"
for query in info spell; do
  ratios=()
  for ((r = 0; r < pairs; r++)); do
    t0=$(now_us)
    sh -c "exec wc -l < '$dict'" > /dev/null
    t1=$(now_us)
    sh -c "exec '$bin' $query '$dict'" > /dev/null
    t2=$(now_us)
    ratios+=("$(awk -v a=$((t2 - t1)) -v b=$((t1 - t0)) 'BEGIN {printf "%.4f", (b > 0) ? a / b : 0}')")
  done
  median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}')
  label=GetInfo
  [ "$query" = spell ] && label="SpellCheck (reads whole file)"
  printf '  %-32s %5.2fx\n' "$label" "$median"
done
