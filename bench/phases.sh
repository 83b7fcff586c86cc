#!/usr/bin/env bash
# Where a whole run's work goes, phase by phase, on the list that the whole-run scripts embed:
# instructions per value from callgrind (reading, sorting, the census, the path count, and the rest,
# start-up and exit), the wall time of each phase from tarvik_phases (best of 30 rounds, in a warm
# process), and the page faults of a whole run of tarvik and of the floor, where perf counts them.
# Usage: bench/phases.sh [VALUES]   (default 1000000; builds under build-bench/ and build/)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
n=${1:-1000000}
work=build-bench/phases-$n
mkdir -p "$work"
list="$PWD/$work/list.txt"
make_list "$n" "$list"
build_tarvik "$list" "$work/tarvik"
build_floor "$list" "$work/floor"
build_default tarvik_phases
measured_on

valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$work/tarvik/tarvik" >/dev/null 2>"$work/valgrind.log"
callgrind_annotate --inclusive=yes "$work/callgrind.out" >"$work/annotated.txt"
total=$(sed -n 's/^summary: //p' "$work/callgrind.out")
# inclusive PATTERN: the instructions of the first function whose name matches, callees included.
inclusive() { grep -m 1 -E "$1" "$work/annotated.txt" | awk '{ gsub(",", "", $1); print $1 }'; }
read=$(inclusive ':std::vector<unsigned long, std::allocator<unsigned long> > tarvik::read_list<')
sort=$(inclusive ':tarvik::sort_ascending\(')
census=$(inclusive ':tarvik::solve_part1\(')
paths=$(inclusive ':tarvik::solve_part2\(')
rest=$((total - read - sort - census - paths))
echo "instructions per value of a whole run of $n values (callgrind):"
for phase in "reading:$read" "sorting:$sort" "census:$census" "path count:$paths" "start-up and exit:$rest" \
  "whole run:$total"; do
  awk -v name="${phase%%:*}" -v count="${phase##*:}" -v n="$n" 'BEGIN { printf "  %-18s %8.2f\n", name, count / n }'
done
floor_total=$(valgrind --tool=callgrind --callgrind-out-file=/dev/stdout "$work/floor" 2>/dev/null |
  sed -n 's/^summary: //p')
awk -v c="$floor_total" -v n="$n" 'BEGIN { printf "  %-18s %8.2f\n", "the floor, whole", c / n }'

echo "wall time of each phase (tarvik_phases, best of 30 rounds):"
taskset -c 1 build/bench/tarvik_phases "$list" | sed 's/^/  /'

if perf stat -e page-faults true >/dev/null 2>&1; then
  echo "page faults and CPU time of a whole run (perf stat, 20 runs):"
  for program in "$work/tarvik/tarvik" "$work/floor"; do
    perf stat -r 20 -x, -e page-faults,task-clock taskset -c 1 "$program" 2>&1 >/dev/null |
      awk -F, -v name="$(basename "$program")" '$3 == "page-faults" { f = $1 } $3 == "task-clock" { t = $1 }
        END { printf "  %-8s %6d page faults, %6.2f ms of CPU\n", name, f, t }'
  done
else
  echo "page faults: perf does not count them on this machine"
fi
