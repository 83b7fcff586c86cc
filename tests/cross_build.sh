# What the cross checks under tests/ share, sourced by them: the build of a cross preset's programs
# in a folder of its own, build-cross/PRESET, and the command that runs them here. It sets `work`,
# a scratch folder removed on exit, and `run_target`, the words that start a target program: its
# emulator, or nothing where this machine's kernel runs it itself.
#
#   quietly COMMAND...              runs COMMAND, its output shown only when it fails, which ends
#                                   the script.
#   build_native TARGET...          builds TARGETs for this machine in build-cross/native, which the
#                                   checks of every preset share: one at a time, under a lock, so
#                                   that checks started together neither build it twice nor read
#                                   it half-built.
#   build_cross PRESET TARGET...    configures the preset in build-cross/PRESET (its output kept in
#                                   $work/configure.log) and builds TARGETs
#                                   there; skips (status 77, "SKIP: REASON") when its compiler or
#                                   emulator is not installed, and fails when the preset names no
#                                   way to run its programs here.
# shellcheck shell=bash
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
native_dir=build-cross/native
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

quietly() { "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log"; echo "failed: $*"; exit 1; }; }

build_native() {
  mkdir -p build-cross
  (
    flock 9
    quietly cmake --preset default -B "$native_dir"
    quietly cmake --build "$native_dir" --target "$@"
  ) 9>build-cross/native.lock || exit 1
}

build_cross() {
  local preset=$1
  shift
  cross_dir=build-cross/$preset
  if ! cmake --preset "$preset" -B "$cross_dir" >"$work/configure.log" 2>&1; then
    # What CMake says of a compiler or program that is not there.
    local missing
    missing=$(grep -E -A2 'is not a full path and was not found|Could not find [A-Z_]+ using' "$work/configure.log" |
      tr -s ' \n' ' ' || true)
    if [[ -n "$missing" ]]; then
      echo "SKIP: preset $preset needs what is not installed:$missing"
      exit 77
    fi
    cat "$work/configure.log"
    echo "failed: cmake --preset $preset"
    exit 1
  fi
  quietly cmake --build "$cross_dir" --target "$@"
  # The emulator as the toolchain gave it, a list of words; none where the programs run here.
  local emulator_list
  emulator_list=$(sed -n 's/^TARVIK_EMULATOR:INTERNAL=//p' "$cross_dir/CMakeCache.txt")
  IFS=';' read -ra run_target <<<"$emulator_list"
  if ((${#run_target[@]} == 0)) && [[ $(sed -n 's/^TARVIK_RUNS_HERE:INTERNAL=//p' "$cross_dir/CMakeCache.txt") != ON ]]; then
    echo "preset $preset names no emulator (CMAKE_CROSSCOMPILING_EMULATOR), and its toolchain does not say its programs run here"
    exit 1
  fi
  runner=${run_target[0]:-}
  runner=${runner:+under ${runner##*/}}
  runner=${runner:-as this machine\'s kernel runs it}
}
