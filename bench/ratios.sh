#!/usr/bin/env bash
# The path count at 10^6 values against copying and sorting the same values, from one run.
# Usage: bench/ratios.sh [path/to/tarvik_bench]   (default: build/bench/tarvik_bench)
set -euo pipefail
bench=$(realpath "${1:-build/bench/tarvik_bench}")
cd "$(dirname "$0")/.."
source bench/common.sh
measured_on
"$bench" --benchmark_filter='/1000000$' --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"BM_/ { gsub(/"/, "", $1); t[$1] = $3 }
    END {
      split("threes alternating shuffled", shapes, " ")
      for (i = 1; i <= 3; ++i) {
        k = shapes[i]
        printf "solve_part2 / copy-and-sort, %-11s n = 10^6: %.2f (target: at most 1.5)\n", k,
               t["BM_SolvePart2/" k "/1000000"] / t["BM_CopySort/" k "/1000000"]
      }
    }'
