#!/usr/bin/env bash
# A whole run of tarvik against the floor (bench/floor.c), the least work that answers the same
# questions, on the same embedded list: the instructions of each (callgrind) and their ratio, the
# median of the wall-time ratios of runs taken side by side, pinned to one CPU, and tarvik's peak
# resident size.
# Usage: bench/floor.sh [VALUES] [RUNS] [CPU]   (defaults: 1000000 61 1; builds under build-bench/)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
n=${1:-1000000}
runs=${2:-61}
cpu=${3:-1}
work=build-bench/floor-$n
mkdir -p "$work"
list="$PWD/$work/list.txt"
make_list "$n" "$list"
build_tarvik "$list" "$work/tarvik"
build_floor "$list" "$work/floor"
tarvik=$work/tarvik/tarvik
floor=$work/floor

measured_on
# A floor that answers differently measures nothing.
if ! cmp -s <("$tarvik") <("$floor"); then
  echo "the floor and tarvik disagree on $list" >&2
  exit 1
fi

awk -v t="$(instructions "$tarvik")" -v f="$(instructions "$floor")" -v n="$n" 'BEGIN {
  printf "instructions per value: tarvik %.2f, floor %.2f, tarvik / floor = %.3f (target: at most 1.25 at 10^6 values)\n",
         t / n, f / n, t / f }'
# The floor is B: the ratio printed is tarvik's time over the floor's.
read -r ratio tf tt < <(side_by_side "$floor" "$tarvik" "$runs" "$cpu")
awk -v r="$ratio" -v t="$tt" -v f="$tf" -v runs="$runs" 'BEGIN {
  printf "median of %d runs: tarvik / floor = %.3f (tarvik %.1f ms, floor %.1f ms; reported, no target)\n", runs, r, t, f }'

echo "peak resident: $(peak_kib "$tarvik") KiB (target: $memory_target = $(memory_target_kib "$list" "$n") KiB)"
