#!/usr/bin/env bash
# The build's list check on a long list that does not read against one whose run completes:
# 2 * 10^6 lines of `x`, and the 2 * 10^6 chain that the whole-run scripts embed, best of three
# wall times each, and their ratio, which the check's reading keeps at most 2.
# Usage: bench/list_check.sh [LINES]   (runs the check of the `default` build, which it builds)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build_default tarvik_list_check
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measured_on
n=${1:-2000000}
make_list "$n" "$work/good"
awk -v n="$n" 'BEGIN { for (i = 0; i < n; ++i) print "x" }' >"$work/bad"
printf 'list' >"$work/name"
runs=3
# The check ends with status 0 in warn mode whatever it finds.
good=$(best build/tarvik_list_check warn "$work/good" "$work/name")
bad=$(best build/tarvik_list_check warn "$work/bad" "$work/name" 2>/dev/null)
echo "the check of $n good lines: $good s; of $n lines of x: $bad s"
echo "ratio $(awk -v g="$good" -v b="$bad" 'BEGIN { printf "%.2f", b / g }') (target: at most 2)"
