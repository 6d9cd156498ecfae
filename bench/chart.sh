#!/usr/bin/env bash
# Draws one bar chart (SVG) from the JSON that compare.sh writes: each
# command's median time as a ratio to the first command of the group
# "floor" (a bare read, `cat` of the output, `wc -l`: what only moves the
# bytes), our tool, its peers and the floor in three colours, with the
# machine and the date in the caption. Drawn by gnuplot (Debian: gnuplot-nox).
#
# usage: bench/chart.sh RESULTS.json CHART.svg
set -eu
json=$1 svg=$2
for tool in gnuplot python3; do
  if ! command -v "$tool" > /dev/null; then
    echo "chart.sh: $tool is needed (apt-get install gnuplot-nox python3)" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The rows as tab-separated values (label, ratio, group number, the ratio
# as shown on its bar), and the chart's settings as gnuplot lines.
python3 - "$json" "$work/rows.tsv" > "$work/settings.gp" << 'PY'
import json, math, sys
results = json.load(open(sys.argv[1]))
commands = [c for c in results["commands"] if c["median_s"] > 0]
floors = [c for c in commands if c["group"] == "floor"]
if not floors:
    sys.exit("chart.sh: no command of the group floor to take the ratios to")
reference = floors[0]
groups = {"ours": 0, "peer": 1, "floor": 2}
with open(sys.argv[2], "w") as rows:
    for c in commands:
        ratio = c["median_s"] / reference["median_s"]
        shown = "%.2fx" % ratio if ratio < 10 else "%.1fx" % ratio if ratio < 100 else "%.0fx" % ratio
        rows.write("%s\t%.6f\t%d\t%s\n" % (c["label"], ratio, groups.get(c["group"], 1), shown))
ratios = [c["median_s"] / reference["median_s"] for c in commands]
def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'
low, high = min(ratios), max(ratios)
if high / low > 8:
    # Peers a hundred times slower would flatten everything else: a log axis.
    print("set logscale x 10")
    print("xmin = %g" % (10 ** math.floor(math.log10(low * 0.8))))
    print("xmax = %g" % (10 ** math.ceil(math.log10(high * 1.6))))
else:
    print("xmin = 0")
    print("xmax = %g" % (high * 1.25))
print("n = %d" % len(commands))
print("set title %s noenhanced" % quoted(results.get("title") or ""))
print("set xlabel %s noenhanced" % quoted(
    "median time / median time of '%s' (lower is faster; %d runs each)"
    % (reference["label"], results["rounds"])))
print("caption = %s" % quoted("%s, %s" % (results["machine"], results["date"])))
PY

rows=$(wc -l < "$work/rows.tsv")
height=$((150 + 36 * rows))
cat > "$work/chart.gp" << GP
set terminal svg size 860,$height dynamic font "DejaVu Sans,13" background rgb "white"
set output "$svg"
set datafile separator "\t"
load "$work/settings.gp"
set label 1 caption at screen 0.01, screen 0.02 left noenhanced font ",11" textcolor rgb "#555555"
set bmargin 5
set lmargin 34
set rmargin 9
set xrange [xmin:xmax]
set yrange [n - 0.4:-0.6]
set ytics scale 0 noenhanced
set xtics nomirror
set grid xtics lc rgb "#dddddd"
set border 3
set key outside top center horizontal nobox samplen 1.5
set style fill solid 0.85 noborder
bar(g, w) = (column(3) == g) ? column(2) : NaN
low = (xmin > 0) ? xmin : 0
plot "$work/rows.tsv" using (bar(0, 0)):0:(low):(bar(0, 0)):(\$0 - 0.35):(\$0 + 0.35):ytic(1) \
       with boxxyerror lc rgb "#1f6fb4" title "ours", \
     "" using (bar(1, 0)):0:(low):(bar(1, 0)):(\$0 - 0.35):(\$0 + 0.35) \
       with boxxyerror lc rgb "#9a9a9a" title "peers", \
     "" using (bar(2, 0)):0:(low):(bar(2, 0)):(\$0 - 0.35):(\$0 + 0.35) \
       with boxxyerror lc rgb "#3a9d5d" title "floor", \
     "" using 2:0:4 with labels left offset 0.6, 0 noenhanced notitle
GP
gnuplot "$work/chart.gp"
echo "wrote $svg"
