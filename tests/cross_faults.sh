#!/usr/bin/env bash
# Runs the fault program's rows for the cross preset PRESET: its test preset PRESET-faults, in the
# build that the cross checks share (build-cross/PRESET, tests/cross_build.sh), one CTest test a
# row, each run by the fault program itself through the emulator that the preset names; with
# TARVIK_JUNIT set, as tools/check sets it, ctest writes its results there. Skips (status 77) when
# the preset's compiler or emulator is not installed. Beside the rows, configuring must warn
# exactly where it measured that the compiler leaves a large frame unprobed, for which the
# megabyte rows then skip.
# Usage: bash tests/cross_faults.sh PRESET
set -euo pipefail
preset=$1
source "$(dirname "$0")/cross_build.sh"
build_cross "$preset" tarvik_faults
status=0
probed=$(sed -n 's/^TARVIK_STACK_PROBED:INTERNAL=//p' "$cross_dir/CMakeCache.txt")
if [[ $probed != ON ]] && ! tr -s ' \n' ' ' <"$work/configure.log" | grep -qF "does not probe the stack for"; then
  echo "FAIL: configuring measured no probing ($probed) but gave no warning"
  status=1
elif [[ $probed == ON ]] && grep -qF "does not probe the stack" "$work/configure.log"; then
  echo "FAIL: configuring measured probing but warned: $(grep -F "does not probe" "$work/configure.log")"
  status=1
fi
options=()
jobs=${CTEST_PARALLEL_LEVEL:-${CMAKE_BUILD_PARALLEL_LEVEL:-}}
[[ -z "$jobs" ]] || options+=(-j "$jobs")
[[ -z "${TARVIK_JUNIT:-}" ]] || options+=(--output-junit "$TARVIK_JUNIT")
ctest --preset "$preset-faults" "${options[@]}" || status=$?
exit "$status"
