#!/usr/bin/env bash
# Configuring measures whether a large frame is probed by the compile that the build makes, with
# its own flags: with none added, this machine's compiler probes; with -fno-stack-clash-protection
# in CMAKE_CXX_FLAGS, the program's sources are compiled with probing off, and configuring measures
# no probing, records it for the fault rows and warns. Skips where this machine's compiler never
# probes, since no flag can then take probing away.
# Usage: stack_probes_test.sh SOURCE-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
source_dir=$1

configure() {  # cmake arguments...: a fresh build folder; the measurement on standard output
  rm -rf "$work/build"
  cmake -S "$source_dir" -B "$work/build" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
  sed -n 's/^TARVIK_STACK_PROBED:INTERNAL=//p' "$work/build/CMakeCache.txt"
}
warned() { tr -s ' \n' ' ' <"$work/configure.log" | grep -qF "does not probe the stack for"; }
# The last word on probing in the compile line of the program's own sources.
compiled() { grep -m 1 -F '/src/chain.cpp' "$work/build/compile_commands.json" | grep -oE -- '-f(no-)?stack-clash-protection' | tail -n 1; }

# Whether the compiler that configuring picks probes at all, seen here by hand.
compiler=${CXX:-c++}
printf 'void use(char*);\nvoid frame() {\n  char buffer[65536];\n  use(buffer);\n}\n' >"$work/frame.cpp"
"$compiler" -O2 -fstack-clash-protection -c "$work/frame.cpp" -o "$work/with.o" 2>/dev/null || true
"$compiler" -O2 -fno-stack-clash-protection -c "$work/frame.cpp" -o "$work/without.o" 2>/dev/null || true
if [[ ! -s "$work/with.o" ]] || cmp -s "$work/with.o" "$work/without.o"; then
  skip "$("$compiler" --version | head -n 1) probes no large frame here, so no flag can take probing away"
fi

probed=$(configure)
[[ $probed == ON ]] || fail "the compiler probes, but configuring measured no probing ($probed)"
! warned || fail "configuring measured probing but warned: $(grep -F "does not probe" "$work/configure.log")"
[[ $(compiled) == -fstack-clash-protection ]] || fail "the build compiles with probing off by default: $(compiled)"

probed=$(configure -DCMAKE_CXX_FLAGS=-fno-stack-clash-protection)
[[ $(compiled) == -fno-stack-clash-protection ]] ||
  fail "the build's own -fno-stack-clash-protection is not what its sources are compiled with: $(compiled)"
[[ $probed == OFF ]] || fail "with -fno-stack-clash-protection in CMAKE_CXX_FLAGS configuring measured probing ($probed)"
warned || fail "configuring measured no probing but gave no warning: $(cat "$work/configure.log")"

finish "the measurement follows CMAKE_CXX_FLAGS: probing by default, none with -fno-stack-clash-protection"
