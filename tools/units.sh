# shellcheck shell=bash
# Units of the test command's verdict that a script reports itself, one a call, in the one format
# that tools/suite.sh reads back: sourced by the scripts that report several (the fault rows' runners)
# and by tools/suite.sh.
#
#   unit RESULT NAME [DETAIL]   records one unit: RESULT is passed, failed or skipped, DETAIL why it
#                               failed or skipped, of any number of lines. It is printed, and, with
#                               TARVIK_UNITS set (as tools/check sets it), appended there as a line.
#   units_summary WHAT          prints the count of each, "WHAT: N passed, M failed, K skipped", and
#                               returns non-zero when any failed.
#   unit_results FILE           prints each unit of FILE as RESULT<tab>NAME<tab>REASON, the reason
#                               being its detail's first line.
#   unit_output FILE NAME       prints the whole detail of the unit NAME of FILE.

units_passed=0
units_failed=0
units_skipped=0

unit() {
  local result=$1 name=$2 detail=${3:-}
  case $result in
    passed) units_passed=$((units_passed + 1)); echo "pass: $name" ;;
    skipped) units_skipped=$((units_skipped + 1)); echo "SKIP: $name: $detail" ;;
    failed) units_failed=$((units_failed + 1)); echo "FAIL: $name: $detail" ;;
    *) echo "unit: no such result: $result" >&2; return 2 ;;
  esac
  [[ -z "${TARVIK_UNITS:-}" ]] && return 0
  # Backslash, tab and line feed escaped, so that each unit is one line of three fields.
  local field fields=()
  for field in "$result" "$name" "$detail"; do
    field=${field//\\/\\\\}
    field=${field//$'\t'/\\t}
    fields+=("${field//$'\n'/\\n}")
  done
  printf '%s\t%s\t%s\n' "${fields[@]}" >>"$TARVIK_UNITS"
}

units_summary() {
  echo "$1: $units_passed passed, $units_failed failed, $units_skipped skipped"
  ((units_failed == 0))
}

# Each field of a line of FILE with its escapes undone, one a line of its own, NUL-separated.
unit_fields() {
  local line field
  while IFS= read -r line; do
    while IFS= read -r -d $'\t' field; do printf '%b\0' "$field"; done <<<"$line"$'\t'
  done <"$1"
}

unit_results() {
  local result name detail
  while IFS= read -r -d '' result && IFS= read -r -d '' name && IFS= read -r -d '' detail; do
    printf '%s\t%s\t%s\n' "$result" "$name" "${detail%%$'\n'*}"
  done < <(unit_fields "$1")
}

unit_output() {
  local result name detail
  while IFS= read -r -d '' result && IFS= read -r -d '' name && IFS= read -r -d '' detail; do
    [[ $name == "$2" ]] && printf '%s\n' "$detail"
  done < <(unit_fields "$1")
  return 0
}
