#!/usr/bin/env bash
# Boots a real Debian kernel for the target of the cross preset PRESET under full-system emulation
# and runs there, as root, every row of the fault program's table and the program itself: real
# signal frames, alternate-stack minimums and page sizes, which the user-mode emulator, running on
# this machine's pages with its own signal delivery, does not show. KERNEL is the Debian package
# that names the kernel (a meta-package, resolved in the indexes); PAGE_SIZE is the page size the
# guest must report. Each row is one unit (tools/units.sh), held to the table by tests/fault_rows.sh;
# so are the program's two lines, against this machine's, and the guest's page size.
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
source tools/units.sh
source tests/fault_rows.sh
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
probed=$(sed -n 's/^TARVIK_STACK_PROBED:INTERNAL=//p' "$cross_dir/CMakeCache.txt")
"${run_target[@]}" "$cross_dir/tests/tarvik_faults" --list >"$work/table"
read_table "$work/table"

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
# Debian 13 moved busybox to /usr/bin.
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

# What the guest runs as init: each row as the table arranges it, with /proc hidden by mounting an
# empty file system over it, and the program itself; each result one framed line on the console,
# "@@ KIND|NAME|ENDED|OUT|ERR" with standard output and error in base64, after a bare line feed, so
# that no line of the kernel's, nor the shell's word for a child a signal ended, can mix with one.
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
row() { # NAME RUNS STACK-KIB SPACE-KIB DESCRIPTORS PROC [NAME=VALUE]
  n=1
  while [ "$n" -le "$2" ]; do
    [ "$6" = visible ] || mount -t tmpfs none /proc
    (
      ulimit -c 0
      ulimit -s "$3"
      ulimit -v "$4"
      [ "$5" = unlimited ] || ulimit -n "$5"
      exec timeout -s KILL 20 env $7 /tarvik_faults "$1"
    ) >/tmp/out 2>/tmp/err
    status=$?
    [ "$6" = visible ] || umount /proc
    frame ROW "$1.$n" "$(ending $status)"
    n=$((n + 1))
  done
}
echo
echo "@@ PAGESIZE|$(getconf PAGESIZE)"
echo "@@ RELEASE|$(uname -r)"
. /rows
(exec /tarvik) >/tmp/out 2>/tmp/err
frame PROGRAM tarvik "$(ending $?)"
echo "@@ END"
poweroff -f
INIT
chmod +x "$root/init"

kib() { if [[ $1 == unlimited ]]; then echo unlimited; else echo $(($1 / 1024)); fi; }
: >"$root/rows"
for ((i = 0; i < rows; i++)); do
  [[ ${row_frames[i]} == large && $probed != ON ]] && continue
  echo "row ${row_name[i]} ${row_runs[i]} $(kib "${row_stack[i]}") $(kib "${row_space[i]}") ${row_files[i]} ${row_proc[i]} ${row_env[i]}" >>"$root/rows"
done
(cd "$root" && find . | cpio -o -H newc --owner root:root --quiet) >"$work/initrd.cpio"

# A boot that hangs is killed; its console is kept for the failure's detail.
boot_start=$SECONDS
status=0
timeout -s KILL 180 "$emulator" "${machine[@]}" -m 1G -smp 1 -nographic -nic none -no-reboot \
  -kernel "$kernel_image" -initrd "$work/initrd.cpio" -append "console=$console quiet loglevel=1 panic=-1" \
  </dev/null >"$work/console" 2>&1 || status=$?
echo "booted $(basename "$kernel_image") and ran the rows in $((SECONDS - boot_start)) s"
if ! guest_results "$work/console" "$work/results" "$status"; then
  unit failed "boot" "the guest did not finish"
  units_summary "$preset, $kernel_package"
  exit 1
fi
guest_pages=$(cat "$work/results/PAGESIZE")
echo "guest: kernel $(cat "$work/results/RELEASE"), pages of $guest_pages bytes"
if [[ $guest_pages == "$page_size" ]]; then
  unit passed "pages of $page_size bytes"
else
  unit failed "pages of $page_size bytes" "the guest reports pages of $guest_pages bytes"
fi

# A real kernel as root can make every arrangement of the table: a row that the fault program
# skips there fails, but for the rows that cannot apply to some targets by nature. A non-canonical
# address exists only on x86-64; a foreign alternate stack smaller than the handler's cannot be set
# where the kernel's least already holds the handler, as on ppc64el, which reports no signal
# frame's size and takes no stack below the 8 KiB that start-up gives the handler.
may_skip=" non-canonical own-stack-small start-on-alternate-stack "
kernel_row_unit() {
  if [[ $2 == skipped && $may_skip != *" ${row_name[$1]} "* ]]; then
    unit failed "${row_name[$1]}" "skipped on a real kernel, where it must run: $3"
  else
    row_unit "$@"
  fi
}

# One run of a row as the guest reported it.
guest_run() {
  local result=$work/results/${row_name[$1]}.$2
  ended="no result"
  [[ ! -e "$result.ended" ]] || ended=$(cat "$result.ended")
  cp "$result.out" "$work/out" 2>/dev/null || : >"$work/out"
  cp "$result.err" "$work/err" 2>/dev/null || : >"$work/err"
}
for ((i = 0; i < rows; i++)); do
  if [[ ${row_frames[i]} == large && $probed != ON ]]; then
    row_unit "$i" skipped "$unprobed"
  else
    record_row "$i" guest_run kernel_row_unit
  fi
done

# The program's two lines, as this machine's build writes them.
"$native_dir/tarvik" >"$work/native.out"
if [[ $(cat "$work/results/tarvik.ended") == "exit 0" && ! -s "$work/results/tarvik.err" ]] &&
  cmp -s "$work/results/tarvik.out" "$work/native.out"; then
  unit passed "the program's two lines"
else
  unit failed "the program's two lines" "ended with $(cat "$work/results/tarvik.ended"): $(head -c 400 "$work/results/tarvik.out") $(head -c 400 "$work/results/tarvik.err")"
fi
units_summary "$preset, $kernel_package"
