#!/usr/bin/env bash
# Draws one deliverable's bar chart (SVG) from the JSON that its script
# writes (BENCH_JSON=FILE bench/ruvane.sh): for each command of the chart's
# table, its time over the floor's time in the same round, the median of the
# rounds as a bar, the middle half of them as a thick line and all of them
# as a whisker, coloured by its role (ours, peer, floor), with the CPU and
# the number of rounds in the title. The work is bench/figures.py's; gnuplot
# draws (Debian: gnuplot-nox).
#
# usage: bench/chart.sh RESULTS.json CHART.svg
set -eu
if [ $# -ne 2 ]; then
  echo "usage: bench/chart.sh RESULTS.json CHART.svg" >&2
  exit 2
fi
for tool in gnuplot python3; do
  if ! command -v "$tool" > /dev/null; then
    echo "chart.sh: $tool is needed (apt-get install gnuplot-nox python3)" >&2
    exit 1
  fi
done
exec python3 "$(dirname "$0")/figures.py" chart "$1" "$2"
