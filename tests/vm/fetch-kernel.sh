#!/usr/bin/env bash
# Makes sure CACHE_DIR/kernel holds Debian's generic kernel, as this machine's
# apt knows it, and the modules a test VM loads (input, virtio, 9p, overlay,
# uhid and the HID drivers that make mice and touchpads of its devices; the
# virtio GPU where it is asked for) with those they depend on, unpacked, and
# the order to load them in. The packages are downloaded and unpacked here,
# never installed.
#
#   fetch-kernel.sh CACHE_DIR
#
# Afterwards: CACHE_DIR/kernel/vmlinuz, CACHE_DIR/kernel/modules/NAME.ko and
# CACHE_DIR/kernel/modules/order, one module a line, each after those it needs;
# CACHE_DIR/kernel/modules/gpu-order likewise, for the GPU, to load after them.
# A module the kernel has built in is not there.
set -euo pipefail

cache=$(mkdir -p "$1" && cd "$1" && pwd)
kernel="$cache/kernel"
# What the guest's init loads: the shared root's transport and file system,
# the overlay over it, the input layer's evdev and uinput, and uhid with the
# drivers of the HID devices the tests make through it.
wanted=(virtio_pci 9pnet_virtio 9p overlay evdev uinput uhid hid_generic hid_multitouch hid_logitech_hidpp)
[ -f "$kernel/vmlinuz" ] && [ -f "$kernel/modules/order" ] && [ -f "$kernel/modules/gpu-order" ] &&
  [ "$(cat "$kernel/modules/wanted" 2>/dev/null)" = "${wanted[*]}" ] && exit 0

# The generic kernel: the cloud kernel has no uinput. Newer releases split it
# into packages of the same ABI (the image, its binary, its modules and their
# lists); older ones ship everything in the image.
package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/{print $2; exit}')
[ -n "$package" ] || { echo "fetch-kernel: cannot find the kernel package (run apt-get update)" >&2; exit 1; }
abi=${package#linux-image-}
packages=("$package")
while read -r part; do packages+=("$part"); done < <(
  apt-cache depends "$package" | awk -v abi="$abi" '$1 == "Depends:" && $2 ~ "^linux-[a-z]+-" && substr($2, length($2) - length(abi) + 1) == abi {print $2}')
download=$(mktemp -d "$cache/download.XXXXXX")
trap 'rm -rf "$download" "$kernel.tmp"' EXIT
(cd "$download" && apt-get download "${packages[@]}" >/dev/null 2>&1) ||
  { echo "fetch-kernel: apt-get download ${packages[*]} failed" >&2; exit 1; }

# Unpacked side by side, so that each file is found wherever the release puts
# it (/boot or /usr/lib/modules, /lib or /usr/lib, compressed or not).
unpacked="$download/unpacked"
for deb in "$download"/*.deb; do dpkg-deb -x "$deb" "$unpacked"; done
tree=$(find "$unpacked" -path "*/lib/modules/$abi" -type d -print -quit)
[ -n "$tree" ] && [ -f "$tree/modules.builtin" ] ||
  { echo "fetch-kernel: no modules.builtin in ${packages[*]}" >&2; exit 1; }
rm -rf "$kernel.tmp" && mkdir -p "$kernel.tmp/modules"
for vmlinuz in "$unpacked/boot/vmlinuz-$abi" "$tree/vmlinuz" ""; do [ -f "$vmlinuz" ] && break; done
[ -n "$vmlinuz" ] || { echo "fetch-kernel: no vmlinuz in ${packages[*]}" >&2; exit 1; }
cp "$vmlinuz" "$kernel.tmp/vmlinuz"

# Each module after those it depends on, as its own "depends=" names them;
# one that the kernel has built in needs no loading. A module's name may be
# its file's with "_" for "-".
declare -A placed=()
place() {
  local name=$1 pattern found dependency
  [ -z "${placed[$name]:-}" ] || return 0
  placed[$name]=1
  pattern="/${name//_/[-_]}\.ko\$"
  if grep -qE "$pattern" "$tree/modules.builtin"; then return 0; fi
  found=$(find "$tree/kernel" -regextype posix-extended -regex ".*/${name//_/[-_]}\.ko(\.xz)?" -print -quit)
  [ -n "$found" ] || { echo "fetch-kernel: the kernel has no module $name" >&2; exit 1; }
  case $found in
    *.xz) xz -dc "$found" > "$kernel.tmp/modules/$name.ko" ;;
    *) cp "$found" "$kernel.tmp/modules/$name.ko" ;;
  esac
  for dependency in $(tr '\0' '\n' < "$kernel.tmp/modules/$name.ko" | sed -n 's/^depends=//p' | tr ',' ' '); do
    place "${dependency//-/_}"
  done
  echo "$name" >> "$kernel.tmp/modules/$order"
}
order=order
for name in "${wanted[@]}"; do place "$name"; done
# A compositor's DRM device (run-in-vm.sh --gpu): the virtio GPU and the DRM
# core, for the guests that ask for them only.
order=gpu-order
place virtio_gpu
echo "${wanted[*]}" > "$kernel.tmp/modules/wanted"
rm -rf "$kernel" && mv "$kernel.tmp" "$kernel"
