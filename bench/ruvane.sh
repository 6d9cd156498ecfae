#!/usr/bin/env bash
# Times `ruvane -a` on about 300 MB of real C headers against `wc -l`, the
# limit anchor (a vectorised line count that only has to move the same bytes),
# and against the pair `grep -c` of a TAB plus `mawk 'length > 80'` that
# answers the same two questions, all on the same file, interleaved.  Then the
# same on 7,000 separate headers named in one command, where the cost of each
# file's opening and summaries shows.
#
# The floor under all of them is a bare read of the file (dd with a 1 MiB
# buffer into /dev/null): the copy out of the page cache and nothing else.
#
# usage: bench/ruvane.sh [ROUNDS]
#   BENCH_JSON=FILE bench/ruvane.sh   also writes the results of the first
#                                     table as JSON, for bench/chart.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rounds=${1:-7}
out="$root/bench/out"
mkdir -p "$out"

cmake --preset release >/dev/null
cmake --build --preset release --target ruvane >/dev/null
bin="$root/build/release/ruvane/ruvane"

corpus="$out/headers.txt"
want=$((300 * 1000 * 1000))
if [ ! -f "$corpus" ] || [ "$(stat -c %s "$corpus")" -lt "$want" ]; then
  : > "$corpus"
  find /usr/include -type f -name '*.h' -size -2M -print0 | sort -z > "$out/headers.list"
  while [ "$(stat -c %s "$corpus")" -lt "$want" ]; do
    xargs -0 cat < "$out/headers.list" >> "$corpus"
  done
fi
bytes=$(stat -c %s "$corpus")
cat "$corpus" > /dev/null    # warm the page cache

echo "corpus: $bytes bytes, $(wc -l < "$corpus") lines"
status=0
"$bin" -a "$corpus" || status=$?
echo "(ruvane -a exit status: $status)"
echo
json=()
if [ -n "${BENCH_JSON:-}" ]; then
  json=(--json "$BENCH_JSON" --title "ruvane -a: $((bytes / 1000000)) MB of C headers in one file, output to /dev/null")
fi
"$here/compare.sh" "${json[@]}" "$rounds" "$bytes" \
  --group floor "bare read (dd bs=1M)" "dd if='$corpus' of=/dev/null bs=1M 2> /dev/null" \
  "wc -l" "wc -l '$corpus' > /dev/null" \
  --group ours "ruvane -a" "'$bin' -a '$corpus' > /dev/null; true" \
  --group peer "grep -c TAB + mawk length>80" "grep -c \"\$(printf '\\t')\" '$corpus' > /dev/null; mawk 'length > 80' '$corpus' > /dev/null"

files="$out/headers-7000.list"
head -z -n 7000 "$out/headers.list" > "$files"
echo
echo "7000 files, $(xargs -0 cat < "$files" | wc -c) bytes:"
"$here/compare.sh" "$rounds" 0 \
  "ruvane -a (7000 files)" "xargs -0 -x '$bin' -a < '$files' > /dev/null; true" \
  "wc -l (7000 files)" "xargs -0 -x wc -l < '$files' > /dev/null"
