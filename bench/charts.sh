#!/usr/bin/env bash
# Makes the README's speed charts again: runs bench/ruvane.sh,
# bench/pelkin.sh and bench/lexorin.sh with their results written as JSON,
# then draws one SVG per deliverable with bench/chart.sh. The JSON and the
# SVG files go to docs/images/ (bench-ruvane, bench-pelkin, bench-lexorin).
# The figures are only as steady as the machine: run it on a quiet one.
#
# usage: bench/charts.sh [ROUNDS]   run the benchmarks (default 7 rounds), draw
#        bench/charts.sh --draw     draw again from the JSON already there
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
images=docs/images
mkdir -p "$images"
tools=(ruvane pelkin lexorin)

if [ "${1:-}" != --draw ]; then
  rounds=${1:-7}
  load=$(cut -d' ' -f1 /proc/loadavg 2> /dev/null || echo 0)
  if awk -v l="$load" -v c="$(nproc)" 'BEGIN {exit !(l > c / 2)}'; then
    echo "charts.sh: the load average is $load on $(nproc) cores; the figures will be noisy" >&2
  fi
  for tool in "${tools[@]}"; do
    echo "== bench/$tool.sh"
    BENCH_JSON=$root/$images/bench-$tool.json bash "bench/$tool.sh" "$rounds"
  done
fi
for tool in "${tools[@]}"; do
  bash bench/chart.sh "$images/bench-$tool.json" "$images/bench-$tool.svg"
done
