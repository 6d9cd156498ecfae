#!/usr/bin/env bash
# Times pelkin on 256 MiB of random bytes against what it costs just to move
# its output: `cat` of pelkin's own finished dump to /dev/null, the floor. In
# the same interleaved run: pelkin into a pipe, and the peer xxd. Then
# `pelkin -c` against `cat` of its own coloured dump, and last, on a 16 MiB
# slice (they take some 200 times as long), the peers hexdump -C and od,
# with pelkin and the floor timed again on the same slice.
#
# usage: bench/pelkin.sh [ROUNDS]       (default 15 rounds; the slow peers
#                                        a third as many, at least 3)
#   BENCH_JSON=FILE bench/pelkin.sh     also writes every table's times to
#                                       FILE, for bench/figures.py
#   BUILD_DIR=DIR                       the release build to make and time
#                                       (default build/bench)
#   PELKIN_MIB=N                        the input's size in MiB (default 256)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cd "$root"
rounds=${1:-15}
slow_rounds=$((rounds / 3 > 3 ? rounds / 3 : 3))
build=${BUILD_DIR:-build/bench}
case $build in /*) ;; *) build=$root/$build ;; esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTEXTKIT_BENCH=ON -DTEXTKIT_TESTS=OFF > /dev/null
cmake --build "$build" --target pelkin > /dev/null
pelkin=$build/pelkin/pelkin

# The inputs are kept between runs; random bytes make every byte value and
# every character-field branch equally likely.
mib=${PELKIN_MIB:-256}
bytes=$((mib * 1024 * 1024))
slice_bytes=$((16 * 1024 * 1024))
mkdir -p bench/out
input=$root/bench/out/pelkin-random-${mib}m.bin
slice=$root/bench/out/pelkin-random-16m.bin
if [ ! -f "$input" ] || [ "$(stat -c %s "$input")" -ne "$bytes" ]; then
  head -c "$bytes" /dev/urandom > "$input"
fi
if [ ! -f "$slice" ] || [ "$slice" -ot "$input" ]; then
  head -c "$slice_bytes" "$input" > "$slice"
fi

# The floors: the finished dumps, made afresh by the pelkin being timed, so
# that `cat` moves exactly the bytes that pelkin writes.
dump=${input%.bin}.dump
cdump=${input%.bin}.cdump
slice_dump=${slice%.bin}.dump
"$pelkin" "$input" > "$dump"
"$pelkin" -c "$input" > "$cdump"
"$pelkin" "$slice" > "$slice_dump"
cat "$input" "$dump" "$cdump" "$slice" "$slice_dump" > /dev/null # into the page cache
echo "input $bytes bytes; dump $(stat -c %s "$dump") bytes;" \
  "coloured dump $(stat -c %s "$cdump") bytes"
tables=$(mktemp -d)
trap 'rm -rf "$tables"' EXIT
json() {
  [ -z "${BENCH_JSON:-}" ] || echo --json "$tables/$1.json"
}

echo
echo "1. pelkin against cat of its dump, into a pipe, and xxd"
# shellcheck disable=SC2046
bash "$here/compare.sh" $(json 1-main) --id main \
  --title "pelkin: a hex dump of $mib MiB of random bytes" \
  --about "\`pelkin\` on $mib MiB of random bytes, its dump of $(($(stat -c %s "$dump") \
/ 1000000)) MB to /dev/null, against \`cat\` of that finished dump (the floor: it moves \
the same bytes to the same place and computes nothing), \`pelkin\` into a pipe, and the \
peer \`xxd\`, whose dump is laid out alike." \
  --goal "pelkin" "cat of the dump" 0.8 --pair "pelkin | cat" "cat of the dump" \
  --pair "xxd" "pelkin" \
  "$rounds" "$bytes" \
  --role floor "cat of the dump" "cat '$dump' > /dev/null" \
  --role ours "pelkin" "'$pelkin' '$input' > /dev/null" \
  "pelkin | cat" "'$pelkin' '$input' | cat > /dev/null" \
  --role peer "xxd" "xxd '$input' > /dev/null"

echo
echo "2. pelkin -c against cat of its coloured dump"
# shellcheck disable=SC2046
bash "$here/compare.sh" $(json 2-colour) --id colour \
  --title "pelkin -c: the coloured dump" \
  --about "\`pelkin -c\` on the same input, its coloured dump of $(($(stat -c %s "$cdump") \
/ 1000000)) MB to /dev/null, against \`cat\` of that finished coloured dump." \
  --goal "pelkin -c" "cat of the coloured dump" 0.8 \
  "$rounds" "$bytes" \
  --role floor "cat of the coloured dump" "cat '$cdump' > /dev/null" \
  --role ours "pelkin -c" "'$pelkin' -c '$input' > /dev/null"

echo
echo "3. the slow peers, on a 16 MiB slice"
# shellcheck disable=SC2046
bash "$here/compare.sh" $(json 3-slow) --id slow \
  --title "hexdump -C and od on a 16 MiB slice" \
  --about "\`hexdump -C\` and \`od -A x -t x1z -v\` (the same layout as \`pelkin\`) take \
so long that they run on the first 16 MiB of the input only, and in fewer rounds, with \
\`pelkin\` and the floor timed again on that slice." \
  --pair "hexdump -C" "pelkin" --pair "od -A x -t x1z -v" "pelkin" \
  "$slow_rounds" "$slice_bytes" \
  --role floor "cat of the dump" "cat '$slice_dump' > /dev/null" \
  --role ours "pelkin" "'$pelkin' '$slice' > /dev/null" \
  --role peer "hexdump -C" "hexdump -C '$slice' > /dev/null" \
  "od -A x -t x1z -v" "od -A x -t x1z -v '$slice' > /dev/null"

if [ -n "${BENCH_JSON:-}" ]; then
  python3 "$here/figures.py" merge "$BENCH_JSON" --tool pelkin --chart main \
    --build "$build" "$tables"/*.json
  echo "wrote $BENCH_JSON"
fi
