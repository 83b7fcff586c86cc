#!/usr/bin/env bash
# tools/install-deps over a list of its own: a package that is there, and packages whose command
# or header is missing. It must name each missing one with its package and fail, without calling
# apt-get, when TARVIK_NO_INSTALL=1 is set or there is no apt-get; do nothing when all are there,
# also with a CXX that is a full path or carries flags; and otherwise install exactly the missing
# packages and check them again.
# Usage: install_deps_test.sh SOURCE-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
script="$1/tools/install-deps"

# A PATH holding only what the script itself uses, and the compilers for the header checks.
mkdir "$work/bin"
for tool in bash dirname grep cut sort tr id cat c++ clang++-14; do
  path=$(command -v "$tool") || skip "$tool is not installed"
  ln -s "$path" "$work/bin/$tool"
done
# An apt-get that records its calls and "installs" fake-tools by making its command.
cat >"$work/apt-get" <<EOF
#!$(command -v bash)
echo "apt-get \$*" >>"$work/calls"
for word in "\$@"; do
  if [[ \$word == fake-tools ]]; then printf '#!/bin/sh\n' >"$work/bin/tarvik-test-tool"; $(command -v chmod) +x "$work/bin/tarvik-test-tool"; fi
done
EOF
# A sudo that runs its command, for when the test does not run as root.
printf '#!%s\nexec "$@"\n' "$(command -v bash)" >"$work/sudo"
chmod +x "$work/apt-get" "$work/sudo"

cat >"$work/present.txt" <<'EOF'
# comments and blank lines are not packages

libc6-dev       header:stdio.h command:cat file:/bin/sh
EOF
cat "$work/present.txt" - >"$work/missing.txt" <<'EOF'
fake-tools      command:tarvik-test-tool
fake-headers    header:tarvik/no-such-header.h header:tarvik/nor-this-one.h
fake-runtime    clang-header:tarvik/no-such-runtime.h
fake-library    file:/tarvik/no-such-file
EOF

run() {  # LIST [VAR=VALUE...]: runs the script with the PATH above; output in $out, status in $status.
  local list=$1
  shift
  rm -f "$work/calls"
  set +e
  out=$(env -i HOME="$HOME" PATH="$work/bin" "$@" bash "$script" "$work/$list" 2>&1)
  status=$?
  set -e
}
expect_missing() {  # WHEN: the five missing checks named with their packages, the present one not.
  local line
  for line in "missing: command tarvik-test-tool (Debian package fake-tools)" \
    "missing: header tarvik/no-such-header.h (Debian package fake-headers)" \
    "missing: header tarvik/nor-this-one.h (Debian package fake-headers)" \
    "missing: clang-header tarvik/no-such-runtime.h (Debian package fake-runtime)" \
    "missing: file /tarvik/no-such-file (Debian package fake-library)"; do
    grep -qxF "$line" <<<"$out" || fail "$1: no line \"$line\" in:"$'\n'"$out"
  done
  if grep -q libc6-dev <<<"$out"; then fail "$1: the present package is named: $out"; fi
}

run present.txt
[[ $status == 0 && ! -e "$work/calls" ]] || fail "all present, no apt-get: status $status, output $out"

run missing.txt
[[ $status != 0 ]] || fail "missing, no apt-get: status 0"
expect_missing "no apt-get"
grep -qF "no apt-get" <<<"$out" || fail "no apt-get: the reason is not given: $out"

ln -s "$work/apt-get" "$work/bin/apt-get"
ln -s "$work/sudo" "$work/bin/sudo"
run present.txt
[[ $status == 0 && ! -e "$work/calls" ]] || fail "all present: apt-get was called, or status $status"
# CXX as CMake takes it: a full path, and flags after the compiler.
for cxx in "c++ -O1" "$(command -v c++)" "$(command -v c++) -O1 -DTARVIK_FLAG=1"; do
  run present.txt CXX="$cxx"
  [[ $status == 0 && ! -e "$work/calls" ]] || fail "CXX=\"$cxx\": status $status, apt-get called: $out"
done

run missing.txt TARVIK_NO_INSTALL=1
[[ $status != 0 && ! -e "$work/calls" ]] || fail "TARVIK_NO_INSTALL=1: status $status, apt-get called: $(cat "$work/calls" 2>/dev/null)"
expect_missing "TARVIK_NO_INSTALL=1"

# fake-tools installs its command; the headers stay missing, so the second check fails.
run missing.txt
grep -qxF "apt-get install -y -qq fake-headers fake-library fake-runtime fake-tools" "$work/calls" ||
  fail "apt-get was not asked for exactly the missing packages: $(cat "$work/calls" 2>/dev/null)"
[[ $status != 0 ]] || fail "still missing after installing: status 0"
grep -qF "still missing after installing" <<<"$out" || fail "no word of what is still missing: $out"
if grep -q 'tarvik-test-tool' <<<"$out"; then fail "the command that was installed is still named missing"; fi

finish "install-deps: names what is missing with its package, and installs only that, only when it may"
