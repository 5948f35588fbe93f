#!/usr/bin/env bash
# Builds Brisko and runs its tests on Debian RELEASE (trixie or sid): inside
# that release's root (platform-root.sh), with its compiler, Qt and libraries,
# warnings as errors; its own kernel, udev, Xorg and libinput in the VMs; its
# own compositors. The build lands in build-RELEASE of the checkout.
#
#   tests/platforms/test-platform.sh RELEASE [CTEST ARGUMENTS...]
#
# Needs root. Prints the platform's versions first; every result line of the
# run is the release's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
release=$1
shift

if [ "$(id -u)" -ne 0 ]; then
  echo "platform $release: SKIPPED, it needs root (debootstrap, chroot and mount): run it as root"
  exit 0
fi
exec "$here/enter-platform.sh" "$release" bash "$here/inside-platform.sh" "$@"
