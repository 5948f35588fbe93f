#!/usr/bin/env bash
# Boots Debian's generic kernel in qemu (software emulation) with an initramfs
# holding busybox, the evdev and uinput modules and the given static programs,
# runs each program in turn and passes their output through. Exits 0 only when
# every program exited 0 inside the guest.
#
#   run-in-vm.sh CACHE_DIR PROGRAM [PROGRAM...]
#
# CACHE_DIR keeps the downloaded kernel between runs (fetch-kernel.sh). Needs
# qemu-system-x86, busybox-static and cpio.
set -euo pipefail

cache=$1
shift
[ $# -gt 0 ] || { echo "usage: run-in-vm.sh CACHE_DIR PROGRAM..." >&2; exit 2; }
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

"$(dirname "$0")/../vm/fetch-kernel.sh" "$cache"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,tests,lib}
cp /bin/busybox "$root/bin/busybox"
for applet in $("$root/bin/busybox" --list); do
  [ "$applet" = busybox ] || ln -s busybox "$root/bin/$applet"
done
cp -a "$cache/kernel/lib/modules" "$root/lib/"
index=0
for program in "$@"; do
  index=$((index + 1))
  cp "$program" "$root/tests/$(printf '%02d' "$index")-$(basename "$program")"
done
cat > "$root/init" <<'INIT'
#!/bin/sh
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
modprobe evdev
modprobe uinput
status=0
for program in /tests/*; do
  echo "BRISKO-VM-RUN $program"
  "$program"
  code=$?
  echo "BRISKO-VM-EXIT $program $code"
  [ "$code" -eq 0 ] || status=1
done
echo "BRISKO-VM-STATUS $status"
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 > "$work/initramfs.cpio.gz")

timeout -k 5 600 qemu-system-x86_64 -accel tcg -m 1024 -smp 1 -kernel "$cache/kernel/vmlinuz" \
  -initrd "$work/initramfs.cpio.gz" -append "console=ttyS0 quiet panic=-1" \
  -nographic -no-reboot -nic none </dev/null >"$work/console.log" 2>&1 || true

# The guest's own lines, without the kernel's.
sed -n '/BRISKO-VM-RUN/,$p' "$work/console.log" | tr -d '\r' | grep -v 'reboot: Power down'
grep -q 'BRISKO-VM-STATUS 0' "$work/console.log" || {
  grep -q 'BRISKO-VM-STATUS' "$work/console.log" || { echo "run-in-vm: the guest did not finish; its console:"; tail -n 40 "$work/console.log"; }
  exit 1
}
