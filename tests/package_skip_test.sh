#!/usr/bin/env bash
# The package test skips, and names the package, where the target's C library is not installed,
# even on a machine whose dpkg has that architecture added: a stand-in dpkg that lists every
# architecture as foreign shows the machine CI met.
# Usage: package_skip_test.sh SOURCE-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
source_dir=$(cd "$1" && pwd)
command -v dpkg-query >/dev/null || skip "dpkg-query is not installed"
# An architecture whose C library is not installed here, of those the project builds for.
arch=""
for candidate in arm64 armhf riscv64 ppc64el ppc64 s390x mips64el; do
  if [[ $(dpkg-query -W -f='${db:Status-Status}' "libc6:$candidate" 2>/dev/null) != installed ]]; then
    arch=$candidate
    break
  fi
done
[[ -n "$arch" ]] || skip "every target's C library is installed here"
mkdir "$work/bin"
printf '#!/bin/sh\n[ "$1" = --print-foreign-architectures ] && { echo %s; exit 0; }\nexec "%s" "$@"\n' \
  "$arch" "$(command -v dpkg)" >"$work/bin/dpkg"
chmod +x "$work/bin/dpkg"
set +e
PATH="$work/bin:$PATH" bash "$source_dir/tests/package_test.sh" "$work/no-build" "$source_dir" 1.0.0 0 "$arch" \
  >"$work/out" 2>&1
status=$?
set -e
if [[ $status != 77 ]] || ! grep -qE "^SKIP: .*libc6:$arch" "$work/out"; then
  echo "FAIL: with $arch added to dpkg but not its C library, the package test ended with status $status:"
  cat "$work/out"
  exit 1
fi
echo "package test: skips for $arch, whose C library is not installed, though dpkg lists $arch"
