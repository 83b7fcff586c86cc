#!/usr/bin/env bash
# Cross-builds tarvik with the configure preset PRESET, whose toolchain names another processor,
# and runs it under the emulator that the toolchain names, or as it is where none is needed: the
# shipped program on its built-in list, and the test program that reads a named list on 520 crafted lists (every length of line
# from 1 to 20 digits, every alignment of a line to the word reader's eight-byte words, the other
# forms a line may take, and the errors). Each answer, its standard output, standard error and
# exit status, must be the one that the build for this machine gives.
# Both builds are folders of its own, build-cross/native and build-cross/PRESET, never one that a
# test run may be using; every preset's check shares the first (tests/cross_build.sh). A preset
# whose compiler or emulator is not installed skips; one whose programs this machine's kernel runs
# itself, such as i686, runs them as they are.
# Usage: bash tests/cross_answers.sh PRESET
set -euo pipefail
preset=$1
source "$(dirname "$0")/cross_build.sh"
build_native tarvik tarvik_from_file
build_cross "$preset" tarvik tarvik_from_file
# The ELF header's machine, two bytes at 18, and its byte order at 5 (1 little, 2 big-endian).
machine() { od -An -tx1 -j18 -N2 "$1" | tr -d ' '; }
[[ $(machine "$cross_dir/tarvik") != $(machine "$native_dir/tarvik") ]] ||
  { echo "$cross_dir/tarvik is built for this machine's processor, not another"; exit 1; }
[[ $(od -An -tu1 -j5 -N1 "$cross_dir/tarvik" | tr -d ' ') == 2 ]] && order=big-endian || order=little-endian

lists=$work/lists
mkdir -p "$lists"
n=0
add() { n=$((n + 1)); printf '%s' "$1" >"$lists/$(printf '%03d' "$n")-$2"; }

# A chain of `count` values climbing from `start` by steps of 1, 2 and 3, so that every value
# read matters to both answers; two steps of 1 in a row double the path count, so they come once
# in 64 steps, and the count of a long chain stays short of overflowing. Each value is written
# zero-padded to the width that `width` gives for its line (a number, or "cycle" for 1 to 20 in
# turn), with `prefix` before and `ending` after it.
chain() { # count width prefix ending [start]
  awk -v count="$1" -v width="$2" -v prefix="$3" -v ending="$4" -v start="${5:-0}" 'BEGIN {
    split("1 1 3 2 3 1 3", steps, " "); v = start
    for (i = 0; i < count; ++i) {
      v += i % 64 < 7 ? steps[i % 64 + 1] : 3
      w = width == "cycle" ? i % 20 + 1 : width
      printf "%s%0" w "d%s", prefix, v, ending
    }
  }'
}

for width in $(seq 1 20); do
  add "$(chain 40 "$width" "" $'\n')"$'\n' "width-$width"
  add "$(chain 40 "$width" "" $'\r\n')"$'\n' "width-$width-crlf"
  add "$(chain 40 "$width" "+" $'\n')"$'\n' "width-$width-plus"
  text=$(chain 12 "$width" "" $'\n')
  add "$text" "width-$width-last-line-unended"
  # One digit made a byte just outside 0 to 9, at each place of a line of this width.
  for ((at = 0; at < width; ++at)); do
    for bad in '/' ':'; do
      line=$(printf "%0${width}d" 7)
      add "1"$'\n'"2"$'\n'"${line:0:at}$bad${line:at+1}"$'\n'"$(chain 20 "$width" "" $'\n' 3)"$'\n' "width-$width-bad-$at"
    done
  done
done
# Every alignment of the lines to the word reader's words, and lines of every length in turn.
for shift in $(seq 0 7); do
  add "$(printf '%0*d' $((shift + 1)) 1)"$'\n'"$(chain 200 cycle "" $'\n' 1)"$'\n' "aligned-$shift"
done
# Longer than one block of the line feed count's per-byte counters.
add "$(chain 3000 1 "" $'\n')"$'\n' "long-narrow"
add "$(chain 3000 cycle "" $'\n')"$'\n' "long-cycle"
# Values at the edge of 64 bits, and lines that are empty or hold no digit.
add $'18446744073709551615\n' "max"
add $'18446744073709551616\n' "max-plus-one"
add $'99999999999999999999\n' "twenty-nines"
add $'0000000000000000000000000000001\n2\n3\n6\n' "thirty-one-digits"
add $'1\n2\n\n3\n' "empty-line"
add $'1\n2\n3\n\n' "empty-last-line"
add $'1\n2\n3\r\r\n' "two-returns"
add $'+\n' "sign-only"
add "" "empty-list"
add "$(seq 1 74)"$'\n77\n' "path-count-overflow"

# Each list's answers, this machine's and the target's, into answers/NAME.{native,cross}.{out,err,status},
# as many lists at a time as the build's cap allows: most of the check's time is the emulator's start.
answers=$work/answers
mkdir -p "$answers"
answer() { # name native-program cross-program [list]
  local at=$answers/$1 native=$2 cross=$3 status
  shift 3
  status=0
  "$native" "$@" >"$at.native.out" 2>"$at.native.err" || status=$?
  echo "$status" >"$at.native.status"
  status=0
  "${run_target[@]}" "$cross" "$@" >"$at.cross.out" 2>"$at.cross.err" || status=$?
  echo "$status" >"$at.cross.status"
}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
running=0
answer_soon() {
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
  answer "$@" &
  running=$((running + 1))
}
answer_soon "built-in list" "$native_dir/tarvik" "$cross_dir/tarvik"
for list in "$lists"/*; do
  answer_soon "$(basename "$list")" "$native_dir/tests/tarvik_from_file" "$cross_dir/tests/tarvik_from_file" "$list"
done
wait

failures=0
reports=0
for name in "built-in list" $(cd "$lists" && ls); do
  at=$answers/$name
  [[ $name == "built-in list" || ! -s "$at.native.out" ]] || reports=$((reports + 1))
  if ! cmp -s "$at.native.status" "$at.cross.status" || ! cmp -s "$at.native.out" "$at.cross.out" ||
    ! cmp -s "$at.native.err" "$at.cross.err"; then
    echo "FAIL: $name: $preset answered differently (status $(cat "$at.cross.status"), this machine $(cat "$at.native.status"))"
    diff "$at.native.out" "$at.cross.out" | head -5 || true
    diff "$at.native.err" "$at.cross.err" | head -5 || true
    failures=$((failures + 1))
  fi
done
if ((failures > 0)); then
  echo "$preset: $failures of $((n + 1)) answers differ from $(uname -m)'s"
  exit 1
fi
echo "$preset ($order, $runner): the built-in list and $n crafted lists ($reports of them read to a full report) answered as on $(uname -m)"
