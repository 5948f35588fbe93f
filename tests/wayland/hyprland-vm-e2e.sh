#!/usr/bin/env bash
# hyprland-e2e.sh in the test VM: Hyprland aborts without a DRM device, and
# this machine has none, so the VM lends it a virtio GPU (run-in-vm.sh
# --gpu), which Mesa's software renderer draws for. Inside, "/" is this
# machine's root, so the VM runs the Hyprland installed here.
#   hyprland-vm-e2e.sh VM_CACHE ARTIFACTS BRISKO STANDIN_WINDOW WAYLAND_STANDIN STATUS_NOTIFIER_WATCHER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/platform-name.sh"

if [ "${1-}" = --in-guest ]; then
  shift
  [ -e /dev/dri/card0 ] || { echo "FAIL on $BRISKO_PLATFORM: the VM's virtio GPU did not appear"; ls -l /dev/dri 2>&1; exit 1; }
  # No logind in the guest to hand the session's user its GPU, as a login
  # would: the nodes are opened to everyone.
  chmod o+rw /dev/dri/card* /dev/dri/renderD*
  exec "$here/hyprland-e2e.sh" "$@"
fi

command -v Hyprland >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: Hyprland is not installed"; exit 77; }
version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
echo "hyprland e2e on $BRISKO_PLATFORM, in the VM: Hyprland $(version hyprland), Xwayland $(version xwayland)," \
  "Mesa $(version libgl1-mesa-dri)"
status=0
"$here/../vm/run-in-vm.sh" --gpu "$1" "$2" "$0" --in-guest /vm-out "${@:3}" || status=$?
case $status in 0) outcome=passed ;; 77) outcome=skipped ;; *) outcome="FAILED ($status)" ;; esac
echo "hyprland e2e on $BRISKO_PLATFORM: $outcome"
exit "$status"
