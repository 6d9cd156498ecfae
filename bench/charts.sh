#!/usr/bin/env bash
# Makes the speed figures again, all from one run: runs bench/ruvane.sh,
# bench/pelkin.sh and bench/lexorin.sh with their times written as JSON into
# docs/images/ (bench-ruvane.json, bench-pelkin.json, bench-lexorin.json),
# then, from that JSON alone, draws one SVG chart per deliverable beside it,
# writes docs/benchmarks.md, and writes the README's speed block between its
# lines <!-- bench:begin --> and <!-- bench:end --> (it stops with an error,
# and writes nothing there, when they are missing). The figures are only as
# steady as the machine: run it on a quiet one.
#
# usage: bench/charts.sh [ROUNDS] [--readme FILE]
#                                run the benchmarks (default 15 rounds each,
#                                about 10 minutes on two cores), then draw and
#                                write as below
#        bench/charts.sh --draw [--readme FILE]
#                                draw the charts and write the page and the
#                                README's block again from the JSON there
#   --readme FILE   the file whose speed block to write (default README.md)
#   BENCH_NOTE=TEXT a remark on the run for the page (e.g. what else ran)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
images=docs/images
mkdir -p "$images"
tools=(ruvane pelkin lexorin)
draw_only=false rounds=15 readme=README.md
while [ $# -gt 0 ]; do
  case $1 in
  --draw) draw_only=true; shift ;;
  --readme) readme=$2; shift 2 ;;
  [0-9]*) rounds=$1; shift ;;
  *) echo "usage: bench/charts.sh [ROUNDS | --draw] [--readme FILE]" >&2; exit 2 ;;
  esac
done
if ! command -v gnuplot > /dev/null; then
  if [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; then
    { apt-get update && apt-get install -y gnuplot-nox; } >&2
  fi
  command -v gnuplot > /dev/null || {
    echo "charts.sh: gnuplot draws the charts: apt-get install gnuplot-nox" >&2
    exit 1
  }
fi

if ! $draw_only; then
  load=$(cut -d' ' -f1 /proc/loadavg 2> /dev/null || echo 0)
  if awk -v l="$load" -v c="$(nproc)" 'BEGIN {exit !(l > c / 4)}'; then
    echo "charts.sh: the load average is $load on $(nproc) cores; the spread will be wide" >&2
  fi
  for tool in "${tools[@]}"; do
    echo "== bench/$tool.sh $rounds"
    BENCH_JSON=$root/$images/bench-$tool.json bash "bench/$tool.sh" "$rounds"
  done
fi
results=()
for tool in "${tools[@]}"; do
  results+=("$images/bench-$tool.json")
  python3 bench/figures.py chart "$images/bench-$tool.json" "$images/bench-$tool.svg"
done
python3 bench/figures.py page docs/benchmarks.md "${results[@]}"
python3 bench/figures.py readme "$readme" "${results[@]}"
