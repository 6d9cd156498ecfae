#!/usr/bin/env bash
# Times pelkin, plain and coloured, against xxd, hexdump -C and od on a
# 64 MiB file of random bytes, every output going to /dev/null.
#
# usage: bench/pelkin.sh [ROUNDS]    (default 5 rounds)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${1:-5}

cmake --preset release > /dev/null
cmake --build --preset release --target pelkin > /dev/null
pelkin=$root/build/release/pelkin/pelkin

# The input is kept between runs; random bytes make every byte value and
# every character-field branch equally likely.
bytes=$((64 * 1024 * 1024))
mkdir -p bench/out
input=$root/bench/out/pelkin-random-64m.bin
if [ ! -f "$input" ] || [ "$(stat -c %s "$input")" -ne "$bytes" ]; then
  head -c "$bytes" /dev/urandom > "$input"
fi

bash bench/compare.sh "$rounds" "$bytes" \
  "pelkin" "'$pelkin' '$input' > /dev/null" \
  "pelkin -c" "'$pelkin' -c '$input' > /dev/null" \
  "xxd" "xxd '$input' > /dev/null" \
  "hexdump -C" "hexdump -C '$input' > /dev/null" \
  "od -A x -t x1z -v" "od -A x -t x1z -v '$input' > /dev/null"
