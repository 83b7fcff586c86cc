#!/usr/bin/env bash
# Builds tarvik with other list files through TARVIK_LIST and checks that each is embedded byte
# for byte: a missing last line feed, carriage returns, bytes above 0x7F, an empty file, an edit
# of the file after the first build, and a path made of the characters that quoting gets wrong.
# Checks that anything but a regular file is refused when configuring, with a message naming it.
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

# Quotes, backslashes, semicolons, a hash, a dollar sign and spaces reach the assembler and the
# build's watch exactly: neither another file nor injected text can result.
odd="$work/a\"b\\c;d#e\$f g"
mkdir -p "$odd"
list="$odd/l\"i\\s;t #\$.txt"
printf '1\n2\n3\n6\n' >"$list"
cmake -S "$source_dir" -B "$work/build" -DTARVIK_LIST="$list" >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; exit 1; }
build_and_run "$list" $'Counts : (3, 2), solution 6\nNumber of paths possible : 4\n' '' 0
sleep 1  # A later modification time than the object's, on file systems with coarse times.
printf '1\n4\n' >"$list"
build_and_run "$list" $'Counts : (1, 2), solution 2\nNumber of paths possible : 1\n' '' 0

# Refused when configuring, quickly: a FIFO must not be opened, or configuring would hang.
mkfifo "$work/fifo"
for refused in "$work" /dev/null "$work/fifo" "" "$work/missing.txt"; do
  rm -rf "$work/refused"
  if timeout 120 cmake -S "$source_dir" -B "$work/refused" -G Ninja -DTARVIK_TESTS=OFF -DTARVIK_BENCHMARKS=OFF \
    -DTARVIK_LIST="$refused" >"$work/configure.log" 2>&1; then
    echo "FAIL: TARVIK_LIST='$refused' was accepted"
    failures=$((failures + 1))
  elif ! tr -s ' \n' ' ' <"$work/configure.log" | grep -qF "TARVIK_LIST must name an existing regular file, the list text to embed; it is '$refused'"; then
    echo "FAIL: TARVIK_LIST='$refused' was refused without the message:"
    cat "$work/configure.log"
    failures=$((failures + 1))
  fi
done

if ((failures)); then
  echo "$failures embedding case(s) failed"
  exit 1
fi
echo "embedding: all cases passed"
