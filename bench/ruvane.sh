#!/usr/bin/env bash
# Times ruvane on about 1 GB of real C headers (the headers of /usr/include,
# repeated), all commands of a table interleaved, on the same file:
#   1. `ruvane -a` against the floor, a bare read loop (read(2) into a 1 MiB
#      buffer, nothing else), and the peers `wc -l` (a vectorised line count
#      that only has to move the same bytes) and the pair `grep -c` of a TAB
#      plus `mawk 'length > 80'` that answers the same two questions;
#   2. `-v` where there is nothing to report: `ruvane -a -v` and `ruvane -t -v`
#      on the headers with TABs expanded and lines cut at 80, against the same
#      runs without -v, which they should cost no more than;
#   3. one giant line (no line feed in the whole file, TABs in it) against
#      ordinary text of the same size, from the file and through a pipe, with
#      and without -v, and a giant line with NUL bytes in it: the same bytes
#      per second is the aim;
#   4. 7,000 separate headers named in one command, where the cost of each
#      file's opening and summaries shows.
# Each run reads the whole gigabyte, some 0.2 s even for the floor, so that
# a stray millisecond of the machine does not move the ratios.
#
# usage: bench/ruvane.sh [ROUNDS]     (default 15 rounds)
#   BENCH_JSON=FILE bench/ruvane.sh   also writes every table's times to FILE,
#                                     for bench/figures.py (the chart: table 1)
#   BUILD_DIR=DIR                     the release build to make and time
#                                     (default build/bench)
#   RUVANE_MB=N                       the size of the input in MB (default 1000)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cd "$root"
rounds=${1:-15}
out="$root/bench/out"
build=${BUILD_DIR:-build/bench}
case $build in /*) ;; *) build=$root/$build ;; esac
mkdir -p "$out"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTEXTKIT_BENCH=ON -DTEXTKIT_TESTS=OFF > /dev/null
cmake --build "$build" --target ruvane bare_read > /dev/null
bin="$build/ruvane/ruvane"
bare="$build/bench/bare_read"

# The inputs, made once and kept in bench/out (not in git).
want=$((${RUVANE_MB:-1000} * 1000 * 1000))
corpus="$out/headers-${RUVANE_MB:-1000}mb.txt"
if [ ! -f "$corpus" ] || [ "$(stat -c %s "$corpus")" -lt "$want" ]; then
  find /usr/include -type f -name '*.h' -size -2M -print0 | sort -z > "$out/headers.list"
  : > "$corpus.tmp"
  while [ "$(stat -c %s "$corpus.tmp")" -lt "$want" ]; do
    xargs -0 cat < "$out/headers.list" >> "$corpus.tmp"
  done
  head -c "$want" "$corpus.tmp" > "$corpus"
  rm -f "$corpus.tmp"
fi
bytes=$(stat -c %s "$corpus")
# The same text with nothing to report: no TAB, no line over 80 bytes.
clean="${corpus%.txt}-clean.txt"
if [ ! -f "$clean" ] || [ "$clean" -ot "$corpus" ]; then
  expand "$corpus" | cut -b 1-80 > "$clean"
fi
# One line as long as the corpus, a TAB every 1,000 bytes; and the same
# with a NUL byte every 10 MB, which ends each stretch's text early.
giant="${corpus%.txt}-giant.txt"
giant_nul="${corpus%.txt}-giant-nul.txt"
if [ ! -f "$giant" ] || [ "$(stat -c %s "$giant")" -ne "$bytes" ] ||
   [ ! -f "$giant_nul" ] || [ "$(stat -c %s "$giant_nul")" -ne "$bytes" ]; then
  { head -c 999 /dev/zero | tr '\0' a; printf '\t'; } > "$out/giant-1k"
  for _ in $(seq 1000); do cat "$out/giant-1k"; done > "$out/giant-1m"
  for _ in $(seq $((bytes / 1000000 + 1))); do cat "$out/giant-1m"; done |
    head -c "$bytes" > "$giant"
  { head -c 9999999 /dev/zero | tr '\0' a; printf '\0'; } > "$out/giant-nul-10m"
  for _ in $(seq $((bytes / 10000000 + 1))); do cat "$out/giant-nul-10m"; done |
    head -c "$bytes" > "$giant_nul"
  rm -f "$out/giant-1k" "$out/giant-1m" "$out/giant-nul-10m"
fi
files="$out/headers-7000.list"
find /usr/include -type f -name '*.h' -size -2M -print0 | sort -z | head -z -n 7000 > "$files"
files_bytes=$(xargs -0 cat < "$files" | wc -c)
# Into the page cache, so that every round reads from memory.
for f in "$corpus" "$clean" "$giant" "$giant_nul"; do cat "$f" > /dev/null; done
xargs -0 cat < "$files" > /dev/null

mb=$((bytes / 1000000))
echo "corpus: $bytes bytes, $(wc -l < "$corpus") lines"
status=0
"$bin" -a "$corpus" || status=$?
echo "(ruvane -a exit status: $status)"
tables=$(mktemp -d)
trap 'rm -rf "$tables"' EXIT
json() {
  [ -z "${BENCH_JSON:-}" ] || echo --json "$tables/$1.json"
}

echo
echo "1. ruvane -a against the floor and its peers"
# shellcheck disable=SC2046
bash "$here/compare.sh" $(json 1-main) --id main \
  --title "ruvane -a on $mb MB of C headers in one file" \
  --about "\`ruvane -a\` (every check: TABs, long lines, the summary) on the C headers of \
/usr/include, repeated to $mb MB in one file, against a bare read of the file (read(2) \
into a 1 MiB buffer, bench/bare_read.cpp, the floor), \`wc -l\` on the same file (a peer: \
a vectorised line count that only moves the bytes) and \`grep -c\` of a TAB plus \`mawk \
'length > 80'\`, which answer the same two questions between them. ruvane's summary goes \
to /dev/null." \
  --goal "ruvane -a" "bare read" 1.3 --pair "ruvane -a" "wc -l" \
  --pair "grep -c TAB + mawk length>80" "ruvane -a" \
  "$rounds" "$bytes" \
  --role floor "bare read" "'$bare' '$corpus'" \
  --role ours "ruvane -a" "'$bin' -a '$corpus' > /dev/null; true" \
  --role peer "wc -l" "wc -l '$corpus' > /dev/null" \
  "grep -c TAB + mawk length>80" \
  "grep -c \"\$(printf '\\t')\" '$corpus' > /dev/null; mawk 'length > 80' '$corpus' > /dev/null"

echo
echo "2. -v with nothing to report ($(stat -c %s "$clean") bytes)"
# shellcheck disable=SC2046
bash "$here/compare.sh" $(json 2-verbose) --id verbose \
  --title "-v with nothing to report" \
  --about "The same headers with every TAB expanded and every line cut at 80 bytes, so \
that there is nothing to report: \`-v\`, which lists each finding, should then cost no \
more than the run without it." \
  --pair "ruvane -a -v" "ruvane -a" --pair "ruvane -t -v" "ruvane -t" \
  "$rounds" "$(stat -c %s "$clean")" \
  --role ours "ruvane -a -v" "'$bin' -a -v '$clean' > /dev/null" \
  "ruvane -a" "'$bin' -a '$clean' > /dev/null" \
  "ruvane -t -v" "'$bin' -t -v '$clean' > /dev/null" \
  "ruvane -t" "'$bin' -t '$clean' > /dev/null"

echo
echo "3. one giant line against ordinary text, $bytes bytes each"
# shellcheck disable=SC2046
bash "$here/compare.sh" $(json 3-giant) --id giant \
  --title "One $mb MB line against ordinary text" \
  --about "One line as long as the corpus, with no line feed at all and a TAB every 1,000 \
bytes, and the same line with a NUL byte every 10 MB, against the headers of the same \
size (in which \`-v\` has every finding to write out): from the file and through a pipe, \
with and without \`-v\`. The aim is the same bytes per second whatever the lines." \
  --pair "-a giant, file" "-a text, file" --pair "-a giant with NULs, file" "-a text, file" \
  --pair "-a giant, pipe" "-a text, pipe" --pair "-a -v giant, file" "-a -v text, file" \
  --pair "-a -v giant with NULs, file" "-a -v text, file" \
  --pair "-a -v giant, pipe" "-a -v text, pipe" \
  "$rounds" "$bytes" \
  --role ours "-a text, file" "'$bin' -a '$corpus' > /dev/null; true" \
  "-a giant, file" "'$bin' -a '$giant' > /dev/null; true" \
  "-a giant with NULs, file" "'$bin' -a '$giant_nul' > /dev/null; true" \
  "-a text, pipe" "cat '$corpus' | '$bin' -a /dev/stdin > /dev/null; true" \
  "-a giant, pipe" "cat '$giant' | '$bin' -a /dev/stdin > /dev/null; true" \
  "-a -v text, file" "'$bin' -a -v '$corpus' > /dev/null; true" \
  "-a -v giant, file" "'$bin' -a -v '$giant' > /dev/null; true" \
  "-a -v giant with NULs, file" "'$bin' -a -v '$giant_nul' > /dev/null; true" \
  "-a -v text, pipe" "cat '$corpus' | '$bin' -a -v /dev/stdin > /dev/null; true" \
  "-a -v giant, pipe" "cat '$giant' | '$bin' -a -v /dev/stdin > /dev/null; true"

echo
echo "4. 7000 files, $files_bytes bytes:"
# shellcheck disable=SC2046
bash "$here/compare.sh" $(json 4-files) --id files \
  --title "7,000 separate headers in one command" \
  --about "The first 7,000 headers of /usr/include, $((files_bytes / 1000000)) MB, named in \
one command, where the cost of opening each file and of its summary shows." \
  --pair "ruvane -a, 7000 files" "wc -l, 7000 files" \
  "$rounds" "$files_bytes" \
  --role ours "ruvane -a, 7000 files" "xargs -0 -x '$bin' -a < '$files' > /dev/null; true" \
  --role peer "wc -l, 7000 files" "xargs -0 -x wc -l < '$files' > /dev/null"

if [ -n "${BENCH_JSON:-}" ]; then
  python3 "$here/figures.py" merge "$BENCH_JSON" --tool ruvane --chart main \
    --build "$build" "$tables"/*.json
  echo "wrote $BENCH_JSON"
fi
