#!/usr/bin/env bash
# The test command's verdict, counted from what each suite itself reports: a small CMake project
# whose tests pass, fail, skip by status 77 or by GoogleTest's skip line, cannot start, or are
# disabled, run through tools/suite.sh beside one-unit suites that pass, fail or skip. Every suite
# must run, each skip must be listed with its reason, a parameterised test named once, the last
# line must count them all, and the status must say whether anything failed. Then tools/check as a
# whole, on lists of suites of its own: the counted last line, a status that is non-zero whenever
# a suite failed or no verdict was reached, and its logs in its own folder, whatever the
# environment names.
# Usage: check_verdict_test.sh SOURCE-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
source_dir=$(cd "$1" && pwd)

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(verdict NONE)
option(EMPTY "No test at all" OFF)
enable_testing()
if(NOT EMPTY)
  add_test(NAME passes COMMAND true)
  add_test(NAME fails COMMAND sh -c "echo 'expected 2, got 3'; exit 1")
  add_test(NAME shell_skip COMMAND sh -c "echo 'SKIP: no <widget> & no \"gadget\"'; exit 77")
  set_tests_properties(shell_skip PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME gtest_skip COMMAND sh -c "printf 'a_test.cpp:3: Skipped\\nthe runtime\\ntakes over\\n[  SKIPPED ] A.B (0 ms)\\n'")
  set_tests_properties(gtest_skip PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  add_test(NAME cannot_start COMMAND "${CMAKE_CURRENT_BINARY_DIR}/no-such-program")
  add_test(NAME switched_off COMMAND true)
  set_tests_properties(switched_off PROPERTIES DISABLED TRUE)
  # As GoogleTest's discovery names a parameterised test: its value after the name.
  add_test(NAME "Rows/Parse.Reads/0  # GetParam() = 7" COMMAND sh -c "echo 'read 8'; exit 1")
  # Outputs whose cause is not in their last five lines: a GoogleTest case's failure with the
  # runner's summary after it, a long output whose cause comes last, and a case that crashed.
  add_test(NAME Lines.Cut COMMAND sh -c "cat '${CMAKE_CURRENT_SOURCE_DIR}/gtest.out'; exit 1")
  add_test(NAME long_output COMMAND sh -c "seq -f 'step %g' 1 30; echo 'the cause, last'; exit 1")
  add_test(NAME Lines.Crashes COMMAND sh -c "printf '[ RUN      ] Lines.Crashes\\nabout to crash\\n'; kill -SEGV $$")
endif()
CMAKE
cat >"$work/project/gtest.out" <<'OUT'
Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = Lines.Cut
[==========] Running 1 test from 1 test suite.
[----------] Global test environment set-up.
[----------] 1 test from Lines
[ RUN      ] Lines.Cut
tests/lines_test.cpp:28: Failure
Expected equality of these values:
  cut("1\n2")
    Which is: 1
  2
OUT
seq -f 'row %g read' 1 20 >>"$work/project/gtest.out"  # more of the case's own output after its failure
cat >>"$work/project/gtest.out" <<'OUT'
[  FAILED  ] Lines.Cut (0 ms)
[----------] 1 test from Lines (0 ms total)

[----------] Global test environment tear-down
[==========] 1 test from 1 test suite ran. (0 ms total)
[  PASSED  ] 0 tests.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Lines.Cut

 1 FAILED TEST
OUT
cat >"$work/project/CMakePresets.json" <<'JSON'
{
  "version": 6,
  "configurePresets": [
    {"name": "some", "binaryDir": "${sourceDir}/build-some", "generator": "Ninja"},
    {"name": "none", "binaryDir": "${sourceDir}/build-none", "generator": "Ninja", "cacheVariables": {"EMPTY": "ON"}}
  ],
  "buildPresets": [{"name": "some", "configurePreset": "some"}, {"name": "none", "configurePreset": "none"}],
  "testPresets": [
    {"name": "some", "configurePreset": "some", "execution": {"noTestsAction": "error"}},
    {"name": "none", "configurePreset": "none", "execution": {"noTestsAction": "error"}}
  ]
}
JSON

run_suites() {  # Runs the suites given as lines of a script; output to $work/out, status to $work/status.
  (
    cd "$work/project"
    set +e
    eval "source '$source_dir/tools/suite.sh'; $1; verdict"
    echo $? >"$work/status"
  ) >"$work/out" 2>&1
}

run_suites '
  suite tests "$source_dir/tools/preset-tests" some
  suite empty "$source_dir/tools/preset-tests" none
  suite unit_passes true
  suite unit_fails sh -c "echo broken; exit 3"
  suite unit_skips sh -c "echo \"SKIP: no emulator\"; exit 77"
  suite unit_77_without_reason sh -c "exit 77"'
out=$(cat "$work/out")
[[ $(tail -n 1 <<<"$out") == "2 passed, 9 failed, 4 skipped" ]] || fail "wrong verdict: $(tail -n 1 <<<"$out")"
[[ $(cat "$work/status") != 0 ]] || fail "status 0 although suites failed"
[[ $(grep -c '^== ' <<<"$out") == 6 ]] || fail "not every suite ran"
grep -qE '^   tests: 1 passed, 6 failed, 3 skipped \([0-9]+ s\)$' <<<"$out" ||
  fail "the project's tests were not counted, or their suite's time not given"
grep -qE '^   unit_passes: passed \([0-9]+ s\)$' <<<"$out" || fail "a unit suite's outcome does not give its time"
for line in \
  "  tests: shell_skip: no <widget> & no \"gadget\"" \
  "  tests: gtest_skip: the runtime takes over" \
  "  tests: switched_off: disabled" \
  "  unit_skips: no emulator" \
  "  tests: fails" \
  "  tests: Rows/Parse.Reads/0" \
  "    read 8" \
  "    expected 2, got 3" \
  "  unit_fails: exit status 3; see build-check/unit_fails.log" \
  "  unit_77_without_reason: exit status 77; see build-check/unit_77_without_reason.log"; do
  grep -qxF -- "$line" <<<"$out" || fail "no line \"$line\""
done
# Under each failure in the verdict's list, the last lines of its own output: the cause stays on
# screen, not only far up where the suite ran.
listed=$(sed -n '/^failed:$/,$p' <<<"$out")
for pair in "  tests: fails|    expected 2, got 3" "  tests: Rows/Parse.Reads/0|    read 8" \
  "  unit_fails: exit status 3; see build-check/unit_fails.log|    broken"; do
  grep -A 1 -xF -- "${pair%%|*}" <<<"$listed" | tail -n 1 | grep -qxF -- "${pair#*|}" ||
    fail "the list of failures does not show '${pair#*|}' under '${pair%%|*}'"
done
# The cause, whatever stands after it: a GoogleTest case's failure from its ": Failure" line on,
# without GoogleTest's summary; any other output's last lines; at most 15 lines a test.
under() {  # the lines listed under the failure that starts with $1
  awk -v head="  $1" 'index($0, head) == 1 { on = 1; next } on && /^  [^ ]/ { on = 0 } on' <<<"$listed"
}
gtest=$(under "tests: Lines.Cut")
[[ $(head -n 1 <<<"$gtest") == "    tests/lines_test.cpp:28: Failure" ]] && grep -qxF "      2" <<<"$gtest" ||
  fail "the GoogleTest case's failure is not listed from its ': Failure' line: $gtest"
if grep -qE 'FAILED|PASSED|=====' <<<"$gtest"; then fail "GoogleTest's summary is listed as the cause: $gtest"; fi
long=$(under "tests: long_output")
[[ $(tail -n 1 <<<"$long") == "    the cause, last" && $(wc -l <<<"$long") -le 15 ]] ||
  fail "a long output's last lines, at most 15, are not listed: $long"
[[ $(under "tests: Lines.Crashes") == "    about to crash" ]] ||
  fail "a crashed case's last line is not listed alone, without the runner's: $(under "tests: Lines.Crashes")"
grep -qE '^  tests: cannot_start' <<<"$out" || fail "a test that cannot start is not listed as failed"
if grep -qF 'GetParam' <<<"$out"; then fail "a parameterised test is named with its value: $(grep -F GetParam <<<"$out")"; fi
grep -qE '^  empty: ended with status [1-9]' <<<"$out" || fail "a suite with no test is not a failure"
[[ -s "$work/project/build-check/unit_fails.log" ]] || fail "no log of the failing suite"
((failures == 0)) || { echo "--- its output:"; echo "$out"; }

run_suites 'suite one true; suite two echo done'
[[ $(tail -n 1 "$work/out") == "2 passed, 0 failed, 0 skipped" && $(cat "$work/status") == 0 ]] ||
  fail "all passing: $(tail -n 1 "$work/out"), status $(cat "$work/status")"

# tools/preset-tests passes the cap on to ctest, over the test preset's own count of 8: two tests
# that fail when they overlap pass with the cap at 1, and, run with the preset's count, overlap.
mkdir "$work/overlap"
cat >"$work/overlap/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(overlap NONE)
enable_testing()
foreach(name first second)
  add_test(NAME ${name} COMMAND sh -c "mkdir '${CMAKE_BINARY_DIR}/lock' || { echo overlapped; exit 1; }; sleep 2; rmdir '${CMAKE_BINARY_DIR}/lock'")
endforeach()
CMAKE
cat >"$work/overlap/CMakePresets.json" <<'JSON'
{
  "version": 6,
  "configurePresets": [{"name": "overlap", "binaryDir": "${sourceDir}/build", "generator": "Ninja"}],
  "buildPresets": [{"name": "overlap", "configurePreset": "overlap"}],
  "testPresets": [{"name": "overlap", "configurePreset": "overlap", "execution": {"jobs": 8}}]
}
JSON
overlap() {  # cap: runs the two tests through tools/preset-tests with that cap, or none; status in $ran
  set +e
  local cap=(-u CMAKE_BUILD_PARALLEL_LEVEL)
  [[ -z $1 ]] || cap=("CMAKE_BUILD_PARALLEL_LEVEL=$1")
  (cd "$work/overlap" && env -u CTEST_PARALLEL_LEVEL "${cap[@]}" "$source_dir/tools/preset-tests" overlap) \
    >"$work/overlap.log" 2>&1
  ran=$?
  set -e
}
overlap 1
((ran == 0)) || fail "with the cap at 1, the two tests overlapped: $(cat "$work/overlap.log")"
overlap ""
((ran != 0)) || fail "with the preset's count of 8, the two tests did not overlap: the cap's test shows nothing"
# tools/check itself, in a tree of its own so that its logs are its own.
mkdir -p "$work/tree/tools"
cp "$source_dir/tools/check" "$source_dir/tools/suite.sh" "$work/tree/tools/"
check() {  # LIST: runs tools/check on LIST; output to $work/out, status to $work/status.
  set +e
  bash "$work/tree/tools/check" "$1" >"$work/out" 2>&1 </dev/null
  echo $? >"$work/status"
  set -e
}
# One suite of each outcome, with the comments and blank lines a list may hold: an indented
# comment and a line of blanks are no suites either.
cat >"$work/mixed.txt" <<'LIST'
# a comment, then a blank line
passes true

  # an indented comment, then a line of blanks
   	
fails sh -c "echo 'broken'; exit 1"
skips sh -c "echo 'SKIP: no such machine'; exit 77"
LIST
sed -i 's/\\t$/\t/' "$work/mixed.txt"
# A folder that the environment names is not one the test command owns: it must survive.
mkdir "$work/precious"
echo "a user's file" >"$work/precious/file"
check_logs="$work/precious" check "$work/mixed.txt"
[[ -s "$work/precious/file" ]] || fail "tools/check deleted the folder that check_logs named"
[[ -s "$work/tree/build-check/fails.log" ]] || fail "tools/check wrote no log of the failing suite in build-check/"
[[ $(tail -n 1 "$work/out") == "1 passed, 1 failed, 1 skipped" ]] || fail "tools/check's verdict: $(tail -n 1 "$work/out")"
[[ $(cat "$work/status") != 0 ]] || fail "tools/check: status 0 although a suite failed"
[[ $(grep -c '^== ' "$work/out") == 3 ]] || fail "tools/check did not run the three suites: $(cat "$work/out")"
grep -qxF "  skips: no such machine" "$work/out" || fail "tools/check did not list the skip with its reason"
printf 'passes true\nalso echo fine\n' >"$work/passing.txt"
check "$work/passing.txt"
[[ $(tail -n 1 "$work/out") == "2 passed, 0 failed, 0 skipped" && $(cat "$work/status") == 0 ]] ||
  fail "tools/check, all passing: $(tail -n 1 "$work/out"), status $(cat "$work/status")"
# --only runs the named suites, in the list's order, and an unknown name ends with status 2
# before the last run's logs are deleted. Each suite's time is its own, not the time since the
# run began.
bash "$work/tree/tools/check" --only skips,fails "$work/mixed.txt" >"$work/out" 2>&1 </dev/null || true
[[ $(grep '^== ' "$work/out" | cut -d: -f1) == $'== fails\n== skips' ]] ||
  fail "--only skips,fails did not run exactly those two, in the list's order: $(cat "$work/out")"
[[ $(tail -n 1 "$work/out") == "0 passed, 1 failed, 1 skipped" ]] || fail "--only's verdict: $(tail -n 1 "$work/out")"
set +e
bash "$work/tree/tools/check" --only passes,nonesuch "$work/mixed.txt" >"$work/out" 2>&1 </dev/null
status=$?
set -e
[[ $status == 2 && -s "$work/tree/build-check/fails.log" ]] && grep -qF "no suite 'nonesuch'" "$work/out" &&
  [[ $(grep -E '^  [a-z]+$' "$work/out" | tr -d ' ' | tr '\n' ' ') == "passes fails skips " ]] ||
  fail "--only with an unknown name: status $status, logs kept: $(ls "$work/tree/build-check"), said: $(cat "$work/out")"
printf 'slow sleep 3\nfast true\n' >"$work/timed.txt"
check "$work/timed.txt"
grep -qE '^   slow: passed \([3-9] s\)$' "$work/out" && grep -qE '^   fast: passed \([01] s\)$' "$work/out" ||
  fail "a suite's time is not its own: $(grep -E '^   (slow|fast):' "$work/out")"
check "$work/no-such-list.txt"
[[ $(cat "$work/status") != 0 ]] || fail "tools/check without its list of suites: status 0"
if grep -qE '^[0-9]+ passed, ' "$work/out"; then fail "tools/check without its list of suites gave a verdict"; fi

finish "verdict: each suite ran and each outcome was counted and listed as the suites reported it, by tools/check too"
