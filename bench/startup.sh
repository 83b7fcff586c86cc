#!/usr/bin/env bash
# Instructions of one whole run of tarvik against a minimal C program, linked the same way
# (dynamically, against the C library), that writes the same two lines with two write calls.
# Usage: bench/startup.sh [path/to/tarvik]   (default: build/tarvik)
set -euo pipefail
tarvik=${1:-build/tarvik}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tarvik" >"$work/lines"
first=$(sed -n 1p "$work/lines")
second=$(sed -n 2p "$work/lines")
cat >"$work/minimal.c" <<C
#include <unistd.h>
int main(void) {
  static const char first[] = "$first\n", second[] = "$second\n";
  write(1, first, sizeof first - 1);
  write(1, second, sizeof second - 1);
  return 0;
}
C
cc -O2 -o "$work/minimal" "$work/minimal.c"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
ours=$(instructions "$tarvik")
floor=$(instructions "$work/minimal")
echo "tarvik:    $ours instructions"
echo "minimal C: $floor instructions"
awk -v a="$ours" -v b="$floor" 'BEGIN { printf "ratio:     %.3f (target: at most 1.2)\n", a / b }'
