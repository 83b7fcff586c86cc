#!/usr/bin/env bash
# Cross-builds the fault program with the configure preset PRESET and runs every row of its table
# (`tarvik_faults --list`) for that target, under the emulator that the toolchain names, or as it
# is where none is needed, each arranged as the table says and held to how the table says it ends
# (tests/fault_rows.sh). The megabyte rows skip where configuring found that the compiler does not
# probe the stack, as configuring must then have warned, and only then; a row skips with the fault
# program's reason when the system refuses its arrangement, with the table's where it cannot hold
# under an emulator, and the /proc rows when no user namespace may be made.
# An emulator runs threads of its own, and a threaded process cannot enter a user namespace: the
# /proc rows hide /proc from the emulator itself, in namespaces made before it starts.
# Each row is one unit of the test command's verdict (tools/units.sh).
# The build is build-cross/PRESET, which tests/cross_answers.sh uses too (tests/cross_build.sh).
# Usage: bash tests/cross_faults.sh PRESET
set -euo pipefail
preset=$1
source "$(dirname "$0")/cross_build.sh"
source tools/units.sh
source tests/fault_rows.sh
build_cross "$preset" tarvik_faults
faults=$cross_dir/tests/tarvik_faults
probed=$(sed -n 's/^TARVIK_STACK_PROBED:INTERNAL=//p' "$cross_dir/CMakeCache.txt")
word_size=$(sed -n 's/^CMAKE_SIZEOF_VOID_P:INTERNAL=//p' "$cross_dir/CMakeCache.txt")
"${run_target[@]}" "$faults" --list >"$work/table"
read_table "$work/table"

# Whether namespaces may be made here to hide /proc in; why not, when they may not.
proc_refused=""
if ! unshare -Urm sh -c 'mount -t tmpfs none /proc && ! test -e /proc/self/maps' >"$work/unshare.log" 2>&1; then
  proc_refused="cannot hide /proc from the emulator: unshare -Urm refused: $(head -n 1 "$work/unshare.log")"
fi

# Runs run $2 of row $1 as the table arranges it, with no core file and 20 seconds at most; sets
# `ended`. An emulator reserves a 32-bit guest's whole 4 GiB before it starts, past what a 32-bit
# limit can hold: such a guest gets no address-space bound, and its stack's bound stops a runaway.
# The emulator's own line about the signal that ended its guest is not the program's.
run_row() {
  local i=$1 command=(timeout -s KILL 20 "${run_target[@]}" "$faults" "${row_name[$1]}") status=0
  [[ -z ${row_env[i]} ]] || command=(env "${row_env[i]}" "${command[@]}")
  [[ ${row_proc[i]} == hidden ]] && command=(unshare -Urm sh -c 'mount -t tmpfs none /proc && exec "$@"' sh "${command[@]}")
  local kib=(stack "${row_stack[i]}" space "${row_space[i]}")
  [[ ${row_stack[i]} == unlimited ]] || kib[1]=$((row_stack[i] / 1024))
  [[ ${row_space[i]} == unlimited ]] || kib[3]=$((row_space[i] / 1024))
  ((word_size == 8 || ${#run_target[@]} == 0)) || kib[3]=unlimited
  # The shell's own word for a child that a signal ended goes nowhere.
  {
    (
      exec >"$work/out" 2>"$work/err.raw"
      ulimit -c 0 -s "${kib[1]}" -v "${kib[3]}"
      [[ ${row_files[i]} == unlimited ]] || ulimit -n "${row_files[i]}"
      exec "${command[@]}"
    ) || status=$?
  } 2>/dev/null
  # It may follow a line that the program left without its line feed.
  sed -z 's/qemu: uncaught target signal [^\n]*\n\?//g' "$work/err.raw" >"$work/err"
  ended=$(ending "$status")
}

# Configuring warns exactly where it measured that the compiler leaves a large frame unprobed.
warns="configuring warns of unprobed frames"
if [[ $probed != ON ]] && ! tr -s ' \n' ' ' <"$work/configure.log" | grep -qF "does not probe the stack for"; then
  unit failed "$warns" "it measured no probing ($probed) but gave no warning"
elif [[ $probed == ON ]] && grep -qF "does not probe the stack" "$work/configure.log"; then
  unit failed "$warns" "it measured probing but warned: $(grep -F "does not probe" "$work/configure.log")"
else
  unit passed "$warns"
fi

for ((i = 0; i < rows; i++)); do
  if ((${#run_target[@]})) && [[ -n ${row_emulator[i]} ]]; then
    row_unit "$i" skipped "${row_emulator[i]}" by-nature
  elif [[ ${row_frames[i]} == large && $probed != ON ]]; then
    row_unit "$i" skipped "$unprobed"
  elif [[ ${row_proc[i]} == hidden && -n "$proc_refused" ]]; then
    row_unit "$i" skipped "$proc_refused"
  else
    record_row "$i" run_row
  fi
done
units_summary "$preset ($runner) fault rows"
