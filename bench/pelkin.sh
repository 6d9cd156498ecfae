#!/usr/bin/env bash
# Times pelkin, plain and coloured, on a 64 MiB file of random bytes against
# what it costs just to move its output: `cat` of pelkin's own finished dump
# (plain and coloured) to /dev/null. In the same interleaved run: pelkin into
# a pipe, and the peers xxd, hexdump -C and od. Prints the medians, the
# ratio matrix, and the two ratios to the `cat` anchors.
#
# usage: bench/pelkin.sh [ROUNDS]    (default 5 rounds)
#   BUILD_DIR=build/x bench/pelkin.sh   builds and times the release build
#                                       in that directory instead
#   BENCH_JSON=FILE bench/pelkin.sh     also writes the results as JSON, for
#                                       bench/chart.sh
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${1:-5}
build=${BUILD_DIR:-build/release}
case $build in /*) ;; *) build=$root/$build ;; esac

cmake --preset release -B "$build" > /dev/null
cmake --build "$build" --target pelkin > /dev/null
pelkin=$build/pelkin/pelkin

# The input is kept between runs; random bytes make every byte value and
# every character-field branch equally likely.
bytes=$((64 * 1024 * 1024))
mkdir -p bench/out
input=$root/bench/out/pelkin-random-64m.bin
if [ ! -f "$input" ] || [ "$(stat -c %s "$input")" -ne "$bytes" ]; then
  head -c "$bytes" /dev/urandom > "$input"
fi

# The anchors: the finished dumps, made afresh by the pelkin being timed, so
# that `cat` moves exactly the bytes that pelkin writes.
dump=$root/bench/out/pelkin-random-64m.dump
cdump=$root/bench/out/pelkin-random-64m.cdump
"$pelkin" "$input" > "$dump"
"$pelkin" -c "$input" > "$cdump"
cat "$input" "$dump" "$cdump" > /dev/null    # warm the page cache
echo "input $bytes bytes; dump $(stat -c %s "$dump") bytes; coloured dump $(stat -c %s "$cdump") bytes"
echo

report=$(mktemp)
trap 'rm -f "$report"' EXIT
json=()
if [ -n "${BENCH_JSON:-}" ]; then
  json=(--json "$BENCH_JSON" --title "pelkin: hex dump of 64 MiB of random bytes, output to /dev/null")
fi
bash bench/compare.sh "${json[@]}" "$rounds" "$bytes" \
  --group floor "cat of the dump" "cat '$dump' > /dev/null" \
  --group ours "pelkin" "'$pelkin' '$input' > /dev/null" \
  --group floor "cat of the coloured dump" "cat '$cdump' > /dev/null" \
  --group ours "pelkin -c" "'$pelkin' -c '$input' > /dev/null" \
  "pelkin | cat" "'$pelkin' '$input' | cat > /dev/null" \
  --group peer "xxd" "xxd '$input' > /dev/null" \
  "hexdump -C" "hexdump -C '$input' > /dev/null" \
  "od -A x -t x1z -v" "od -A x -t x1z -v '$input' > /dev/null" | tee "$report"

# The median column of compare.sh's table, by label (the first 34 columns).
median() {
  awk -v want="$1" 'substr($0, 1, 34) ~ "^" want " *$" { split(substr($0, 35), f, " "); print f[1]; exit }' "$report"
}
ratio() {
  awk -v a="$(median "$1")" -v b="$(median "$2")" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'
}
echo
echo "pelkin    / cat of its dump:          $(ratio "pelkin" "cat of the dump")  (goal: at most 0.8)"
echo "pelkin -c / cat of its coloured dump: $(ratio "pelkin -c" "cat of the coloured dump")  (goal: at most 0.8)"
