#!/usr/bin/env bash
# Cross-builds the fault program with the configure preset PRESET and runs its overflow rows for
# that target, under the emulator that the toolchain names, or as it is where none is needed: an
# overflow in small frames and in frames of a megabyte, a write just below the stack, a wild
# write, each with no free descriptor or with /proc hidden too, where only the interrupted stack
# pointer and the mappings around it can tell an overflow. Each must end by the signal and with
# the standard error the row expects. The megabyte rows skip where configuring found that the
# compiler does not probe the stack, as configuring must then have warned, and only then; a row skips with the fault program's reason when the system
# refuses its arrangement, and the /proc rows when no user namespace may be made.
# An emulator runs threads of its own, and a threaded process cannot enter a user namespace: the
# /proc rows hide /proc from the emulator itself, in namespaces made before it starts.
# With TARVIK_JUNIT set, as tools/check sets it, each row is a test of a JUnit file there.
# The build is build-cross/PRESET, which tests/cross_answers.sh uses too (tests/cross_build.sh).
# Usage: bash tests/cross_faults.sh PRESET
set -euo pipefail
preset=$1
source "$(dirname "$0")/cross_build.sh"
build_cross "$preset" tarvik_faults
faults=$cross_dir/tests/tarvik_faults
probed=$(sed -n 's/^TARVIK_STACK_PROBED:INTERNAL=//p' "$cross_dir/CMakeCache.txt")
overflowed=$'\nthread \'main\' has overflowed its stack\nfatal runtime error: stack overflow\n'
unprobed="the compiler emits no stack probes for this target, as configuring measured: a frame larger than a page may leap past the guard page and end in a bare SIGSEGV"

# Each row: its name, the fault program's row, the signal it must end by, whether its frames are a
# megabyte, and how it is arranged: plain, no free descriptor, or /proc hidden from outside.
rows=(
  "overflow|overflow|ABRT|small|plain"
  "overflow in frames of a megabyte|overflow-large-frame|ABRT|large|plain"
  "write just below the stack|below-stack|ABRT|small|plain"
  "wild write|wild|SEGV|small|plain"
  "no free descriptor|overflow-no-descriptor|ABRT|small|no-descriptor"
  "no free descriptor, megabyte frames|overflow-large-frame-no-descriptor|ABRT|large|no-descriptor"
  "no free descriptor, wild write|wild-no-descriptor|SEGV|small|no-descriptor"
  "/proc hidden|overflow-proc-already-hidden|ABRT|small|no-proc"
  "/proc hidden, megabyte frames|overflow-large-frame-proc-already-hidden|ABRT|large|no-proc"
)

# Whether namespaces may be made here to hide /proc in; why not, when they may not.
proc_refused=""
if ! unshare -Urm sh -c 'mount -t tmpfs none /proc && ! test -e /proc/self/maps' >"$work/unshare.log" 2>&1; then
  proc_refused="cannot hide /proc from the emulator: unshare -Urm refused: $(head -n 1 "$work/unshare.log")"
fi

# Runs a row as the tests run the fault children: an 8 MiB stack, no core file, 20 seconds at most.
# The emulator's own line about the signal that ended its guest is not the program's.
run_row() { # row arrangement
  local descriptors=unlimited
  [[ $2 == no-descriptor ]] && descriptors=64  # Few to fill; 3 would stop the loader itself.
  local command=(timeout -s KILL 20 "${run_target[@]}" "$faults" "$1")
  [[ $2 == no-proc ]] && command=(unshare -Urm sh -c 'mount -t tmpfs none /proc && exec "$@"' sh "${command[@]}")
  status=0
  # The shell's own word for a child that a signal ended goes nowhere.
  {
    (
      exec >"$work/out" 2>"$work/err.raw"
      ulimit -s 8192 -c 0
      [[ $descriptors == unlimited ]] || ulimit -n "$descriptors"
      exec "${command[@]}"
    ) || status=$?
  } 2>/dev/null
  grep -v '^qemu: uncaught target signal' "$work/err.raw" >"$work/err" || true
}

escape() { sed -e 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g' <<<"$1"; }
junit=()
passed=0 failed=0 skipped=0
record() { # name result detail
  local name=$1 result=$2 detail=$3
  case $result in
    passed)
      passed=$((passed + 1))
      echo "pass: $name"
      junit+=("  <testcase name=\"$(escape "$name")\" classname=\"$preset\" status=\"run\"></testcase>")
      ;;
    skipped)
      skipped=$((skipped + 1))
      echo "SKIP: $name: $detail"
      junit+=("  <testcase name=\"$(escape "$name")\" classname=\"$preset\" status=\"notrun\">"
        "    <skipped message=\"SKIP_RETURN_CODE=77\"/>" "    <system-out>SKIP: $(escape "$detail")" "    </system-out>"
        "  </testcase>")
      ;;
    failed)
      failed=$((failed + 1))
      echo "FAIL: $name: $detail"
      junit+=("  <testcase name=\"$(escape "$name")\" classname=\"$preset\" status=\"fail\">"
        "    <failure message=\"$(escape "${detail%%$'\n'*}")\"/>" "    <system-out>$(escape "$detail")" "    </system-out>"
        "  </testcase>")
      ;;
  esac
}

# Configuring warns exactly where it measured that the compiler leaves a large frame unprobed.
if [[ $probed != ON ]] && ! tr -s ' \n' ' ' <"$work/configure.log" | grep -qF "does not probe the stack for"; then
  record "configuring warns of unprobed frames" failed "it measured no probing ($probed) but gave no warning"
elif [[ $probed == ON ]] && grep -qF "does not probe the stack" "$work/configure.log"; then
  record "configuring warns of unprobed frames" failed "it measured probing but warned: $(grep -F "does not probe" "$work/configure.log")"
else
  record "configuring warns of unprobed frames" passed ""
fi

for row in "${rows[@]}"; do
  IFS='|' read -r name program_row signal frames arrangement <<<"$row"
  if [[ $frames == large && $probed != ON ]]; then
    record "$name" skipped "$unprobed"
    continue
  fi
  if [[ $arrangement == no-proc && -n "$proc_refused" ]]; then
    record "$name" skipped "$proc_refused"
    continue
  fi
  run_row "$program_row" "$arrangement"
  : >"$work/want.err"
  [[ $signal == ABRT ]] && printf '%s' "$overflowed" >"$work/want.err"
  want_status=$((128 + $(kill -l "$signal")))
  if ((status == 77)); then
    record "$name" skipped "$(head -n 1 "$work/out")"
  elif ((status == want_status)) && [[ ! -s "$work/out" ]] && cmp -s "$work/err" "$work/want.err"; then
    record "$name" passed ""
  else
    record "$name" failed "ended with status $status, wanted $want_status (SIG$signal)
standard output: $(head -c 400 "$work/out")
standard error: $(head -c 400 "$work/err.raw")"
  fi
done

if [[ -n "${TARVIK_JUNIT:-}" ]]; then
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<testsuite name=\"$preset faults\" tests=\"$((passed + failed + skipped))\" failures=\"$failed\" skipped=\"$skipped\">"
    printf '%s\n' "${junit[@]}"
    echo "</testsuite>"
  } >"$TARVIK_JUNIT"
fi
echo "$preset ($runner): $passed fault rows passed, $failed failed, $skipped skipped"
((failed == 0)) || exit 1
if ((passed == 0)) && [[ -z "${TARVIK_JUNIT:-}" ]]; then
  echo "SKIP: no fault row could run for $preset"
  exit 77
fi
