#!/usr/bin/env bash
# Makes the README's pictures of what the programs print on a terminal, from
# their real output: `ruvane -a -v -c -f` on examples/demo.c and `pelkin -c`
# on examples/pelkin/hello.txt are run, their ANSI colours turned into HTML
# by aha, and each page photographed by headless Chromium at the size its
# text needs; optipng then makes the PNG files small. Run it again after a
# change of output to make the pictures anew.
#
# usage: docs/screenshots.sh        (writes docs/images/ruvane-color.png and
#                                    docs/images/pelkin-color.png)
# needs: aha, chromium, fonts-dejavu-core, optipng (Debian packages)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
for tool in aha chromium optipng; do
  if ! command -v "$tool" > /dev/null; then
    echo "screenshots.sh: $tool is needed" \
         "(apt-get install aha chromium fonts-dejavu-core optipng)" >&2
    exit 1
  fi
done

build=build/release
cmake --preset release -DTEXTKIT_TESTS=OFF > /dev/null
cmake --build "$build" --target ruvane pelkin > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The terminal: DejaVu Sans Mono at 13 px, whose every character is 0.602 em
# wide, lines 17 px apart, TABs every 8 columns.
font_px=13
char_px=7.826
line_px=17
pad_px=14

# usage: shoot NAME COMMAND...   runs COMMAND in the top folder and writes
# docs/images/NAME.png of the prompt line and of what it printed.
shoot() {
  local name=$1
  shift
  local shown="\$ ${*}"
  shown=${shown//$root\/$build\/ruvane\//}
  shown=${shown//$root\/$build\/pelkin\//}
  {
    printf '\033[0;37m%s\033[0m\n' "$shown"
    "$@" || true
  } > "$work/$name.ansi"
  # The size the text needs, in columns (TABs expanded) and lines.
  local cols lines width height
  cols=$(sed 's/\x1b\[[0-9;]*m//g' "$work/$name.ansi" | expand |
         awk '{ if (length > m) m = length } END { print m }')
  lines=$(wc -l < "$work/$name.ansi")
  width=$(awk -v c="$cols" -v w="$char_px" -v p="$pad_px" \
              'BEGIN { printf "%d", c * w + 2 * p + 4 }')
  height=$((lines * line_px + 2 * pad_px))
  # aha names the colours by classes; the terminal's palette (that of a
  # common editor's dark terminal, legible on dark grey) comes after its own
  # rules and wins over them.
  cat > "$work/$name.css" << CSS
<style type="text/css">
html, body { margin: 0; background-color: #1e1e1e; color: #cccccc; }
pre { margin: 0; padding: ${pad_px}px; tab-size: 8;
      font: ${font_px}px/${line_px}px "DejaVu Sans Mono", monospace; }
.reset, .white { color: #e5e5e5; } .bg-reset { background-color: #1e1e1e; }
.dimgray { color: #666666; } .red { color: #cd3131; } .green { color: #0dbc79; }
.yellow { color: #e5e510; } .blue { color: #2472c8; } .purple { color: #bc3fbc; }
.cyan { color: #11a8cd; }
.bg-black { background-color: #000000; } .bg-red { background-color: #cd3131; }
.bg-green { background-color: #0dbc79; } .bg-yellow { background-color: #e5e510; }
.bg-blue { background-color: #2472c8; } .bg-purple { background-color: #bc3fbc; }
.bg-cyan { background-color: #11a8cd; } .bg-white { background-color: #e5e5e5; }
.highlighted { filter: none; }
.highlighted.dimgray { color: #666666; } .highlighted.red { color: #f14c4c; }
.highlighted.green { color: #23d18b; } .highlighted.yellow { color: #f5f543; }
.highlighted.blue { color: #3b8eea; } .highlighted.purple { color: #d670d6; }
.highlighted.cyan { color: #29b8db; } .highlighted.white { color: #e5e5e5; }
.highlighted.bg-blue { background-color: #3b8eea; }
.highlighted.bg-red { background-color: #f14c4c; }
</style>
CSS
  aha --black --stylesheet --title "$name" < "$work/$name.ansi" |
    awk -v css="$work/$name.css" \
        '/<\/head>/ { while ((getline line < css) > 0) print line } { print }' \
    > "$work/$name.html"
  mkdir -p "$work/profile-$name"
  timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile-$name" --hide-scrollbars --force-device-scale-factor=1 \
    --window-size="$width,$height" --screenshot="$work/$name.png" "file://$work/$name.html" \
    > "$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; exit 1; }
  optipng -quiet -o5 "$work/$name.png"
  mkdir -p docs/images
  cp "$work/$name.png" "docs/images/$name.png"
  echo "docs/images/$name.png: ${width}x${height}, $(stat -c %s "docs/images/$name.png") bytes"
}

shoot ruvane-color "$root/$build/ruvane/ruvane" -a -v -c -f examples/demo.c
shoot pelkin-color "$root/$build/pelkin/pelkin" -c examples/pelkin/hello.txt
