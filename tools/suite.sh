# The machinery of tools/check, sourced by it: a list of suites, each run whatever happened to
# the ones before it, and one verdict counted from the suites' own results.
#
#   suite NAME COMMAND...    runs COMMAND from the current folder, its output into
#                            build-check/NAME.log. When COMMAND leaves a JUnit file at $TARVIK_JUNIT
#                            (tools/preset-tests does), each test in it is one unit; otherwise
#                            COMMAND is one unit, skipped when it exits 77 and says why on a line
#                            "SKIP: REASON".
#   verdict                  lists each skipped test with its reason and each failure with the lines
#                            of its output that say why (see `cause`), ends with the line
#                            "N passed, M failed, K skipped" and returns non-zero if M > 0.
#
# The caller runs without `set -e`: a failing suite must not end the list.
# TARVIK_CHECK_VERBOSE=1 shows each suite's output as it runs, not only when it fails.
# shellcheck shell=bash

# The one folder that this deletes and writes, always this one, under the current folder.
check_logs=build-check
passed=0
failed=0
skipped=0
skip_lines=()
fail_lines=()
rm -rf "$check_logs"
mkdir -p "$check_logs"

# Reads a CTest JUnit file; prints one line per test: STATUS<tab>NAME<tab>REASON, STATUS being
# passed, failed or skipped. A skip's reason is what the test printed: GoogleTest's message after
# "Skipped", or a shell test's "SKIP: " line. A test that CTest could not run at all (no
# executable) failed; one that the project disabled is skipped.
junit_results() {
  awk '
    function attr(line, key,    m) {
      if (match(line, " " key "=\"[^\"]*\"")) return substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
      return ""
    }
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    function finish() {
      if (name == "") return
      if (status == "run") result = "passed"
      else if (status == "disabled") { result = "skipped"; if (reason == "") reason = "disabled" }
      else if (status == "notrun" && skip_message ~ /^SKIP_/) result = "skipped"
      else { result = "failed"; if (reason == "") reason = unescape(skip_message fail_message) }
      if (result == "skipped" && reason == "") reason = unescape(skip_message)
      printf "%s\t%s\t%s\n", result, unescape(name), reason
      name = ""
    }
    /^[ \t]*<testcase / {
      finish()
      name = attr($0, "name"); status = attr($0, "status")
      reason = ""; skip_message = ""; fail_message = ""; in_out = 0; gtest_skip = 0
      next
    }
    name == "" { next }
    /^[ \t]*<skipped / { skip_message = attr($0, "message"); next }
    /^[ \t]*<failure / { fail_message = attr($0, "message"); next }
    /<\/testcase>/ { finish(); next }
    {
      line = $0
      sub(/^[ \t]*<system-out>/, "", line)
      if (gtest_skip) {
        if (line ~ /^\[  SKIPPED \]/) gtest_skip = 0
        else reason = reason (reason == "" ? "" : " ") unescape(line)
      } else if (line ~ /: Skipped$/) gtest_skip = 1
      else if (line ~ /^SKIP: /) reason = unescape(substr(line, 7))
    }
    END { finish() }
  ' "$1"
}

# The output of one failed test in a JUnit file.
junit_output() {
  awk -v wanted="$2" '
    /^[ \t]*<testcase / { match($0, / name="[^"]*"/); name = substr($0, RSTART + 7, RLENGTH - 8); next }
    /<\/testcase>/ { name = ""; next }
    name == wanted && !/^[ \t]*<(skipped|failure) / { sub(/^[ \t]*<system-out>/, ""); sub(/<\/system-out>$/, ""); print }
  ' "$1" | sed -e 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&amp;/\&/g'
}

# The lines of a runner's own summary, which name a failure but never say why: GoogleTest's
# bracketed progress and totals, and CTest's.
runner_summary='^(\[(==========|----------|  PASSED  |  FAILED  |  SKIPPED | RUN      |       OK )\]|Running main\(\) from |Note: Google Test filter|YOU HAVE [0-9]+ DISABLED|[[:space:]]*[0-9]+ FAILED TESTS?$|Test project |[[:space:]]*Start +[0-9]+: |[[:space:]]*[0-9]+/[0-9]+ Test +#|[0-9]+% tests passed|Total Test time|The following tests FAILED:|[[:space:]]+[0-9]+ - .* \([A-Za-z ]+\)$|Errors while running CTest|Output from these tests are in: |Use "--rerun-failed)'

# What says why a test failed, from its output on standard input, at most 15 lines, each indented
# under the failure's line in the verdict's list and led by a line feed, so that the cause stays on
# screen: for a GoogleTest case its failures, from the first line that ends in ": Failure" on; for
# a case that crashed or timed out before one, and for any other test, its last lines. Blank lines
# and the runners' summaries are left out.
cause() {
  tr -d '\r' | sed '/^[[:space:]]*$/d' | { grep -vE "$runner_summary" || true; } |
    awk '
      { line[NR] = $0 }
      !from && /: Failure$/ { from = NR }
      END {
        first = from ? from : (NR > 15 ? NR - 14 : 1)
        for (n = first; n <= NR && n < first + 15; n++) print line[n]
      }' | sed 's/^/    /' | sed '1s/^/\n/'
}

suite() {
  local name=$1
  shift
  local log="$check_logs/$name.log" start=$SECONDS status=0
  export TARVIK_JUNIT="$PWD/$check_logs/$name.xml"
  echo "== $name: $*"
  if [[ "${TARVIK_CHECK_VERBOSE:-0}" == 1 ]]; then
    ("$@") 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
  else
    ("$@") >"$log" 2>&1 || status=$?
  fi
  local seconds=$((SECONDS - start)) p=0 f=0 s=0 result test reason shown counted=0
  [[ -s "$TARVIK_JUNIT" ]] && counted=1
  if ((counted)); then
    while IFS=$'\t' read -r result test reason; do
      shown=${test%%  # GetParam() = *}  # a parameterised test's name, without its value again
      case "$result" in
        passed) p=$((p + 1)) ;;
        failed)
          f=$((f + 1))
          fail_lines+=("$name: $shown${reason:+ ($reason)}$(junit_output "$TARVIK_JUNIT" "$test" | cause)")
          [[ "${TARVIK_CHECK_VERBOSE:-0}" == 1 ]] || junit_output "$TARVIK_JUNIT" "$test" | tail -n 40 | sed '/^[[:space:]]*$/d; s/^/    /'
          ;;
        skipped)
          s=$((s + 1))
          skip_lines+=("$name: $shown: $reason")
          ;;
      esac
    done < <(junit_results "$TARVIK_JUNIT")
    # CTest can fail with no failing test in its file: no test at all, or a test preset error.
    if ((status != 0 && f == 0)); then
      f=1
      fail_lines+=("$name: ended with status $status though no test in it failed; see $log$(cause <"$log")")
    fi
  elif ((status == 0)); then
    p=1
  elif ((status == 77)) && reason=$(sed -n 's/^SKIP: //p' "$log" | tail -n 1) && [[ -n "$reason" ]]; then
    s=1
    skip_lines+=("$name: $reason")
  else
    f=1
    fail_lines+=("$name: exit status $status; see $log$(cause <"$log")")
    [[ "${TARVIK_CHECK_VERBOSE:-0}" == 1 ]] || tail -n 40 "$log" | sed 's/^/    /'
  fi
  passed=$((passed + p))
  failed=$((failed + f))
  skipped=$((skipped + s))
  if ((counted)); then
    echo "   $name: $p passed, $f failed, $s skipped (${seconds} s)"
  else
    local outcome=passed
    if ((s)); then outcome=skipped; fi
    if ((f)); then outcome=failed; fi
    # A tool's last line is its own summary (the fuzzer's count, the linter's "clean").
    local last
    last=$(grep -v '^[[:space:]]*$' "$log" | tail -n 1)
    echo "   $name: $outcome (${seconds} s)${last:+: $last}"
  fi
}

verdict() {
  local line
  if ((${#skip_lines[@]})); then
    echo "skipped:"
    for line in "${skip_lines[@]}"; do echo "  $line"; done
  fi
  if ((${#fail_lines[@]})); then
    echo "failed:"
    for line in "${fail_lines[@]}"; do echo "  $line"; done
  fi
  echo "$passed passed, $failed failed, $skipped skipped"
  ((failed == 0))
}
