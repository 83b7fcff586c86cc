# What the shell tests share, sourced first by each: a scratch folder of its own that is removed
# however the test ends, and a tally of failures that decides its status at the end.
#
#   work              the scratch folder
#   fail TEXT         counts a failure, printing "FAIL: TEXT", and lets the test go on
#   skip REASON       ends the test as skipped: "SKIP: REASON" and status 77
#   finish LINE...    ends the test: status 1 after any failure, else prints each LINE and status 0
# shellcheck shell=bash
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; exit 77; }
finish() {
  ((failures == 0)) || exit 1
  printf '%s\n' "$@"
  exit 0
}
