#!/usr/bin/env bash
# Boots Debian's generic kernel in qemu (software emulation) on this machine's
# own root file system, shared read-only over 9p with a tmpfs overlay, plus a
# layer of the desktop packages this machine lacks (udev, Xorg with the dummy
# video and libinput input drivers, a window manager, libinput's tools). Runs
# one command inside as root, in the current folder, and exits with its status.
# The kernel's evdev, uinput, uhid and the HID drivers of the devices the tests
# make through uhid are loaded; nothing else runs until the command starts it
# (tests/vm/guest/desktop.sh starts udev and a desktop). Inside a test
# platform's root (tests/platforms/enter-platform.sh) the root is this
# machine: its apt's kernel boots, and with every guest package installed
# there the layer is empty.
#
#   run-in-vm.sh [--gpu] CACHE_DIR OUT_DIR COMMAND [ARGUMENTS...]
#
# --gpu gives the guest a virtio GPU, for a compositor that needs a DRM
# device: a KMS card with one connected output and a render node, which
# Mesa's software renderer draws for.
#
# CACHE_DIR keeps the kernel and the package layer between runs (the tests use
# scripts/cache-dir.sh's vm folder, shared by every clone). OUT_DIR is
# shared writable and appears in the guest as /vm-out; the guest's console is
# left there as console.log. Needs qemu-system-x86, busybox-static and cpio.
#
# The guest's command finds the platform's name in BRISKO_PLATFORM, for its
# results to name: the test root's release (enter-platform.sh sets it), else
# this machine's (debian-12).
set -euo pipefail

gpu=()
if [ "${1-}" = --gpu ]; then
  gpu=(-device virtio-gpu-pci)
  shift
fi
[ $# -ge 3 ] || { echo "usage: run-in-vm.sh [--gpu] CACHE_DIR OUT_DIR COMMAND [ARGUMENTS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
cache=$(mkdir -p "$1" && cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
platform=${BRISKO_PLATFORM:-$(. /etc/os-release && echo "$ID-${VERSION_ID:-$VERSION_CODENAME}")}

guest_packages=(udev xserver-xorg-core xserver-xorg-video-dummy xserver-xorg-input-libinput jwm libinput-tools)
# Clones of the checkout may share the cache: one run fetches at a time, and
# none replaces the layer while a VM runs on it. So the VMs of two clones run
# one after the other, which also spares each the other's load.
exec {lock}> "$cache/.lock"
flock "$lock"
"$here/fetch-kernel.sh" "$cache"
layer=$("$here/fetch-guest-layer.sh" "$cache" "${guest_packages[@]}")
flock -s "$lock"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir -p "$root"/{bin,dev,proc,sys,lib,host,layer,out,scratch,newroot}
cp /bin/busybox "$root/bin/busybox"
for applet in $("$root/bin/busybox" --list); do
  [ "$applet" = busybox ] || ln -s busybox "$root/bin/$applet"
done
cp -a "$cache/kernel/modules" "$root/lib/"
[ ${#gpu[@]} -eq 0 ] || cat "$cache/kernel/modules/gpu-order" >> "$root/lib/modules/order"
echo "$platform" > "$root/platform"
printf '%q ' cd "$PWD" > "$root/command"
printf '&& exec' >> "$root/command"
printf ' %q' "$@" >> "$root/command"

cat > "$root/init" <<'INIT'
#!/bin/sh
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(cat /lib/modules/order); do insmod "/lib/modules/$module.ko"; done
p9='trans=virtio,version=9p2000.L,msize=262144'
mount -t 9p -o "$p9,ro,cache=loose" hostroot /host
mount -t 9p -o "$p9,ro,cache=loose" layer /layer
mount -t 9p -o "$p9" out /out
mount -t tmpfs -o size=3g scratch /scratch
mkdir -p /scratch/upper /scratch/work
mount -t overlay -o lowerdir=/layer:/host,upperdir=/scratch/upper,workdir=/scratch/work,redirect_dir=off,index=off,metacopy=off overlay /newroot
mount -t proc proc /newroot/proc
mount -t sysfs sys /newroot/sys
mount -t devtmpfs dev /newroot/dev
mkdir -p /newroot/dev/pts /newroot/dev/shm /newroot/vm-out
mount -t devpts devpts /newroot/dev/pts
# /tmp stays the overlay's: the command and its files may live there.
for tmp in /newroot/dev/shm /newroot/run; do mount -t tmpfs tmpfs "$tmp"; done
mount --bind /out /newroot/vm-out
echo "BRISKO-VM-GUEST up $(cut -d' ' -f1 /proc/uptime) s after boot, on $(cat /platform) with kernel $(uname -r)"
chroot /newroot /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/usr/sbin HOME=/root LANG=C.UTF-8 \
  TERM=dumb BRISKO_PLATFORM="$(cat /platform)" /bin/bash -c "$(cat /command)"
echo "BRISKO-VM-STATUS $?"
sync
poweroff -f
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 > "$work/initramfs.cpio.gz")

started=$(date +%s)
timeout -k 5 1500 qemu-system-x86_64 -accel tcg -m 2048 -smp 1 -kernel "$cache/kernel/vmlinuz" \
  -initrd "$work/initramfs.cpio.gz" -append "console=ttyS0 quiet panic=-1" -vga none \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$layer,mount_tag=layer,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$out,mount_tag=out,security_model=none,multidevs=remap" "${gpu[@]}" \
  -nographic -no-reboot -nic none </dev/null >"$out/console.log" 2>&1 || true
echo "run-in-vm: the VM ran $(( $(date +%s) - started )) s on $platform" | tee "$out/timing.txt"

sed -n '/BRISKO-VM-GUEST/,$p' "$out/console.log" | tr -d '\r' | grep -v 'reboot: Power down'
status=$(sed -n 's/^BRISKO-VM-STATUS \([0-9]*\).*/\1/p' "$out/console.log" | tr -d '\r' | tail -n 1)
if [ -z "$status" ]; then
  echo "run-in-vm: FAIL on $platform: the guest did not finish; the end of its console:"
  tail -n 40 "$out/console.log"
  exit 1
fi
[ "$status" -eq 0 ] || echo "run-in-vm: FAIL on $platform: the guest's command ended with status $status"
exit "$status"
