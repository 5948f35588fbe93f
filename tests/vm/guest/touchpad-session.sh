#!/usr/bin/env bash
# Inside the test VM: the desktop with Resolve (by its class) and a browser,
# Brisko's udev rules as "Allow Access…" installs them, then the touchpad cases.
#   touchpad-session.sh BRISKO DRIVER ACCESS_HELPER
set -euo pipefail
brisko=$1
driver=$2
helper=$3
source "$(dirname "$0")/desktop.sh"

start_udev
"$helper" install --root / >/dev/null
# A virtual USB mouse has no USB parent to take its bus from, as a real one does.
echo 'SUBSYSTEM=="input", KERNEL=="event*", ENV{ID_BUS}=="", ATTRS{phys}=="usb-*", ENV{ID_BUS}="usb"' \
  > /etc/udev/rules.d/60-zz-test-usb-parent.rules
udevadm control --reload-rules
# Tapping on, as the cases' libinput reader has it: a tap reaches the windows
# as a click, so they show a tap that Brisko loses or makes.
start_xorg 'Section "InputClass"
    Identifier "touchpads tap"
    MatchIsTouchpad "on"
    Option "Tapping" "on"
EndSection'
start_window_manager

windows=()
open_window Resolve 20 40 600 340
set_window_class "$window_id" resolve Resolve
windows+=(Resolve "$window_id" "$window_pid")
open_window Browser 660 40 600 340
set_window_class "$window_id" Navigator firefox-esr
windows+=(Browser "$window_id" "$window_pid")
echo "desktop ready $(cut -d' ' -f1 /proc/uptime) s after boot"

"$driver" "$brisko" "$VM_LOGS" "${windows[@]}"
