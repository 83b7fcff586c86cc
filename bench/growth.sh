#!/usr/bin/env bash
# How a whole run grows with the list, against `sort -n` of the same file: wall time (best of
# several runs) and user-space instructions per value, for embedded chains of 10^2 to 10^7
# values (one-steps and three-steps taking turns, shuffled). Prints a table and draws
# doc/growth.png, both axes logarithmic. A linear cost shows as a flat line.
# Usage: bench/growth.sh [LARGEST-POWER-OF-TEN]   (default 7; builds under build-bench/growth/)
set -euo pipefail
cd "$(dirname "$0")/.."
largest=${1:-7}
runs=5
work=build-bench/growth
mkdir -p "$work"
data="$work/growth.dat"

# Instructions in user space: perf where the machine lets it count them, else callgrind (slower,
# and it counts the same thing).
if perf stat -x, -e instructions:u true >/dev/null 2>&1; then
  instructions() { perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null | awk -F, '/instructions/ { print $1 }'; }
else
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
  }
fi
best() {  # Best wall time in seconds of `runs` runs of the command.
  local best=999 a b
  for ((i = 0; i < runs; ++i)); do
    a=$EPOCHREALTIME
    "$@" >/dev/null
    b=$EPOCHREALTIME
    best=$(awk -v a="$a" -v b="$b" -v best="$best" 'BEGIN { t = b - a; print (t < best) ? t : best }')
  done
  echo "$best"
}

printf '# values  tarvik-ns/value  sort-ns/value  tarvik-instructions/value  sort-instructions/value\n' >"$data"
printf '%-10s %-18s %-16s %-22s %s\n' values "tarvik ns/value" "sort ns/value" "tarvik instr./value" "sort instr./value"
for ((power = 2; power <= largest; ++power)); do
  n=$((10 ** power))
  list="$PWD/$work/list-$n.txt"
  awk -v n="$n" 'BEGIN { v = 0; for (i = 0; i < n; ++i) { v += (i % 2 == 0) ? 1 : 3; print v } }' |
    shuf --random-source=<(yes) >"$list"
  cmake -S . -B "$work/tarvik" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF -DTARVIK_LIST="$list" >/dev/null
  cmake --build "$work/tarvik" >/dev/null
  tarvik_time=$(best "$work/tarvik/tarvik")
  sort_time=$(best sort -n "$list")
  tarvik_instructions=$(instructions "$work/tarvik/tarvik")
  sort_instructions=$(instructions sort -n "$list")
  awk -v n="$n" -v tt="$tarvik_time" -v st="$sort_time" -v ti="$tarvik_instructions" -v si="$sort_instructions" \
    'BEGIN { printf "%d %.2f %.2f %.1f %.1f\n", n, tt * 1e9 / n, st * 1e9 / n, ti / n, si / n }' | tee -a "$data" |
    awk '{ printf "%-10s %-18s %-16s %-22s %s\n", $1, $2, $3, $4, $5 }'
done

if ! command -v gnuplot >/dev/null; then
  echo "gnuplot is not installed: no picture drawn (tools/install-deps installs it)"
  exit 0
fi
gnuplot <<PLOT
set terminal pngcairo size 900,540 font "sans,11"
set output "doc/growth.png"
set title "A whole run, per value of the list: tarvik against sort -n of the same file"
set logscale xy
set logscale y2
set xlabel "values in the list"
set ylabel "wall time per value (ns)"
set y2label "instructions per value"
set ytics nomirror
set y2tics
set format x "10^{%L}"
set key below
set grid
plot "$data" using 1:2 axes x1y1 with linespoints lw 2 title "tarvik, time", \
     "$data" using 1:3 axes x1y1 with linespoints lw 2 title "sort -n, time", \
     "$data" using 1:4 axes x1y2 with linespoints lw 2 dt 2 title "tarvik, instructions", \
     "$data" using 1:5 axes x1y2 with linespoints lw 2 dt 2 title "sort -n, instructions"
PLOT
echo "drawn: doc/growth.png"
