#!/usr/bin/env bash
# Builds the Debian package from this build and checks it as a user would meet it: its contents,
# its control fields, the unpacked program's two lines, and lintian's verdict (any error fails;
# warnings are listed in the README with their reasons).
# Usage: package_test.sh BUILD-DIR SOURCE-DIR VERSION SANITIZED ARCHITECTURE
# A cross build's programs are run through the command in TARVIK_EMULATOR.
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
build_dir=$1
source_dir=$2
version=$3
sanitized=$4
arch=$5
emulator=${TARVIK_EMULATOR:-}
[[ "$sanitized" == 0 ]] || skip "a sanitizer build is not what the package ships"
for tool in cpack dpkg dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[[ -n "$arch" ]] || arch=$(dpkg --print-architecture)  # CPack's own choice without dpkg-architecture.
# dpkg-shlibdeps reads the dependencies from the installed C library's package, of the target's
# architecture; Debian's cross libraries, and the i386 C library that runs an i386 build here
# (libc6-i386), are packaged for the machine's own. A foreign architecture added to dpkg is not
# enough: its C library must be installed.
if [[ $(dpkg-query -W -f='${db:Status-Status}' "libc6:$arch" 2>/dev/null) != installed ]]; then
  skip "dpkg-shlibdeps needs the $arch C library's package, libc6:$arch, which is not installed"
fi

cpack -G DEB -B "$work" --config "$build_dir/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
package="$work/tarvik_${version}_${arch}.deb"
[[ -f "$package" ]] || { echo "no $package; cpack said:"; cat "$work/cpack.log"; exit 1; }

contents=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $NF }' | sort)
expected=$(printf '%s\n' ./usr/bin/tarvik ./usr/share/doc/tarvik/changelog.gz ./usr/share/doc/tarvik/copyright \
  ./usr/share/man/man1/tarvik.1.gz | sort)
[[ "$contents" == "$expected" ]] || fail "contents differ:"$'\n'"$contents"

field() { dpkg-deb -f "$package" "$1"; }
[[ "$(field Package)" == tarvik ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
[[ "$(field Architecture)" == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ -n "$emulator" || "$arch" == "$(dpkg --print-architecture)" ]] || fail "a native build labelled $arch"
[[ "$(field Depends)" =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] || fail "Depends: $(field Depends)"
[[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "no Maintainer or Description"

dpkg-deb -x "$package" "$work/root"
if readelf -S "$work/root/usr/bin/tarvik" | grep -q '\.symtab'; then fail "the program is not stripped"; fi
zcat "$work/root/usr/share/man/man1/tarvik.1.gz" | head -1 | grep -qF "\"tarvik $version\"" ||
  fail "the manual page's footer does not name version $version"
grep -qF "tarvik_${version}_" "$source_dir/README.md" || fail "the README does not name version $version"
# Whatever list the build embeds, the unpacked program answers as the one in the build folder.
set +e
out=$($emulator "$work/root/usr/bin/tarvik" 2>&1; echo "status=$?")
built=$($emulator "$build_dir/tarvik" 2>&1; echo "status=$?")
set -e
[[ "$out" == "$built" && $(wc -l <<<"$built") -ge 3 ]] ||
  fail "the unpacked program answered '$out', the built one '$built'"

if ! command -v lintian >/dev/null; then
  ((failures == 0)) || exit 1
  skip "lintian is not installed; the package was checked without it"
fi
lintian "$package" >"$work/lintian.log" 2>&1 || true
if grep -q '^E:' "$work/lintian.log"; then
  fail "lintian reports errors:"
  grep '^E:' "$work/lintian.log"
fi
grep '^W:' "$work/lintian.log" || true
((failures == 0)) || exit 1
echo "package: tarvik_${version}_${arch}.deb holds the stripped program, its manual page and copyright; lintian finds no error"
