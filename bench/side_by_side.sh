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

# instructions PROGRAM: a whole run's instructions per value, from callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/stdout "$1" 2>/dev/null |
    sed -n 's/^summary: //p' | awk -v n="$n" '{ printf "%.2f", $1 / n }'
}
ia=$(instructions "$a")
ib=$(instructions "$b")
awk -v a="$ia" -v b="$ib" 'BEGIN { printf "instructions per value: A %.2f, B %.2f, B / A = %.3f\n", a, b, b / a }'

# Interleaved, so that both see the same state of the machine; one warm-up run each.
taskset -c "$cpu" "$a" >/dev/null
taskset -c "$cpu" "$b" >/dev/null
for ((i = 0; i < runs; ++i)); do
  t0=$EPOCHREALTIME
  taskset -c "$cpu" "$a" >/dev/null
  t1=$EPOCHREALTIME
  taskset -c "$cpu" "$b" >/dev/null
  t2=$EPOCHREALTIME
  echo "$t0 $t1 $t2"
done | awk '{ a = $2 - $1; b = $3 - $2; print b / a, a * 1000, b * 1000 }' | sort -n |
  awk -v runs="$runs" '{ r[NR] = $1; a[NR] = $2; b[NR] = $3 }
    END { m = int((NR + 1) / 2)
          printf "median of %d runs: B / A = %.3f (A %.2f ms, B %.2f ms)\n", runs, r[m], a[m], b[m] }'
echo "peak resident: A $(peak_kib "$a") KiB, B $(peak_kib "$b") KiB (target: $memory_target = $(memory_target_kib "$list" "$n") KiB)"
