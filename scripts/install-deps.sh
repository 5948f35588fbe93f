#!/usr/bin/env bash
# Installs the Debian 12 packages that Brisko needs:
#   install-deps.sh run    to build and run it
#   install-deps.sh test   to build it and run every test (the default)
set -euo pipefail
purpose=${1:-test}
case $purpose in run|test) ;; *) echo "usage: install-deps.sh [run|test]" >&2; exit 2 ;; esac

packages=(
  build-essential cmake g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libevdev-dev libudev-dev libsystemd-dev
  libxcb1-dev libxcb-xkb-dev libxcb-res0-dev
  libwayland-dev libwayland-bin
)
if [ "$purpose" = test ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev ccache
    qemu-system-x86 busybox-static cpio
    libxcb-xtest0-dev libxcb-xinput-dev
    xvfb xauth xdotool x11-utils dbus trayer openbox fonts-dejavu-core imagemagick
    kwin-wayland gnome-shell mutter sway xwayland qt6-wayland libglib2.0-bin
    debhelper lintian debootstrap appstream desktop-file-utils
    locales
  )
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  as_root apt-get -o DPkg::Lock::Timeout=300 update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi

[ "$purpose" = test ] || exit 0

# The panel's and the worker's tests also run under a locale that writes a
# decimal comma, where a number formatted through the C library would change.
# Listed in locale.gen, so that a later locale-gen keeps it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen
fi
