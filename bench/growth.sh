#!/usr/bin/env bash
# How a whole run grows with the list: tarvik against the floor (bench/floor.c) and `sort -n` of
# the same file, for embedded chains of 10^2 to 10^7 values (one-steps and three-steps taking
# turns, shuffled). For each, the best wall time of several runs and the user-space instructions,
# both per value; a linear cost shows as a flat line. Prints a table and draws it in two panels,
# time and instructions, each on its own logarithmic axis. Each slow step says on standard error
# what it measures, and how long it took.
# Usage: bench/growth.sh [--update-doc] [--redraw] [LARGEST-POWER-OF-TEN]   (default 7; 5 is the
# quick form)
# Everything, the picture growth.png included, goes to build-bench/growth/; --update-doc then
# copies the picture over doc/growth.png, the one the README shows. --redraw measures nothing and
# draws the picture again from the last measurement's data.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
update_doc=0
measure=1
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --update-doc) update_doc=1 ;;
    --redraw) measure=0 ;;
    *) echo "usage: bench/growth.sh [--update-doc] [--redraw] [LARGEST-POWER-OF-TEN]" >&2; exit 2 ;;
  esac
  shift
done
largest=${1:-7}
runs=21
work=build-bench/growth
mkdir -p "$work"
data="$work/growth.dat"
picture="$work/growth.png"

# step WHAT ... done_step: says on standard error what is being measured, then how long it took.
step() { printf '%s ... ' "$1" >&2; step_start=$EPOCHREALTIME; }
done_step() { awk -v a="$step_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f s\n", b - a }' >&2; }

if ((measure)); then
  # Instructions in user space: perf where the machine counts them (a virtual machine often does
  # not, and perf then prints "<not supported>"), else callgrind, slower, counting the same thing.
  if [[ $(perf stat -x, -e instructions:u true 2>&1 >/dev/null | cut -d, -f1) =~ ^[0-9]+$ ]]; then
    counter="perf"
    instructions() { perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null | awk -F, '/instructions/ { print $1 }'; }
  else
    counter="callgrind"
    instructions() {
      valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
    }
  fi

  on=$(measured_on)
  echo "$on"
  {
    echo "# values, then for tarvik, the floor and sort -n: ns/value; then the same order: instructions/value"
    echo "# caption: wall time: best of $runs runs of each; instructions in user space, counted by $counter; ${on#measured }"
  } >"$data"
  printf '%-9s %13s %13s %13s %14s %14s %14s\n' values "tarvik ns" "floor ns" "sort -n ns" "tarvik instr." "floor instr." "sort -n instr."
  for ((power = 2; power <= largest; ++power)); do
    n=$((10 ** power))
    list="$PWD/$work/list-$n.txt"
    step "10^$power values: building tarvik and the floor"
    make_list "$n" "$list"
    build_tarvik "$list" "$work/tarvik"
    build_floor "$list" "$work/floor"
    done_step
    if ! cmp -s <("$work/tarvik/tarvik") <("$work/floor"); then
      echo "the floor and tarvik disagree on $list" >&2
      exit 1
    fi
    step "10^$power values: wall time, best of $runs runs each of tarvik, the floor and sort -n"
    times=("$(best "$work/tarvik/tarvik")" "$(best "$work/floor")" "$(best sort -n "$list")")
    done_step
    counts=()
    for program in tarvik floor "sort -n"; do
      step "10^$power values: instructions of $program ($counter)"
      case $program in
        tarvik) counts+=("$(instructions "$work/tarvik/tarvik")") ;;
        floor) counts+=("$(instructions "$work/floor")") ;;
        *) counts+=("$(instructions sort -n "$list")") ;;
      esac
      done_step
    done
    awk -v n="$n" -v times="${times[*]}" -v counts="${counts[*]}" 'BEGIN {
      split(times, t, " "); split(counts, c, " ")
      printf "%d %.2f %.2f %.2f %.1f %.1f %.1f\n", n, t[1] * 1e9 / n, t[2] * 1e9 / n, t[3] * 1e9 / n,
             c[1] / n, c[2] / n, c[3] / n }' | tee -a "$data" |
      awk '{ printf "%-9s %13s %13s %13s %14s %14s %14s\n", $1, $2, $3, $4, $5, $6, $7 }'
  done
fi

if ! command -v gnuplot >/dev/null; then
  echo "gnuplot is not installed: no picture drawn (tools/install-deps installs it)"
  exit 0
fi
[[ -s "$data" ]] || { echo "no data in $data to draw: run without --redraw first" >&2; exit 1; }
caption=$(sed -n 's/^# caption: //p' "$data")
gnuplot <<PLOT
set terminal pngcairo size 1100,520 font "sans,11"
set output "$picture"
set multiplot layout 1,2 title "A whole run, per value of the list: tarvik, the floor program and sort -n of the same file\n{/*0.85 $caption}"
set logscale xy
set format x "10^{%L}"
set xlabel "values in the list"
set grid
set style line 1 lc rgb "#1f5fb4" lw 2 pt 7
set style line 2 lc rgb "#2a9d3a" lw 2 pt 5
set style line 3 lc rgb "#d9480f" lw 2 pt 9
set title "wall time per value"
set key top right
set ylabel "ns per value"
plot "$data" using 1:2 with linespoints ls 1 title "tarvik", \
     "$data" using 1:3 with linespoints ls 2 title "floor (bench/floor.c)", \
     "$data" using 1:4 with linespoints ls 3 title "sort -n"
set title "instructions per value"
set key center right
set ylabel "instructions per value"
plot "$data" using 1:5 with linespoints ls 1 title "tarvik", \
     "$data" using 1:6 with linespoints ls 2 title "floor (bench/floor.c)", \
     "$data" using 1:7 with linespoints ls 3 title "sort -n"
unset multiplot
PLOT
echo "drawn: $picture"
if ((update_doc)); then
  cp "$picture" doc/growth.png
  echo "copied to doc/growth.png"
fi
