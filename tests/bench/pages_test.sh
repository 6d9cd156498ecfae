#!/usr/bin/env bash
# docs/benchmarks.md and the README's speed block are made by
# bench/figures.py from the measured JSON in docs/images/ and the templates
# bench/*.md.in: made again here from the same JSON, they must come out as
# committed, so that a template, the JSON and the pages never disagree.
# Needs python3 only (the charts, which need gnuplot, are not drawn); skipped
# without it.
#
# usage: pages_test.sh SOURCE_DIR
set -eu
src=$1
command -v python3 > /dev/null || { echo "python3 not found: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=()
for tool in ruvane pelkin lexorin; do
  results+=("$src/docs/images/bench-$tool.json")
done
cp "$src/README.md" "$work/README.md"
python3 "$src/bench/figures.py" page "$work/benchmarks.md" "${results[@]}"
python3 "$src/bench/figures.py" readme "$work/README.md" "${results[@]}"
status=0
diff -u "$src/docs/benchmarks.md" "$work/benchmarks.md" || status=1
diff -u "$src/README.md" "$work/README.md" || status=1
if [ $status -ne 0 ]; then
  echo "the pages differ from what bench/figures.py makes of docs/images/bench-*.json" >&2
  exit 1
fi
echo "docs/benchmarks.md and the README's speed block are as bench/figures.py makes them"
