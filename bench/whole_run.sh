#!/usr/bin/env bash
# A whole run with a list of 10^6 values embedded, against `sort -n` of the same file: wall time
# (best of several runs) and peak resident size.
# Usage: bench/whole_run.sh   (builds its own tarvik under build-bench/)
set -euo pipefail
cd "$(dirname "$0")/.."
n=1000000
runs=7
list=build-bench/list.txt
mkdir -p build-bench
# One-steps and three-steps taking turns, shuffled with a fixed seed so the sort has real work.
awk -v n="$n" 'BEGIN { v = 0; for (i = 0; i < n; ++i) { v += (i % 2 == 0) ? 1 : 3; print v } }' |
  shuf --random-source=<(yes) >"$list"
cmake -S . -B build-bench/tarvik -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF -DTARVIK_LIST="$PWD/$list" >/dev/null
cmake --build build-bench/tarvik >/dev/null

best() {  # Best wall time in seconds of `runs` runs of the command.
  local best=999 start end t
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (b < a) ? b : a }')
  done
  echo "$best"
}
ours=$(best build-bench/tarvik/tarvik)
theirs=$(best sort -n "$list")
rss_kib=$(/usr/bin/time -f %M build-bench/tarvik/tarvik 2>&1 >/dev/null | tail -1)
bytes=$(stat -c %s "$list")
limit_kib=$(((bytes + 32 * n + 4 * 1024 * 1024) / 1024))
echo "tarvik:  ${ours}s   sort -n: ${theirs}s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "wall-time ratio: %.3f (target: at most 0.25)\n", a / b }'
echo "peak resident: ${rss_kib} KiB (limit: list text + 32 B/value + 4 MiB = ${limit_kib} KiB)"
