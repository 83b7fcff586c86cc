#!/usr/bin/env bash
# Instructions per value of the program's line reader, `read_list` alone, counted by callgrind on
# 10^6 lines of 3, 7, 12 and 15 digits and on the 10^6 chain that the whole-run scripts embed.
# Usage: bench/reader.sh   (runs the reader of the `default` build, which it builds)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build_default tarvik_read
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measured_on
n=1000000
# digits D FILE: n values of exactly D digits.
digits() {
  awk -v n="$n" -v d="$1" 'BEGIN { srand(1); lo = 10 ^ (d - 1);
    for (i = 0; i < n; ++i) printf "%d\n", lo + int(rand() * 9 * lo) }' >"$2"
}
printf '%-16s %s\n' list "instructions per value"
for list in 3 7 12 15 chain; do
  if [[ $list == chain ]]; then make_list "$n" "$work/list"; else digits "$list" "$work/list"; fi
  valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect='*tarvik::read_list*' \
    build/bench/tarvik_read "$work/list" >/dev/null 2>"$work/log"
  total=$(sed -n 's/^summary: //p' "$work/out")
  printf '%-16s %.2f\n' "$([[ $list == chain ]] && echo "the 10^6 chain" || echo "$list digits")" \
    "$(awk -v t="$total" -v n="$n" 'BEGIN { print t / n }')"
done
