#!/usr/bin/env bash
# Two versions of tarvik on the same embedded list: the instructions per value of a whole run of
# each (callgrind), the median of the wall-time ratios B / A of runs taken side by side, pinned to
# one CPU, and the peak resident size of each. A version is a git revision, or REV+PATCH: the
# revision with a patch applied, such as one of bench/without/, each of which takes out one speed
# device. What a device buys is the version without it measured against the one with it.
# Usage: bench/side_by_side.sh A B [VALUES] [RUNS] [CPU]
#   (A and B as REV or REV+PATCH; defaults: 1000000 61 1; builds each version under build-bench/)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
if (($# < 2)); then
  echo "usage: $0 REV-A REV-B [VALUES] [RUNS] [CPU]" >&2
  exit 2
fi
n=${3:-1000000}
runs=${4:-61}
cpu=${5:-1}
work=build-bench/side-$n
mkdir -p "$work"
list="$PWD/$work/list.txt"
make_list "$n" "$list"

# build_version VERSION: the tree of the version's revision, taken whole from git, with its patch
# applied, built with the list embedded; prints the program's path. Each version's tree stands
# alone, so no build of one sees the other.
build_version() {
  local rev=${1%%+*} patch="" commit tree
  [[ $1 == *+* ]] && patch=$(realpath "${1#*+}")
  commit=$(git rev-parse --short "$rev^{commit}")
  tree=$work/$commit${patch:+-$(basename "$patch" .patch)}
  rm -rf "$tree/src"
  mkdir -p "$tree/src"
  git archive "$commit" | tar -x -C "$tree/src"
  if [[ -n $patch ]]; then patch -s -p1 -d "$tree/src" <"$patch"; fi
  (cd "$tree/src" && build_tarvik "$list" ../build)
  echo "$tree/build/tarvik"
}
# name VERSION: the version with its revision as a short commit.
name() {
  local rev=${1%%+*}
  echo "$(git rev-parse --short "$rev^{commit}")${1#"$rev"}"
}
a=$(build_version "$1")
b=$(build_version "$2")

measured_on
echo "A is $(name "$1"), B is $(name "$2"), $n values"
if ! cmp -s <("$a") <("$b"); then
  echo "the two versions disagree on $list" >&2
  exit 1
fi

ia=$(instructions "$a")
ib=$(instructions "$b")
awk -v a="$ia" -v b="$ib" -v n="$n" 'BEGIN {
  printf "instructions per value: A %.2f, B %.2f, B / A = %.3f\n", a / n, b / n, b / a }'
read -r ratio ta tb < <(side_by_side "$a" "$b" "$runs" "$cpu")
awk -v r="$ratio" -v a="$ta" -v b="$tb" -v runs="$runs" 'BEGIN {
  printf "median of %d runs: B / A = %.3f (A %.2f ms, B %.2f ms)\n", runs, r, a, b }'
echo "peak resident: A $(peak_kib "$a") KiB, B $(peak_kib "$b") KiB (target: $memory_target = $(memory_target_kib "$list" "$n") KiB)"
