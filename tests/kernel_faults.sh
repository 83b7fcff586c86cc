#!/usr/bin/env bash
# Boots a real Debian kernel for the target of the cross preset PRESET under full-system emulation
# and runs there, as root, every row of the fault program's table and the program itself: real
# signal frames, alternate-stack minimums and page sizes, which the user-mode emulator, running on
# this machine's pages with its own signal delivery, does not show. KERNEL is the Debian package
# that names the kernel (a meta-package, resolved in the indexes); PAGE_SIZE is the page size the
# guest must report. The fault program judges its rows there itself (`tarvik_faults --run-all`),
# and the suite is one unit: it fails when a row fails, naming those rows, when the program's two
# lines are not this machine's, or when the guest's pages are not of PAGE_SIZE bytes.
#
# The kernel, busybox and the target's getconf are Debian packages of the target, fetched through a
# private apt state (no dpkg architecture added, nothing installed) into a cache outside the tree,
# ${XDG_CACHE_HOME:-$HOME/.cache}/tarvik/kernels, by tests/kernel_support.sh: the indexes are
# refreshed when they are a day old or the cache lacks what they name, and a cached package whose
# SHA-256 is not the index's is fetched again. Without the archive, the packages last resolved
# are used from the cache unchecked, which the output says; without them, or without the emulator,
# it skips (status 77, "SKIP: REASON").
# The programs are the cross build of build-cross/PRESET, which the cross suites share.
# Usage: bash tests/kernel_faults.sh PRESET KERNEL PAGE_SIZE
set -euo pipefail
preset=$1 kernel_package=$2 page_size=$3
source "$(dirname "$0")/cross_build.sh"
source tests/kernel_support.sh

# How each target boots: its Debian architecture, its emulator and machine, its console, and the
# kernel's file in the package. pseries needs no VGA ROM with `-vga none`, and x-vof=on boots
# without the slow firmware; the 16 KiB arm64 kernel prints nothing on older CPU models. Debian 12
# has no riscv64 kernel: Debian 13's runs the programs of Debian 12's cross compiler. Its guest,
# its clock the host's, may spend all its time in the signals of a 20 µs timer: its clock follows
# its instructions instead, a nanosecond each.
suite=""
case $preset in
  ppc64el)
    arch=ppc64el emulator=qemu-system-ppc64 emulator_package=qemu-system-ppc console=hvc0 image=vmlinux
    machine=(-M "pseries,x-vof=on" -vga none)
    ;;
  aarch64)
    arch=arm64 emulator=qemu-system-aarch64 emulator_package=qemu-system-arm console=ttyAMA0 image=vmlinuz
    machine=(-M virt -cpu "max,pauth-impdef=on")
    ;;
  s390x)
    arch=s390x emulator=qemu-system-s390x emulator_package=qemu-system-misc console=ttysclp0 image=vmlinuz
    machine=(-M s390-ccw-virtio)
    ;;
  armhf)
    arch=armhf emulator=qemu-system-arm emulator_package=qemu-system-arm console=ttyAMA0 image=vmlinuz
    machine=(-M virt -cpu cortex-a15)
    ;;
  mips64el)
    arch=mips64el emulator=qemu-system-mips64el emulator_package=qemu-system-mips console=ttyS0 image=vmlinuz
    machine=(-M loongson3-virt -cpu Loongson-3A1000)
    ;;
  riscv64)
    arch=riscv64 emulator=qemu-system-riscv64 emulator_package=qemu-system-misc console=ttyS0 image=vmlinux
    machine=(-M virt -bios default -icount shift=0)
    suite=trixie
    ;;
  *)
    echo "no way to boot a kernel for preset $preset"
    exit 1
    ;;
esac
command -v "$emulator" >/dev/null || { echo "SKIP: $emulator is not installed (package $emulator_package)"; exit 77; }
command -v cpio >/dev/null || { echo "SKIP: cpio is not installed"; exit 77; }

build_cross "$preset" tarvik tarvik_faults
build_native tarvik

# The packages, in a cache outside the tree, one for each architecture and suite. Another suite
# than the machine's comes from the archive that the machine's own sources name.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tarvik/kernels/$arch${suite:+-$suite}
sources=""
if [[ -n $suite ]]; then
  mkdir -p "$cache"
  sources=$cache/sources.list
  archive=$(apt-get indextargets --format '$(REPO_URI)' "Release: $(. /etc/os-release && echo "$VERSION_CODENAME")" \
    'Identifier: Packages' | head -n 1)
  [[ -n $archive ]] || { echo "the machine's apt sources name no archive of its own release"; exit 1; }
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $suite main" >"$sources"
fi
kernel_packages "$cache" "$arch" "$sources" "$kernel_package:./boot" 'busybox-static:*bin/busybox' \
  libc-bin:./usr/bin/getconf
kernel_image=$(ls "${unpacked[0]}"/boot/$image-*)

# The guest's root: busybox and its applets, the target's getconf, the programs, and the loader and
# C libraries from the cross compiler's root (the words after -L of the user-mode emulator), all
# that the programs need beside what they link in.
root=$work/root
mkdir -p "$root"/{bin,lib,dev,proc,sys,tmp}
# Debian 13 moved busybox to /usr/bin; its getconf needs no newer C library than Debian 12's.
cp "$(find "${unpacked[1]}" -path '*bin/busybox' -type f)" "${unpacked[2]}/usr/bin/getconf" "$root/bin/"
cp "$cross_dir/tarvik" "$cross_dir/tests/tarvik_faults" "$root/"
target_root=""
for ((n = 1; n < ${#run_target[@]}; n++)); do
  [[ ${run_target[n - 1]} != -L ]] || target_root=${run_target[n]}
done
loader=$(readelf -l "$root/tarvik" | sed -n 's/.*Requesting program interpreter: \(.*\)]/\1/p')
[[ -n "$loader" && -n "$target_root" ]] || { echo "no loader, or no target root, for $preset's programs"; exit 1; }
mkdir -p "$root$(dirname "$loader")"
# Where the loader lies in the cross compiler's root differs (lib64/ld.so.1 on mips64el).
for at in "$target_root$loader" "$target_root/lib/$(basename "$loader")"; do
  [[ ! -e $at ]] || { cp -L "$at" "$root$loader"; break; }
done
for library in $(readelf -d "$root/tarvik" "$root/tarvik_faults" "$root/bin/getconf" |
  sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
  [[ $library == "$(basename "$loader")" ]] || cp -L "$target_root/lib/$library" "$root/lib/"
done

# What the guest runs as init: the fault program's judge of every row, which arranges each row
# itself and hides /proc in a namespace of the row's own, and the program itself. Each result is
# one framed line on the console, "@@ KIND|NAME|ENDED|OUT|ERR" with standard output and error in
# base64, after a bare line feed, so that no line of the kernel's can mix with one.
cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox mount -t devtmpfs none /dev
exec </dev/console >/dev/console 2>&1
/bin/busybox --install -s /bin
export PATH=/bin LD_LIBRARY_PATH=/lib
mount -t proc none /proc
mount -t sysfs none /sys
mount -t tmpfs none /tmp
ending() {
  if [ "$1" -gt 128 ]; then echo "signal $(kill -l $(($1 - 128)))"; else echo "exit $1"; fi
}
frame() {
  echo
  echo "@@ $1|$2|$3|$(base64 /tmp/out | tr -d '\n')|$(base64 /tmp/err | tr -d '\n')"
}
echo
echo "@@ PAGESIZE|$(getconf PAGESIZE)"
echo "@@ RELEASE|$(uname -r)"
# A failed row's difference, on standard error, stays under the row's line.
/tarvik_faults --run-all >/tmp/out 2>&1
frame FAULTS rows "$(ending $?)"
(exec /tarvik) >/tmp/out 2>/tmp/err
frame PROGRAM tarvik "$(ending $?)"
echo "@@ END"
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --owner root:root --quiet) >"$work/initrd.cpio"

# A boot that hangs is killed; its console is kept for the failure's detail.
boot_start=$SECONDS
status=0
timeout -s KILL 180 "$emulator" "${machine[@]}" -m 1G -smp 1 -nographic -nic none -no-reboot \
  -kernel "$kernel_image" -initrd "$work/initrd.cpio" -append "console=$console quiet loglevel=1 panic=-1" \
  </dev/null >"$work/console" 2>&1 || status=$?
echo "the guest of $(basename "$kernel_image") ran for $((SECONDS - boot_start)) s"
results=$work/results
guest_results "$work/console" "$results" "$status" || exit 1
echo "guest: kernel $(cat "$results/RELEASE"), pages of $(cat "$results/PAGESIZE") bytes"
sed 's/^/  /' "$results/rows.out"

# The rows as the fault program judged them, the guest's pages, and the program's two lines as this
# machine's build writes them.
failures=()
if [[ $(cat "$results/rows.ended") != "exit 0" ]]; then
  named=$(sed -n 's/^failed rows: //p' "$results/rows.out")
  failures+=("${named:+the rows $named, as the fault program judged them; }the judge ended with $(cat "$results/rows.ended")")
fi
[[ $(cat "$results/PAGESIZE") == "$page_size" ]] ||
  failures+=("the guest reports pages of $(cat "$results/PAGESIZE") bytes, not $page_size")
"$native_dir/tarvik" >"$work/native.out"
if [[ $(cat "$results/tarvik.ended") != "exit 0" || -s "$results/tarvik.err" ]] ||
  ! cmp -s "$results/tarvik.out" "$work/native.out"; then
  failures+=("the program's two lines are not this machine's: it ended with $(cat "$results/tarvik.ended"): $(head -c 400 "$results/tarvik.out") $(head -c 400 "$results/tarvik.err")")
fi
if ((${#failures[@]})); then
  printf 'FAIL: %s\n' "${failures[@]}"
  exit 1
fi
echo "$preset, $kernel_package: every row held or skipped by its own reason, the program's two lines, pages of $page_size bytes"
