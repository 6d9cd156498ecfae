#!/usr/bin/env bash
# Times several commands side by side: the commands run interleaved, round
# after round, so that a busy moment of the machine hits all of them alike;
# then prints each command's median time, its fastest and slowest run, its
# throughput and its ratio to the floor, round by round, and the ratios
# asked for with --pair and --goal (bench/figures.py computes them all from
# the times).
#
# Each round is one call of hyperfine, which runs every command once through
# bash and takes off what starting that bash costs (it measures an empty
# shell first), so the figures are the commands' own and the ratios are not
# pulled toward 1 by a shell start in every figure. The order of the commands
# turns by one place each round, so that none always runs first or last.
#
# usage: compare.sh [OPTION...] ROUNDS BYTES [--role NAME] LABEL CMD
#                   [[--role NAME] LABEL CMD ...]
#   ROUNDS  how many times each command runs
#   BYTES   input size, for the MB/s column (0 to leave it out)
#   CMD     a bash command; its output should go to /dev/null
#   --role NAME   the commands after it have the role NAME: floor (at most
#                 one in a table: what only moves the bytes, the anchor of
#                 every ratio), ours or peer; --group is the same
# options:
#   --json FILE      also write the times to FILE as JSON (what
#                    bench/figures.py merges, draws and writes up)
#   --id ID          the table's name in the JSON (default: main)
#   --title TEXT     the table's title
#   --about TEXT     what the table times and why, for docs/benchmarks.md
#   --pair A B       also print the ratio of the command labelled A to B
#   --goal A B MAX   the same, and whether it is at most MAX
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if ! command -v hyperfine > /dev/null; then
  if [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; then
    { apt-get update && apt-get install -y hyperfine; } >&2
  fi
  if ! command -v hyperfine > /dev/null; then
    echo "compare.sh: hyperfine times the commands and is not installed;" >&2
    echo "  install it with 'apt-get install hyperfine' (Debian, Ubuntu)," >&2
    echo "  'brew install hyperfine' (macOS) or 'cargo install hyperfine'" >&2
    exit 1
  fi
fi
if ! command -v python3 > /dev/null; then
  echo "compare.sh: python3 computes the figures and is not installed" >&2
  exit 1
fi

json="" id=main title="" about=""
pairs=()
us=$'\x1f' # joins a pair's labels and goal: a label may hold anything but this
while [ $# -gt 0 ]; do
  case $1 in
  --json) json=$2; shift 2 ;;
  --id) id=$2; shift 2 ;;
  --title) title=$2; shift 2 ;;
  --about) about=$2; shift 2 ;;
  --pair) pairs+=("$2$us$3$us"); shift 3 ;;
  --goal) pairs+=("$2$us$3$us$4"); shift 4 ;;
  *) break ;;
  esac
done
rounds=$1 bytes=$2
shift 2
labels=() cmds=() roles=()
role=""
while [ $# -ge 2 ]; do
  if [ "$1" = --role ] || [ "$1" = --group ]; then
    role=$2
    shift 2
    continue
  fi
  labels+=("$1") cmds+=("$2") roles+=("$role")
  shift 2
done
n=${#labels[@]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_start=$(cut -d' ' -f1 /proc/loadavg 2> /dev/null || echo 0)
started=$SECONDS
declare -A times
for ((r = 0; r < rounds; r++)); do
  # Each command is named by its index, which is all that comes back in the
  # CSV file: the command strings themselves may hold commas and quotes.
  args=()
  for ((k = 0; k < n; k++)); do
    i=$(((k + r) % n))
    args+=(--command-name "c$i" "${cmds[$i]}")
  done
  if ! hyperfine --shell=bash --runs 1 --style basic --export-csv "$work/round.csv" \
      "${args[@]}" > "$work/log" 2>&1; then
    # hyperfine stops at the first command that fails; its header is the
    # last one in the log.
    i=$(grep -o 'Benchmark [0-9]*: c[0-9]*' "$work/log" | tail -n 1 | sed 's/.*: c//')
    echo "failed: ${cmds[${i:-0}]}" >&2
    grep -v '^ *$' "$work/log" | tail -n 3 >&2
    exit 1
  fi
  # The mean of one run is that run's time in seconds, with the shell's
  # start taken off; kept as hyperfine gives it, one per round, in order.
  while IFS=, read -r name mean _; do
    if [[ $name =~ ^c([0-9]+)$ ]]; then
      times[${BASH_REMATCH[1]}]+="${times[${BASH_REMATCH[1]}]:+, }$(printf '%.6f' "$mean")"
    fi
  done < "$work/round.csv"
done
load_end=$(cut -d' ' -f1 /proc/loadavg 2> /dev/null || echo 0)

# A JSON string: backslashes and double quotes escaped, control bytes
# dropped (a TAB in a command is written as \t, as bash's $'\t' would).
jstr() {
  local v=${1//\\/\\\\}
  v=${v//\"/\\\"}
  v=${v//$'\t'/\\t}
  printf '"%s"' "$(printf '%s' "$v" | tr -d '\000-\037')"
}
# The commands as the page shows them: paths inside the checkout relative
# to its top, where the scripts run them from.
rel() {
  printf '%s' "${1//"$root/"/}"
}
out=${json:-$work/table.json}
{
  printf '{\n  "id": %s,\n  "title": %s,\n  "about": %s,\n' \
    "$(jstr "$id")" "$(jstr "$title")" "$(jstr "$about")"
  printf '  "rounds": %d,\n  "bytes": %d,\n  "load": [%s, %s],\n  "took_s": %d,\n' \
    "$rounds" "$bytes" "$load_start" "$load_end" $((SECONDS - started))
  printf '  "pairs": ['
  for ((p = 0; p < ${#pairs[@]}; p++)); do
    IFS=$us read -r a b goal <<< "${pairs[$p]}"
    printf '%s\n    {"of": %s, "to": %s, "goal": %s}' "$([ $p -gt 0 ] && echo ,)" \
      "$(jstr "$a")" "$(jstr "$b")" "${goal:-null}"
  done
  printf '\n  ],\n  "commands": [\n'
  for ((i = 0; i < n; i++)); do
    printf '    {"label": %s, "role": %s, "command": %s,\n     "times_s": [%s]}%s\n' \
      "$(jstr "${labels[$i]}")" "$(jstr "${roles[$i]}")" "$(jstr "$(rel "${cmds[$i]}")")" \
      "${times[$i]}" "$([ $i -lt $((n - 1)) ] && echo ,)"
  done
  printf '  ]\n}\n'
} > "$out"
python3 "$here/figures.py" summary "$out"
