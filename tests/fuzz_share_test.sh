#!/usr/bin/env bash
# tools/fuzz shares a bounded run's inputs out among its processes, every one of them: run in a
# tree of its own with a stand-in fuzz target that runs exactly the inputs it is given and a
# CMake that builds nothing, each count must be run in full, the shares at most one apart, for
# counts that the processes divide and counts that leave a remainder.
# Usage: fuzz_share_test.sh SOURCE-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
source_dir=$(cd "$1" && pwd)
tree="$work/tree"
mkdir -p "$tree/tools" "$tree/fuzz/corpus" "$tree/build-fuzz/fuzz" "$work/bin"
cp "$source_dir/tools/fuzz" "$tree/tools/"
printf '1\n' >"$tree/fuzz/corpus/seed"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
cat >"$tree/build-fuzz/fuzz/tarvik_fuzz" <<SH
#!/bin/sh
for word; do case \$word in -runs=*) runs=\${word#-runs=} ;; esac; done
echo "\$runs" >>"$work/shares"
echo "stat::number_of_executed_units: \$runs"
SH
chmod +x "$work/bin/cmake" "$tree/build-fuzz/fuzz/tarvik_fuzz"

# Rows: inputs asked | processes (the cap) | the shares, largest first.
rows=("7|2|4 3" "9|3|3 3 3" "11|4|3 3 3 2" "3|5|1 1 1")
for row in "${rows[@]}"; do
  IFS='|' read -r runs jobs want <<<"$row"
  rm -f "$work/shares"
  if ! PATH="$work/bin:$PATH" CMAKE_BUILD_PARALLEL_LEVEL=$jobs bash "$tree/tools/fuzz" "$runs" >"$work/out" 2>&1; then
    fail "$runs inputs among $jobs processes: $(cat "$work/out")"
    continue
  fi
  shares=$(sort -rn "$work/shares" | tr '\n' ' ')
  [[ $shares == "$want " ]] || fail "$runs inputs among $jobs processes were shared as $shares, not $want"
  grep -qF "fuzzing: $runs inputs run" "$work/out" || fail "$runs inputs among $jobs processes: $(cat "$work/out")"
done
finish "fuzz: ${#rows[@]} counts shared out among their processes in full"
