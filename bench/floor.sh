#!/usr/bin/env bash
# A whole run of tarvik against the floor (bench/floor.c), the least work that answers the same
# questions, on the same embedded list: the median of the wall-time ratios of runs taken side by
# side, pinned to one CPU, and tarvik's peak resident size.
# Usage: bench/floor.sh [VALUES] [RUNS] [CPU]   (defaults: 1000000 61 1; builds under build-bench/)
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-1000000}
runs=${2:-61}
cpu=${3:-1}
work=build-bench/floor-$n
mkdir -p "$work"
list="$PWD/$work/list.txt"
# One-steps and three-steps taking turns, shuffled with a fixed seed so the sort has real work.
awk -v n="$n" 'BEGIN { v = 0; for (i = 0; i < n; ++i) { v += (i % 2 == 0) ? 1 : 3; print v } }' |
  shuf --random-source=<(yes) >"$list"
cmake -S . -B "$work/tarvik" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF -DTARVIK_LIST="$list" >/dev/null
cmake --build "$work/tarvik" >/dev/null
# The baseline x86-64 that tarvik is built for: no -march=native.
cc -O2 -std=c11 -DLIST_FILE="\"$list\"" -o "$work/floor" bench/floor.c
tarvik=$work/tarvik/tarvik
floor=$work/floor

# A floor that answers differently measures nothing.
if ! cmp -s <("$tarvik") <("$floor"); then
  echo "the floor and tarvik disagree on $list" >&2
  exit 1
fi

# Interleaved, so that both see the same state of the machine; one warm-up run each.
taskset -c "$cpu" "$tarvik" >/dev/null
taskset -c "$cpu" "$floor" >/dev/null
for ((i = 0; i < runs; ++i)); do
  a=$EPOCHREALTIME
  taskset -c "$cpu" "$tarvik" >/dev/null
  b=$EPOCHREALTIME
  taskset -c "$cpu" "$floor" >/dev/null
  c=$EPOCHREALTIME
  echo "$a $b $c"
done | awk '{ t = $2 - $1; f = $3 - $2; print t / f, t * 1000, f * 1000 }' | sort -n |
  awk -v runs="$runs" '{ r[NR] = $1; t[NR] = $2; f[NR] = $3 }
    END { m = int((NR + 1) / 2)
          printf "median of %d runs: tarvik / floor = %.3f (tarvik %.1f ms, floor %.1f ms; target: at most 1.3)\n",
                 runs, r[m], t[m], f[m] }'

rss_kib=$(/usr/bin/time -f %M "$tarvik" 2>&1 >/dev/null | tail -1)
bytes=$(stat -c %s "$list")
limit_kib=$(((bytes + 8 * n + 3 * 1024 * 1024) / 1024))
echo "peak resident: ${rss_kib} KiB (target: list text + 8 B/value + 3 MiB = ${limit_kib} KiB)"
