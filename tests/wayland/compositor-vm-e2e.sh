#!/usr/bin/env bash
# A compositor's end-to-end test (tests/wayland/COMPOSITOR-e2e.sh) in the test
# VM, for the compositors that draw only through a DRM device (Hyprland aborts
# without one, Wayfire refuses to start): this machine has none, so the VM
# lends them a virtio GPU (run-in-vm.sh --gpu), which Mesa's software renderer
# draws for. Inside, "/" is this machine's root, so the VM runs the compositor
# installed here.
#   compositor-vm-e2e.sh COMPOSITOR VM_CACHE ARTIFACTS BRISKO STANDIN_WINDOW WAYLAND_STANDIN STATUS_NOTIFIER_WATCHER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/platform-name.sh"
compositor=$1
shift

if [ "${1-}" = --in-guest ]; then
  shift
  [ -e /dev/dri/card0 ] || { echo "FAIL on $BRISKO_PLATFORM: the VM's virtio GPU did not appear"; ls -l /dev/dri 2>&1; exit 1; }
  # No logind in the guest to hand the session's user its GPU, as a login
  # would: the nodes are opened to everyone.
  chmod o+rw /dev/dri/card* /dev/dri/renderD*
  exec "$here/$compositor-e2e.sh" "$@"
fi

case $compositor in
  hyprland) program=Hyprland ;;
  *) program=$compositor ;;
esac
command -v "$program" >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: $program is not installed"; exit 77; }
version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
echo "$compositor e2e on $BRISKO_PLATFORM, in the VM: $program $(version "$compositor"), Xwayland $(version xwayland)," \
  "Mesa $(version libgl1-mesa-dri)"
status=0
"$here/../vm/run-in-vm.sh" --gpu "$1" "$2" "$0" "$compositor" --in-guest /vm-out "${@:3}" || status=$?
case $status in 0) outcome=passed ;; 77) outcome=skipped ;; *) outcome="FAILED ($status)" ;; esac
echo "$compositor e2e on $BRISKO_PLATFORM: $outcome"
exit "$status"
