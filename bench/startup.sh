#!/usr/bin/env bash
# Instructions of one whole run of tarvik against a minimal C program, linked the same way
# (dynamically, against the C library), that writes the same two lines with two write calls; and,
# as a reference, the same program in C++, to show what the C++ runtime costs by itself. It builds
# its own tarvik with the built-in list, whatever list another build embeds.
# Usage: bench/startup.sh   (builds under build-bench/startup/)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build_tarvik "" build-bench/startup
tarvik=build-bench/startup/tarvik
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
measured_on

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
# The same program in C++ with one exception that is never thrown, linked as tarvik is: what the
# C++ runtime alone costs before tarvik does anything.
cat >"$work/can_throw.cpp" <<C
#include <unistd.h>
struct Stop {};
[[gnu::noinline]] void check(int argc) { if (argc > 5) throw Stop{}; }
int main(int argc, char**) {
  try { check(argc); } catch (const Stop&) { return 101; }
  static const char first[] = "$first\n", second[] = "$second\n";
  write(1, first, sizeof first - 1);
  write(1, second, sizeof second - 1);
  return 0;
}
C
c++ -O2 -std=c++20 -ffunction-sections -fdata-sections -static-libstdc++ -static-libgcc -Wl,--gc-sections \
  -o "$work/can_throw" "$work/can_throw.cpp"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
ours=$(instructions "$tarvik")
floor=$(instructions "$work/minimal")
runtime=$(instructions "$work/can_throw")
echo "tarvik:      $ours instructions"
echo "minimal C:   $floor instructions"
echo "minimal C++: $runtime instructions (can throw, linked as tarvik is)"
awk -v a="$runtime" -v b="$floor" 'BEGIN { printf "C++ runtime: %.3f of the minimal C program\n", a / b }'
awk -v a="$ours" -v b="$floor" 'BEGIN { printf "ratio:       %.3f of the minimal C program\n", a / b }'
awk -v a="$ours" -v b="$runtime" \
  'BEGIN { printf "above the minimal C++ program: %d instructions (target: at most 30000, with the C library wrappers kept)\n", a - b }'
