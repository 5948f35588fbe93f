#!/usr/bin/env bash
# Inside the test VM: the desktop with Resolve's windows (by its class, by its
# executable), a browser and one window for each Linux editor, then the
# side-wheel cases.
#   side-wheel-session.sh BRISKO DRIVER
set -euo pipefail
brisko=$1
driver=$2
source "$(dirname "$0")/desktop.sh"

start_udev
start_xorg
start_window_manager
mkdir -p /opt/resolve/bin
cp "$(command -v xev)" /opt/resolve/bin/resolve

windows=()
open_window Resolve 20 40 600 340
set_window_class "$window_id" resolve Resolve
windows+=(Resolve "$window_id" "$window_pid")
open_window Browser 660 40 600 340
set_window_class "$window_id" Navigator firefox-esr
windows+=(Browser "$window_id" "$window_pid")
open_window ResolveByPath 20 420 600 300 /opt/resolve/bin/resolve
windows+=(ResolveByPath "$window_id" "$window_pid")
# The Linux editors as their X11 windows name themselves (WM_CLASS instance
# and class), in a row along the bottom.
x=10
for editor in Blender:Blender:Blender Flowblade:flowblade:Flowblade Kdenlive:kdenlive:kdenlive \
    Natron:Natron-bin:Natron Olive:olive-editor:Olive Shotcut:shotcut:Shotcut; do
  IFS=: read -r name instance class <<<"$editor"
  open_window "$name" "$x" 745 190 40
  set_window_class "$window_id" "$instance" "$class"
  windows+=("$name" "$window_id" "$window_pid")
  x=$((x + 210))
done
echo "desktop ready $(cut -d' ' -f1 /proc/uptime) s after boot"

"$driver" "$brisko" "$VM_LOGS" "${windows[@]}"
