#!/usr/bin/env bash
# Times the Lexorin queries that read a whole dictionary (GetInfo, WordLengths
# and a SpellCheck that finds nothing) on about 100 MB of real words, next to
# `LC_ALL=C wc -w` and a plain `std::ifstream >> std::string` loop.
#
# usage: bench/lexorin.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
words=/usr/share/dict/american-english
out=bench/out
dict=$out/lexorin-dict.txt
build=build/lexorin-bench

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
cat "$dict" > /dev/null # into the page cache before the first round
echo
bench/compare.sh "$rounds" "$bytes" \
  "LC_ALL=C wc -w" "LC_ALL=C wc -w < $dict > /dev/null" \
  "ifstream >> string loop" "$bin stream $dict > /dev/null" \
  "GetInfo" "$bin info $dict > /dev/null" \
  "WordLengths" "$bin lengths $dict > /dev/null" \
  "SpellCheck (reads whole file)" "$bin spell $dict > /dev/null"
