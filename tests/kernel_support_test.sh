#!/usr/bin/env bash
# The kernel suites' package cache and console reading (tests/kernel_support.sh), against an
# archive of this test's own: a flat apt repository in a folder, with a kernel meta-package, two
# releases of its kernel and a busybox, so that no network is needed. The cache must fetch and
# unpack what it lacks; use itself without asking the archive while its indexes are younger than a
# day; heal a truncated package; find a new kernel once its indexes are a day old, and drop the
# old one; without the archive use what it holds unchecked, saying so, or skip when it holds
# nothing. The console reader must say "the guest did not finish", with the console's last lines or
# that there were none, for a guest that printed no frame at all, or no end.
# Usage: kernel_support_test.sh SOURCE-DIR
source "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
support=$1/tests/kernel_support.sh
for tool in apt-get apt-cache dpkg-deb sha256sum flock base64; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

# The archive: a package NAME VERSION holding the file PATH, depending on DEPENDS, for s390x.
archive=$work/archive
mkdir -p "$archive/pool"
add_package() {
  local name=$1 version=$2 path=$3 depends=${4:-} root=$work/package
  rm -rf "$root" && mkdir -p "$root/DEBIAN" "$root$(dirname "$path")"
  echo "$name $version" >"$root$path"
  printf 'Package: %s\nVersion: %s\nArchitecture: s390x\nMaintainer: nobody <nobody@invalid>\nDescription: a fixture\n%s' \
    "$name" "$version" "${depends:+Depends: $depends
}" >"$root/DEBIAN/control"
  local deb=pool/${name}_${version#*:}_s390x.deb  # Debian names the file without the epoch.
  dpkg-deb --root-owner-group --build "$root" "$archive/$deb" >/dev/null
  {
    cat "$root/DEBIAN/control"
    echo "Filename: ./$deb"
    echo "Size: $(stat -c %s "$archive/$deb")"
    echo "SHA256: $(sha256sum "$archive/$deb" | cut -d ' ' -f 1)"
    echo
  } >>"$work/records"
}
# The index of the packages added so far, and a Release that names it; apt trusts it unsigned.
publish() {
  # The meta-package depends on the kernel of the latest release only.
  cp "$work/records" "$archive/Packages"
  printf 'Origin: fixture\nLabel: fixture\nSuite: fixture\nCodename: fixture\nArchitectures: s390x\nDate: %s\nSHA256:\n %s %s Packages\n' \
    "$(date -uR)" "$(sha256sum "$archive/Packages" | cut -d ' ' -f 1)" "$(stat -c %s "$archive/Packages")" >"$archive/Release"
}
echo "deb [trusted=yes] file:$archive ./" >"$work/sources.list"

add_package linux-image-6.1.0-1-s390x 6.1.1-1 /boot/vmlinuz-6.1.0-1-s390x
add_package busybox-static 1:1.35.0-4 /bin/busybox
cp "$work/records" "$work/records-base"
add_package linux-image-s390x 6.1.1-1 /usr/share/doc/linux-image-s390x/meta linux-image-6.1.0-1-s390x
publish

cache=$work/cache
# Runs COMMAND of the support as a suite does, in a bash of its own under `set -euo pipefail`: its
# output in $work/out, its status in `status`.
as_suite() {
  status=0
  bash -euo pipefail -c 'source "$0" && "$@"' "$support" "$@" >"$work/out" 2>&1 || status=$?
}
# shellcheck disable=SC2154,SC2317 # kernel_packages sets `debs`; a child bash calls it by name.
fetch_and_list() {
  kernel_packages "$cache" s390x "$work/sources.list" linux-image-s390x:./boot busybox-static:./bin/busybox
  printf '%s\n' "${debs[@]}" >"$work/debs"
}
export -f fetch_and_list
export cache work
fetch() { as_suite fetch_and_list; }
says() { grep -qF -- "$1" "$work/out" || fail "$2: the output does not say \"$1\": $(cat "$work/out")"; }

fetch
((status == 0)) || fail "a first fetch ended with status $status: $(cat "$work/out")"
says "downloaded linux-image-6.1.0-1-s390x_6.1.1-1_s390x.deb" "a first fetch"
says "downloaded busybox-static_1.35.0-4_s390x.deb" "a first fetch"
[[ $(cat "$cache/unpacked/linux-image-6.1.0-1-s390x_6.1.1-1_s390x.deb/boot/vmlinuz-6.1.0-1-s390x" 2>&1) == "linux-image-6.1.0-1-s390x 6.1.1-1" ]] ||
  fail "a first fetch did not unpack the kernel's ./boot: $(cat "$work/out")"
[[ $(head -n 1 "$work/debs" 2>/dev/null) == linux-image-6.1.0-1-s390x_6.1.1-1_s390x.deb ]] ||
  fail "the meta-package did not resolve to its kernel: $(cat "$work/debs" 2>/dev/null)"

# Indexes younger than a day that name what the cache holds: the archive is not asked.
mv "$archive" "$archive.away"
fetch
((status == 0)) || fail "with young indexes and no archive, a fetch ended with status $status: $(cat "$work/out")"
says "the cache holds linux-image-6.1.0-1-s390x_6.1.1-1_s390x.deb busybox-static_1.35.0-4_s390x.deb, as the indexes of" \
  "young indexes"

# A truncated package is fetched again and unpacked anew, the archive reachable.
mv "$archive.away" "$archive"
kernel_deb=$cache/debs/linux-image-6.1.0-1-s390x_6.1.1-1_s390x.deb
truncate -s 100 "$kernel_deb"
rm -rf "$cache/unpacked/${kernel_deb##*/}"
fetch
((status == 0)) || fail "a truncated package did not heal: status $status: $(cat "$work/out")"
says "the cached ${kernel_deb##*/} is not the one the index names: fetching it again" "a truncated package"
cmp -s "$kernel_deb" "$archive/pool/${kernel_deb##*/}" || fail "the truncated package is still truncated"

# Indexes a day old are refreshed, and find the kernel of a new release; the old one goes.
cp "$work/records-base" "$work/records"
add_package linux-image-6.1.0-2-s390x 6.1.2-1 /boot/vmlinuz-6.1.0-2-s390x
add_package linux-image-s390x 6.1.2-1 /usr/share/doc/linux-image-s390x/meta linux-image-6.1.0-2-s390x
publish
fetch
says "the cache holds linux-image-6.1.0-1-s390x" "indexes younger than a day, before a new release"
touch -d '25 hours ago' "$cache/refreshed"
fetch
((status == 0)) || fail "a new release: status $status: $(cat "$work/out")"
says "resolved linux-image-s390x to linux-image-6.1.0-2-s390x in indexes refreshed now" "a new release"
[[ ! -e "$kernel_deb" && -d "$cache/unpacked/linux-image-6.1.0-2-s390x_6.1.2-1_s390x.deb/boot" ]] ||
  fail "the new release's kernel did not replace the old one: $(ls "$cache/debs" "$cache/unpacked")"

# No archive, old indexes: the cache is used unchecked, and the output says so; an empty cache skips.
mv "$archive" "$archive.away"
touch -d '25 hours ago' "$cache/refreshed"
fetch
((status == 0)) || fail "no archive and a full cache: status $status: $(cat "$work/out")"
says "the package archive cannot be reached" "no archive and a full cache"
says "using the cache unchecked, linux-image-6.1.0-2-s390x_6.1.2-1_s390x.deb busybox-static_1.35.0-4_s390x.deb" \
  "no archive and a full cache"
rm -rf "$cache"
fetch
((status == 77)) || fail "no archive and no cache ended with status $status, not 77: $(cat "$work/out")"
says "SKIP: the package archive cannot be reached and the cache holds no linux-image-s390x" "no archive and no cache"

# The console: the kernel's lines, carriage returns and the shell's words around the frames.
read_console() {
  rm -rf "$work/results"
  as_suite guest_results "$work/console" "$work/results" 9
}
{
  printf 'OpenSBI v1.3\r\n[    0.000000] Linux version 6.1.0\r\n\r\n'
  printf '@@ PAGESIZE|16384\r\n@@ RELEASE|6.1.0-1-s390x\r\nSegmentation fault\r\n'
  printf '@@ FAULTS|rows|exit 1|%s|%s\r\n' "$(printf 'held: overflow\nFAILED: wild\n' | base64 -w 0)" ""
} >"$work/console"
read_console
((status == 1)) || fail "a console without its end: status $status"
says "the guest did not finish (the emulator's status 9); the console's last lines:" "a console without its end"
says "  Segmentation fault" "a console without its end"
echo '@@ END' >>"$work/console"
read_console
((status == 0)) || fail "a whole console: status $status: $(cat "$work/out")"
[[ $(cat "$work/results/PAGESIZE") == 16384 && $(cat "$work/results/RELEASE") == 6.1.0-1-s390x &&
  $(cat "$work/results/rows.ended") == "exit 1" && $(cat "$work/results/rows.out") == $'held: overflow\nFAILED: wild' &&
  ! -s "$work/results/rows.err" ]] || fail "a whole console read wrong: $(head "$work/results"/*)"
# A guest that prints nothing of its own, as a kernel that never starts.
printf 'qemu-system-s390x: could not load kernel\n' >"$work/console"
read_console
((status == 1)) || fail "a console of no frame: status $status"
says "the guest did not finish" "a console of no frame"
says "  qemu-system-s390x: could not load kernel" "a console of no frame"
printf '\r\n\n' >"$work/console"
read_console
((status == 1)) || fail "an empty console: status $status"
says "the guest did not finish (the emulator's status 9), and printed nothing on the console" "an empty console"

finish "the cache fetched, kept, healed, renewed and fell back as it must, and the console reader read four consoles"
