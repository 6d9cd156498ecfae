#!/usr/bin/env bash
# Times ruvane on about 300 MB of real C headers, all commands of a table
# interleaved, on the same file:
#   1. `ruvane -a` against the floor, a bare read loop (read(2) into a 1 MiB
#      buffer, nothing else), against `wc -l` (a vectorised line count that
#      only has to move the same bytes) and against the pair `grep -c` of a
#      TAB plus `mawk 'length > 80'` that answers the same two questions;
#   2. `-v` where there is nothing to report: `ruvane -a -v` and `ruvane -t -v`
#      on the headers with TABs expanded and lines cut at 80, against the same
#      runs without -v, which they should cost no more than;
#   3. one giant line (no line feed for 300 MB, TABs in it) against ordinary
#      text of the same size, from the file and through a pipe, with and
#      without -v, and a giant line with NUL bytes in it: the same bytes per
#      second is the aim;
#   4. 7,000 separate headers named in one command, where the cost of each
#      file's opening and summaries shows.
#
# usage: bench/ruvane.sh [ROUNDS]
#   BENCH_JSON=FILE bench/ruvane.sh   also writes the results of the first
#                                     table as JSON, for bench/chart.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rounds=${1:-7}
out="$root/bench/out"
build="$root/build/bench"
mkdir -p "$out"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTEXTKIT_BENCH=ON -DTEXTKIT_TESTS=OFF >/dev/null
cmake --build "$build" --target ruvane bare_read >/dev/null
bin="$build/ruvane/ruvane"
bare="$build/bench/bare_read"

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
# The same text with nothing to report: no TAB, no line over 80 bytes.
clean="$out/headers-clean.txt"
if [ ! -f "$clean" ] || [ "$clean" -ot "$corpus" ]; then
  expand "$corpus" | cut -b 1-80 > "$clean"
fi
# One line as long as the corpus, a TAB every 1,000 bytes; and the same
# with a NUL byte every 10 MB, which ends each stretch's text early.
giant="$out/giant-line.txt"
giant_nul="$out/giant-line-nul.txt"
if [ ! -f "$giant" ] || [ "$(stat -c %s "$giant")" -ne "$bytes" ] ||
   [ ! -f "$giant_nul" ] || [ "$(stat -c %s "$giant_nul")" -ne "$bytes" ]; then
  head -c "$bytes" /dev/zero | tr '\0' a | sed 's/a\{999\}/&\t/g' | head -c "$bytes" > "$giant"
  for _ in $(seq $((bytes / 10000000 + 1))); do
    head -c 9999999 /dev/zero | tr '\0' a
    printf '\0'
  done | head -c "$bytes" > "$giant_nul"
fi
for f in "$corpus" "$clean" "$giant" "$giant_nul"; do cat "$f" > /dev/null; done   # warm the page cache

echo "corpus: $bytes bytes, $(wc -l < "$corpus") lines"
status=0
"$bin" -a "$corpus" || status=$?
echo "(ruvane -a exit status: $status)"
echo
echo "1. ruvane -a against the floor and its peers"
json=()
if [ -n "${BENCH_JSON:-}" ]; then
  json=(--json "$BENCH_JSON" --title "ruvane -a: $((bytes / 1000000)) MB of C headers in one file, output to /dev/null")
fi
"$here/compare.sh" "${json[@]}" "$rounds" "$bytes" \
  --group floor "bare read (1 MiB buffer)" "'$bare' '$corpus'" \
  "wc -l" "wc -l '$corpus' > /dev/null" \
  --group ours "ruvane -a" "'$bin' -a '$corpus' > /dev/null; true" \
  --group peer "grep -c TAB + mawk length>80" "grep -c \"\$(printf '\\t')\" '$corpus' > /dev/null; mawk 'length > 80' '$corpus' > /dev/null"

echo
echo "2. -v with nothing to report ($(stat -c %s "$clean") bytes)"
"$here/compare.sh" "$rounds" "$(stat -c %s "$clean")" \
  "ruvane -a -v (clean)" "'$bin' -a -v '$clean' > /dev/null" \
  "ruvane -a (clean)" "'$bin' -a '$clean' > /dev/null" \
  "ruvane -t -v (clean)" "'$bin' -t -v '$clean' > /dev/null" \
  "ruvane -t (clean)" "'$bin' -t '$clean' > /dev/null"

echo
echo "3. one giant line against ordinary text, $bytes bytes each"
"$here/compare.sh" "$rounds" "$bytes" \
  "-a text, file" "'$bin' -a '$corpus' > /dev/null; true" \
  "-a giant, file" "'$bin' -a '$giant' > /dev/null; true" \
  "-a giant with NULs, file" "'$bin' -a '$giant_nul' > /dev/null; true" \
  "-a text, pipe" "cat '$corpus' | '$bin' -a /dev/stdin > /dev/null; true" \
  "-a giant, pipe" "cat '$giant' | '$bin' -a /dev/stdin > /dev/null; true" \
  "-a -v text, file" "'$bin' -a -v '$corpus' > /dev/null; true" \
  "-a -v giant, file" "'$bin' -a -v '$giant' > /dev/null; true" \
  "-a -v giant with NULs, file" "'$bin' -a -v '$giant_nul' > /dev/null; true" \
  "-a -v text, pipe" "cat '$corpus' | '$bin' -a -v /dev/stdin > /dev/null; true" \
  "-a -v giant, pipe" "cat '$giant' | '$bin' -a -v /dev/stdin > /dev/null; true"

files="$out/headers-7000.list"
head -z -n 7000 "$out/headers.list" > "$files"
echo
echo "4. 7000 files, $(xargs -0 cat < "$files" | wc -c) bytes:"
"$here/compare.sh" "$rounds" 0 \
  "ruvane -a (7000 files)" "xargs -0 -x '$bin' -a < '$files' > /dev/null; true" \
  "wc -l (7000 files)" "xargs -0 -x wc -l < '$files' > /dev/null"
