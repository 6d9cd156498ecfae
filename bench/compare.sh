#!/usr/bin/env bash
# Times several commands side by side: the commands run interleaved, round
# after round, so that a busy moment of the machine hits all of them alike;
# each command's median wall time is then printed with its throughput and its
# ratio to every other command's median.
#
# Each round is one call of hyperfine, which runs every command once through
# bash and takes off what starting that bash costs (it measures an empty
# shell first), so the figures are the commands' own and the ratios are not
# pulled toward 1 by a shell start in every figure. The order of the commands
# turns by one place each round, so that none always runs first or last.
#
# usage: compare.sh [--json FILE [--title TEXT]] ROUNDS BYTES [--group NAME] LABEL CMD
#                   [[--group NAME] LABEL CMD ...]
#   ROUNDS  how many times each command runs
#   BYTES   input size, for the MB/s column (0 to leave it out)
#   CMD     a bash command; its output should go to /dev/null
#   --json FILE   also write the results to FILE as JSON: the title, the
#                 machine and the date, and for each command its label, its
#                 group, its median and every run's time, in seconds (what
#                 bench/chart.sh draws)
#   --group NAME  the commands after it belong to the group NAME (for the
#                 chart: ours, peer or floor); until the first, to none
set -u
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

json="" title=""
while [ $# -gt 0 ]; do
  case $1 in
  --json) json=$2; shift 2 ;;
  --title) title=$2; shift 2 ;;
  *) break ;;
  esac
done
rounds=$1 bytes=$2
shift 2
labels=() cmds=() groups=()
group=""
while [ $# -ge 2 ]; do
  if [ "$1" = --group ]; then
    group=$2
    shift 2
    continue
  fi
  labels+=("$1") cmds+=("$2") groups+=("$group")
  shift 2
done
n=${#labels[@]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
  # start taken off; kept in microseconds.
  while IFS=, read -r name mean _; do
    if [[ $name =~ ^c([0-9]+)$ ]]; then
      times[${BASH_REMATCH[1]}]+="$(awk -v s="$mean" 'BEGIN {printf "%.0f", s * 1e6}') "
    fi
  done < "$work/round.csv"
done
medians=()
for ((i = 0; i < n; i++)); do
  medians[$i]=$(printf '%s\n' ${times[$i]} | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}')
done
printf '%-34s %12s %10s\n' "command" "median (s)" "MB/s"
for ((i = 0; i < n; i++)); do
  us=${medians[$i]}
  if [ "$bytes" -gt 0 ] && [ "$us" -gt 0 ]; then
    mbs=$(awk -v b="$bytes" -v us="$us" 'BEGIN {printf "%.0f", b / us}')
  else
    mbs=-
  fi
  printf '%-34s %12s %10s\n' "${labels[$i]}" "$(awk -v us="$us" 'BEGIN {printf "%.4f", us / 1e6}')" "$mbs"
done
echo
echo "ratios (row time / column time; below 1 means the row is faster):"
printf '%-34s' ""
for ((j = 0; j < n; j++)); do printf ' %10.10s' "${labels[$j]}"; done
echo
for ((i = 0; i < n; i++)); do
  printf '%-34s' "${labels[$i]}"
  for ((j = 0; j < n; j++)); do
    printf ' %10s' "$(awk -v a="${medians[$i]}" -v b="${medians[$j]}" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')"
  done
  echo
done

# The same results as JSON, for the charts.
if [ -n "$json" ]; then
  # A JSON string: backslashes and double quotes escaped, control bytes
  # dropped (labels and the machine's name have none worth keeping).
  jstr() {
    local v=${1//\\/\\\\}
    v=${v//\"/\\\"}
    printf '"%s"' "$(printf '%s' "$v" | tr -d '\000-\037')"
  }
  cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2> /dev/null | head -n 1)
  [ -n "$cpu" ] || cpu=$(uname -m)
  mem=$(awk '/^MemTotal:/ {printf "%.0f", $2 / 1048576}' /proc/meminfo 2> /dev/null)
  machine="$cpu, $(nproc) cores${mem:+, $mem GiB}, $(uname -s) $(uname -r)"
  {
    printf '{\n  "title": %s,\n  "machine": %s,\n  "date": %s,\n' \
      "$(jstr "$title")" "$(jstr "$machine")" "$(jstr "$(date -u +%Y-%m-%d)")"
    printf '  "rounds": %d,\n  "bytes": %d,\n  "commands": [\n' "$rounds" "$bytes"
    for ((i = 0; i < n; i++)); do
      runs=$(printf '%s\n' ${times[$i]} | awk '{printf "%s%.6f", (NR > 1) ? ", " : "", $1 / 1e6}')
      printf '    {"label": %s, "group": %s, "median_s": %s, "times_s": [%s]}%s\n' \
        "$(jstr "${labels[$i]}")" "$(jstr "${groups[$i]}")" \
        "$(awk -v us="${medians[$i]}" 'BEGIN {printf "%.6f", us / 1e6}')" "$runs" \
        "$([ $i -lt $((n - 1)) ] && echo ,)"
    done
    printf '  ]\n}\n'
  } > "$json"
fi
