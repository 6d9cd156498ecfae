#!/usr/bin/env bash
# Times the Lexorin queries that read a whole dictionary on about 1.5 GB of
# real words: Debian's wamerican-insane list, each word repeated and the
# whole sorted as LC_ALL=C sort -f sorts it, as the README says a dictionary
# should be. Each query is a whole process, a small program making one query
# (bench/lexorin_bench.cpp), start-up and all, timed side by side with:
#   - the floor, a bare read of the file in the library's block size by the
#     same program, which does nothing with the bytes at all;
#   - the peers `wc -l` (a newline count that does little more than move the
#     bytes), `LC_ALL=C wc -w` and a plain `ifstream >> string` loop.
# Then GetInfo's scan with each word-scan kernel of this build forced, so
# that one can see what each brings, against the same floor.
# The ratios to `wc -l` are printed next to the goals they are held to.
#
# usage: bench/lexorin.sh [ROUNDS]        (default 15 rounds)
#   BENCH_JSON=FILE bench/lexorin.sh      also writes every table's times to
#                                         FILE, for bench/figures.py
#   BUILD_DIR=DIR                         the release build to make and time
#                                         (default build/bench)
#   LEXORIN_MB=N                          the dictionary's size in MB (1500)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cd "$root"
rounds=${1:-15}
words=/usr/share/dict/american-english-insane
build=${BUILD_DIR:-build/bench}
case $build in /*) ;; *) build=$root/$build ;; esac

if [ ! -f "$words" ]; then
  apt-get update && apt-get install -y wamerican-insane
fi

# Each word repeated k times after one sort gives the same file as k copies
# of the list sorted together, in a fraction of the time.
want=$((${LEXORIN_MB:-1500} * 1000 * 1000))
mkdir -p bench/out
dict=$root/bench/out/lexorin-insane-${LEXORIN_MB:-1500}mb.txt
if [ ! -f "$dict" ] || [ "$(stat -c %s "$dict")" -lt "$want" ]; then
  copies=$(((want + $(stat -c %s "$words") - 1) / $(stat -c %s "$words")))
  LC_ALL=C sort -f "$words" | awk -v k="$copies" '{ for (i = 0; i < k; i++) print }' \
    > "$dict.tmp"
  mv "$dict.tmp" "$dict"
fi
bytes=$(stat -c %s "$dict")

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTEXTKIT_BENCH=ON -DTEXTKIT_TESTS=OFF > /dev/null
cmake --build "$build" --target lexorin_bench > /dev/null
bin=$build/bench/lexorin_bench

echo "dictionary: $dict, $bytes bytes, $(LC_ALL=C wc -w < "$dict") words"
"$bin" info "$dict"
kernels=$("$bin" kernels | cut -d' ' -f1 | paste -sd, - | sed 's/,/, /g')
used=$("$bin" kernels | sed -n 's/ (used)$//p')
echo "word-scan kernels here: $kernels; the queries use $used"
cat "$dict" > /dev/null # into the page cache before the first round
mb=$((bytes / 1000000))
tables=$(mktemp -d)
trap 'rm -rf "$tables"' EXIT
json() {
  [ -z "${BENCH_JSON:-}" ] || echo --json "$tables/$1.json"
}

echo
echo "1. the whole-file queries against the floor and the peers"
# shellcheck disable=SC2046
bash "$here/compare.sh" $(json 1-main) --id main \
  --title "Lexorin: whole-file queries on a $mb MB word list" \
  --about "Each query as a whole process, bench/lexorin_bench.cpp making one query, on \
Debian's wamerican-insane list with each word repeated to $mb MB, sorted: \`GetInfo\`, \
\`SpellCheck\` of a word past every word, \`WordsStartingWith\`, \`WordLengths\` and \
\`AcronymToWord\` of an acronym of Z, whose words come last, so that each reads the whole \
file. Against a bare read of the file in the library's block size by the same program \
(the floor), and the peers \`wc -l\`, \`LC_ALL=C wc -w\` and a plain \`std::ifstream >> \
std::string\` loop. The queries used the $used word-scan kernel (this build has: \
$kernels)." \
  --goal "GetInfo" "wc -l" 0.9 --goal "SpellCheck" "wc -l" 0.9 \
  --goal "WordsStartingWith" "wc -l" 0.9 --goal "WordLengths" "wc -l" 1.2 \
  --goal "AcronymToWord" "wc -l" 1.2 \
  --goal "GetInfo" "bare read" 1.5 --goal "SpellCheck" "bare read" 1.4 \
  --goal "WordLengths" "bare read" 1.7 \
  "$rounds" "$bytes" \
  --role floor "bare read" "'$bin' read '$dict' > /dev/null" \
  --role ours "GetInfo" "'$bin' info '$dict' > /dev/null" \
  "SpellCheck" "'$bin' spell '$dict' > /dev/null" \
  "WordsStartingWith" "'$bin' first '$dict' > /dev/null" \
  "WordLengths" "'$bin' lengths '$dict' > /dev/null" \
  "AcronymToWord" "'$bin' acronym '$dict' > /dev/null" \
  --role peer "wc -l" "wc -l < '$dict' > /dev/null" \
  "LC_ALL=C wc -w" "LC_ALL=C wc -w < '$dict' > /dev/null" \
  "ifstream >> string loop" "'$bin' stream '$dict' > /dev/null"

kernel_runs=()
for k in $("$bin" kernels | cut -d' ' -f1); do
  kernel_runs+=("GetInfo, $k kernel" "'$bin' scan-$k '$dict' > /dev/null")
done
echo
echo "2. GetInfo's scan with each kernel"
# shellcheck disable=SC2046
bash "$here/compare.sh" $(json 2-kernels) --id kernels \
  --title "GetInfo with each word-scan kernel" \
  --about "GetInfo's scan with each word-scan kernel that this build has and this CPU \
runs, forced, on the same word list, against the same bare read." \
  "$rounds" "$bytes" \
  --role floor "bare read" "'$bin' read '$dict' > /dev/null" \
  --role ours "${kernel_runs[@]}"

if [ -n "${BENCH_JSON:-}" ]; then
  python3 "$here/figures.py" merge "$BENCH_JSON" --tool lexorin --chart main \
    --build "$build" "$tables"/*.json
  echo "wrote $BENCH_JSON"
fi
