#!/usr/bin/env bash
# Builds tarvik with other list files through TARVIK_LIST and checks that each is embedded byte
# for byte: a missing last line feed, carriage returns, bytes above 0x7F, an empty file, and an
# edit of the file after the first build.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

build_and_run() {  # list-file, expected stdout, expected start of stderr, expected status
  local list=$1 want_out=$2 want_err=$3 want_status=$4 out err status
  cmake --build "$work/build" --target tarvik >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
  set +e
  out=$("$work/build/tarvik" 2>"$work/err"; echo "status=$?")
  set -e
  err=$(head -c "${#want_err}" "$work/err")
  if [[ "$out" != "${want_out}status=$want_status" || "$err" != "$want_err" ]]; then
    echo "FAIL for $(od -c "$list" | head -3)"
    echo "  got stdout+status: $out"
    echo "  got stderr: $(cat "$work/err")"
    failures=$((failures + 1))
  fi
}

list="$work/list.txt"
printf '6\r\n3\n1\r\n2' >"$list"
cmake -S "$source_dir" -B "$work/build" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_LIST="$list" >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; exit 1; }
build_and_run "$list" $'Counts : (3, 2), solution 6\nNumber of paths possible : 4\n' '' 0

# Editing the list is enough for the next build to embed the new text.
printf '1\n\xc3\xa9\n' >"$list"
build_and_run "$list" '' "thread 'main' panicked at 'called \`Result::unwrap()\` on an \`Err\` value: ParseIntError { kind: InvalidDigit }'" 101

: >"$list"
build_and_run "$list" '' "thread 'main' panicked at 'called \`Option::unwrap()\` on a \`None\` value'" 101

if ((failures)); then
  echo "$failures embedding case(s) failed"
  exit 1
fi
echo "embedding: all cases passed"
