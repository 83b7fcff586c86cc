#!/usr/bin/env bash
# How a whole run grows with the list: instructions per value (user space, counted by callgrind)
# for embedded chains of 10^2 to 10^7 values, one-steps and three-steps taking turns, shuffled.
# A linear cost shows as a flat column, apart from the extra digits of longer values.
# Usage: bench/growth.sh [LARGEST-POWER-OF-TEN]   (default 7; builds under build-bench/growth/)
set -euo pipefail
cd "$(dirname "$0")/.."
largest=${1:-7}
work=build-bench/growth
mkdir -p "$work"
printf '%-10s %-14s %-16s %s\n' values "text bytes" instructions "per value"
for ((power = 2; power <= largest; ++power)); do
  n=$((10 ** power))
  list="$PWD/$work/list-$n.txt"
  awk -v n="$n" 'BEGIN { v = 0; for (i = 0; i < n; ++i) { v += (i % 2 == 0) ? 1 : 3; print v } }' |
    shuf --random-source=<(yes) >"$list"
  cmake -S . -B "$work/tarvik" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF -DTARVIK_LIST="$list" >/dev/null
  cmake --build "$work/tarvik" >/dev/null
  instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$work/tarvik/tarvik" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p')
  awk -v n="$n" -v b="$(stat -c %s "$list")" -v i="$instructions" \
    'BEGIN { printf "%-10d %-14d %-16d %.1f\n", n, b, i, i / n }'
done
