#!/usr/bin/env bash
# Times several commands side by side: the commands run interleaved, round
# after round, so that a busy moment of the machine hits all of them alike;
# each command's median wall time is then printed with its throughput and its
# ratio to every other command's median.
#
# usage: compare.sh ROUNDS BYTES LABEL CMD [LABEL CMD ...]
#   ROUNDS  how many times each command runs
#   BYTES   input size, for the MB/s column (0 to leave it out)
#   CMD     a shell command; its output should go to /dev/null
set -u
rounds=$1 bytes=$2
shift 2
labels=() cmds=()
while [ $# -ge 2 ]; do
  labels+=("$1") cmds+=("$2")
  shift 2
done
n=${#labels[@]}
declare -A times
for ((r = 0; r < rounds; r++)); do
  for ((i = 0; i < n; i++)); do
    t0=$(date +%s%N)
    bash -c "${cmds[$i]}" || { echo "failed: ${cmds[$i]}" >&2; exit 1; }
    t1=$(date +%s%N)
    times[$i]+="$(( (t1 - t0) / 1000 )) "
  done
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
