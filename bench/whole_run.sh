#!/usr/bin/env bash
# A whole run with a list of 10^6 values embedded, against `sort -n` of the same file: wall time
# (best of several runs) and peak resident size.
# Usage: bench/whole_run.sh [RUNS]   (default 7; builds its own tarvik under build-bench/)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
n=1000000
runs=${1:-7}
work=build-bench/whole-run
mkdir -p "$work"
list="$PWD/$work/list.txt"
make_list "$n" "$list"
build_tarvik "$list" "$work/tarvik"
measured_on
ours=$(best "$work/tarvik/tarvik")
theirs=$(best sort -n "$list")
echo "best of $runs runs: tarvik ${ours} s, sort -n ${theirs} s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "wall-time ratio: %.3f (target: at most 0.25)\n", a / b }'
echo "peak resident: $(peak_kib "$work/tarvik/tarvik") KiB (target: $memory_target = $(memory_target_kib "$list" "$n") KiB)"
