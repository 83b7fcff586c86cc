#!/usr/bin/env bash
# Configures the project as on a machine with only a compiler, CMake and Ninja, by hiding
# GoogleTest and Google Benchmark: configuring must say that neither the tests nor the benchmarks
# are built, the program must still build and answer, and the test presets' way of running the
# tests must fail rather than pass with no test at all; only their hidden base names a job count.
# Usage: bare_build_test.sh SOURCE-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
source_dir=$1

cmake -S "$source_dir" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
tr -s ' \n' ' ' <"$work/configure.log" | grep -qF "GoogleTest not found: the tests are not built" ||
  fail "configuring did not say that the tests are not built"
tr -s ' \n' ' ' <"$work/configure.log" | grep -qF "Google Benchmark not found: the benchmarks are not built" ||
  fail "configuring did not say that the benchmarks are not built"
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
[[ $("$work/build/tarvik" | wc -l) -eq 2 ]] || fail "the program did not print its two lines"
[[ ! -e "$work/build/tests/tarvik_tests" ]] || fail "a test program was built without GoogleTest"
# The test command runs the test presets; each must fail when no test is configured. What a preset
# does not say itself it takes from the one it inherits, and only the hidden base of them all names
# a job count, so that one setting caps every test run.
cat >"$work/presets.cmake" <<'CMAKE'
file(READ "${presets}" json)
string(JSON count LENGTH "${json}" testPresets)
math(EXPR last "${count} - 1")
# Sets `out` to the member at `path` of the test preset `name`, or of the first it inherits.
function(setting name path out)
  foreach(i RANGE ${last})
    string(JSON this GET "${json}" testPresets ${i} name)
    if(this STREQUAL name)
      string(JSON value ERROR_VARIABLE missing GET "${json}" testPresets ${i} ${path})
      if(NOT missing)
        set(${out} "${value}" PARENT_SCOPE)
        return()
      endif()
      string(JSON parent ERROR_VARIABLE orphan GET "${json}" testPresets ${i} inherits)
      if(NOT orphan)
        setting("${parent}" "${path}" value)
        set(${out} "${value}" PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
endfunction()
set(counted "")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" testPresets ${i} name)
  string(JSON hidden ERROR_VARIABLE visible GET "${json}" testPresets ${i} hidden)
  string(JSON jobs ERROR_VARIABLE no_jobs GET "${json}" testPresets ${i} execution jobs)
  if(NOT no_jobs)
    list(APPEND counted "${name}")
    if(NOT hidden)
      message(SEND_ERROR "test preset ${name} names a job count of its own, ${jobs}")
    endif()
  endif()
  if(NOT hidden)
    set(action "")
    setting("${name}" "execution;noTestsAction" action)
    if(NOT action STREQUAL "error")
      message(SEND_ERROR "test preset ${name} passes with no test configured")
    endif()
    set(inherited_jobs "")
    setting("${name}" "execution;jobs" inherited_jobs)
    if(inherited_jobs STREQUAL "")
      message(SEND_ERROR "test preset ${name} has no default job count")
    endif()
  endif()
endforeach()
list(LENGTH counted bases)
if(NOT bases EQUAL 1)
  message(SEND_ERROR "${bases} test presets name a job count (${counted}); one hidden base should")
endif()
CMAKE
cmake -Dpresets="$source_dir/CMakePresets.json" -P "$work/presets.cmake" ||
  fail "the test presets do not share one base that fails with no test and alone names a job count"
# And the way they fail: with no test configured, the run is an error.
if (cd "$work/build" && ctest --no-tests=error >"$work/ctest.log" 2>&1); then
  fail "ctest passed with no test configured"
fi
finish "bare build: the program builds and runs without GoogleTest and Google Benchmark; no test means failure"
