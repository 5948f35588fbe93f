#!/usr/bin/env bash
# Makes sure CACHE_DIR/kernel holds Debian's generic kernel and the modules a
# test VM loads (input, virtio, 9p, overlay, and uhid with the HID drivers
# that make real mice and touchpads of its devices), laid out as /lib/modules with a
# modules.dep, so the guest's modprobe loads each with its dependencies. The
# package is downloaded and unpacked here, never installed.
#
#   fetch-kernel.sh CACHE_DIR
#
# Afterwards: CACHE_DIR/kernel/vmlinuz and CACHE_DIR/kernel/lib/modules/VERSION.
set -euo pipefail

cache=$(mkdir -p "$1" && cd "$1" && pwd)
kernel="$cache/kernel"
[ -f "$kernel/vmlinuz" ] && [ -n "$(ls "$kernel"/lib/modules/*/modules.dep 2>/dev/null)" ] &&
  [ -n "$(ls "$kernel"/lib/modules/*/kernel/drivers/hid/uhid.ko* 2>/dev/null)" ] && exit 0

# The generic kernel: the cloud kernel has no uinput.
package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/{print $2; exit}')
[ -n "$package" ] || { echo "fetch-kernel: cannot find the kernel package (run apt-get update)" >&2; exit 1; }
download=$(mktemp -d "$cache/download.XXXXXX")
trap 'rm -rf "$download" "$kernel.tmp"' EXIT
(cd "$download" && apt-get download "$package" >/dev/null 2>&1) ||
  { echo "fetch-kernel: apt-get download $package failed" >&2; exit 1; }

rm -rf "$kernel.tmp" && mkdir -p "$kernel.tmp"
dpkg-deb --fsys-tarfile "$download/$package"_*.deb | tar -x -C "$kernel.tmp" --wildcards \
  './boot/vmlinuz-*' './lib/modules/*/modules.order' './lib/modules/*/modules.builtin' \
  './lib/modules/*/kernel/drivers/input/evdev.ko' './lib/modules/*/kernel/drivers/input/misc/uinput.ko' \
  './lib/modules/*/kernel/drivers/virtio/*' './lib/modules/*/kernel/net/9p/*' './lib/modules/*/kernel/fs/9p/*' \
  './lib/modules/*/kernel/fs/netfs/*' './lib/modules/*/kernel/fs/fscache/*' './lib/modules/*/kernel/fs/overlayfs/*' \
  './lib/modules/*/kernel/drivers/hid/hid.ko*' './lib/modules/*/kernel/drivers/hid/uhid.ko*' \
  './lib/modules/*/kernel/drivers/hid/hid-generic.ko*' './lib/modules/*/kernel/drivers/hid/hid-multitouch.ko*' \
  './lib/modules/*/kernel/drivers/hid/hid-logitech-hidpp.ko*' './lib/modules/*/kernel/drivers/hid/usbhid/usbhid.ko*' \
  './lib/modules/*/kernel/drivers/usb/core/usbcore.ko*' './lib/modules/*/kernel/drivers/usb/common/usb-common.ko*'
mv "$kernel.tmp"/boot/vmlinuz-* "$kernel.tmp/vmlinuz"
rmdir "$kernel.tmp/boot"
version=$(basename "$(ls -d "$kernel.tmp"/lib/modules/*)")
busybox depmod -b "$kernel.tmp" "$version"
rm -rf "$kernel" && mv "$kernel.tmp" "$kernel"
