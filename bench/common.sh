# Shared by the benchmark scripts, which source it from the top of the tree: the list they embed,
# the programs built with it, the one target for peak memory, and the line that says where and on
# what they measured.
# shellcheck shell=bash

# measured_on: one line naming the machine and the commit, printed before the figures, since
# figures mean little without them.
measured_on() {
  local machine commit
  machine="$(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) CPUs"
  if lscpu | grep -q '^Hypervisor vendor'; then machine="$machine, a virtual machine"; fi
  commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
  if [[ -n $(git status --porcelain --untracked-files=no 2>/dev/null) ]]; then commit="$commit with changes"; fi
  echo "measured on $machine; commit $commit; $(date +%F)"
}

# make_list N FILE: N values, one-steps and three-steps taking turns, shuffled with a fixed seed
# so that the sort has real work; every chain of it is one the census accepts.
make_list() {
  awk -v n="$1" 'BEGIN { v = 0; for (i = 0; i < n; ++i) { v += (i % 2 == 0) ? 1 : 3; print v } }' |
    shuf --random-source=<(yes) >"$2"
}

# build_tarvik LIST DIR: the program alone, in Release, with LIST (an absolute path, or empty for
# the built-in list) embedded; the program is DIR/tarvik.
build_tarvik() {
  cmake -S . -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF \
    -DTARVIK_LIST="$1" >/dev/null
  cmake --build "$2" >/dev/null
}

# build_default TARGET: one target of the `default` build, for the scripts that run a program of the
# project's own on a list file rather than a program with the list embedded.
build_default() {
  cmake --preset default >/dev/null
  cmake --build --preset default --target "$1" >/dev/null
}

# build_floor LIST PROGRAM: the floor, bench/floor.c, with LIST embedded, for the baseline
# x86-64 or whatever the machine's compiler targets by default: no -march=native.
build_floor() {
  cc -O2 -std=c11 -DLIST_FILE="\"$1\"" -o "$2" bench/floor.c
}

# The target for the peak resident size of a whole run: the list text, 8 bytes per value and
# 3 MiB. memory_target_kib LIST N prints it in KiB.
# shellcheck disable=SC2034 # read by the scripts that source this file
memory_target="list text + 8 B/value + 3 MiB"
memory_target_kib() {
  echo $((($(stat -c %s "$1") + 8 * $2 + 3 * 1024 * 1024) / 1024))
}

# peak_kib PROGRAM...: the peak resident size of one run, in KiB.
peak_kib() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

# best COMMAND...: the best wall time in seconds of `runs` runs of the command (the caller sets
# `runs`).
# shellcheck disable=SC2154 # runs, which the caller sets
best() {
  local best=999 a b i
  for ((i = 0; i < runs; ++i)); do
    a=$EPOCHREALTIME
    "$@" >/dev/null
    b=$EPOCHREALTIME
    best=$(awk -v a="$a" -v b="$b" -v best="$best" 'BEGIN { t = b - a; print (t < best) ? t : best }')
  done
  echo "$best"
}

# instructions PROGRAM: a whole run's instructions, from callgrind.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/stdout "$1" 2>/dev/null | sed -n 's/^summary: //p'
}

# side_by_side A B RUNS CPU: A and B run in turn, pinned to CPU, so that both see the same state of
# the machine, after one warm-up run each; prints the median of the RUNS ratios B / A, with A's and
# B's times in milliseconds in that run.
side_by_side() {
  local i t0 t1 t2
  taskset -c "$4" "$1" >/dev/null
  taskset -c "$4" "$2" >/dev/null
  for ((i = 0; i < $3; ++i)); do
    t0=$EPOCHREALTIME
    taskset -c "$4" "$1" >/dev/null
    t1=$EPOCHREALTIME
    taskset -c "$4" "$2" >/dev/null
    t2=$EPOCHREALTIME
    echo "$t0 $t1 $t2"
  done | awk '{ a = $2 - $1; b = $3 - $2; print b / a, a * 1000, b * 1000 }' | sort -n |
    awk '{ r[NR] = $1; a[NR] = $2; b[NR] = $3 } END { m = int((NR + 1) / 2); print r[m], a[m], b[m] }'
}
