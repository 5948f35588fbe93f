#!/usr/bin/env bash
# brisko with a D-Bus tray (StatusNotifierItem) that starts five seconds after
# it, as in a session whose panel comes up late: until then the panel is a
# window; then brisko registers its item with the watcher, and the host's
# Activate opens the panel at the cursor, since such a tray gives no icon
# position. A second launch shows the first one's panel and ends with status 0.
# Run under its own display and bus:
#   dbus-run-session -- with-xvfb.sh dbus-tray-e2e.sh BRISKO WATCHER
set -euo pipefail
brisko=$1
watcher=$2

source "$(dirname "$0")/../support/e2e-common.sh"

QT_LOGGING_RULES="brisko.*.info=true" "$brisko" > "$log" 2>&1 &
pids+=($!)
settle grep -q 'no system tray: showing the panel as a window' "$log"

# The window came three seconds after the start; the tray comes two later.
sleep 2
"$watcher" > "$work/watcher.out" 2>&1 &
pids+=($!)
settle grep -q 'registered ' "$work/watcher.out"
service=$(awk '/registered/ {print $2; exit}' "$work/watcher.out")
settle grep -q 'tray icon shown' "$log"

# The host is offered the monochrome icon by name, to recolour for its bar.
if [ -w /dev/uinput ]; then expected_icon=brisko-symbolic; else expected_icon=brisko-off-symbolic; fi
icon_name() {
  dbus-send --session --print-reply --dest="$service" /StatusNotifierItem \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem string:IconName |
    sed -nE 's/.*string "(.*)"/\1/p'
}
settle test "$(icon_name)" = "$expected_icon"

xdotool mousemove 600 400
dbus-send --session --type=method_call --dest="$service" /StatusNotifierItem \
  org.kde.StatusNotifierItem.Activate int32:600 int32:400
settle grep -q 'panel shown at' "$log"
read -r x y w h < <(panel_geometry)
[ "$w" -eq 320 ] || fail "the panel is $w wide"
# Centred on the cursor, opening downwards from it as far as the 800-high screen allows.
[ "$x" -eq $(( 600 - 160 )) ] || fail "the panel is at x $x, not centred on the cursor"
[ "$y" -le 400 ] && [ $(( y + h )) -le 800 ] || fail "the panel at y $y (height $h) is not by the cursor on screen"

shown_before=$(grep -c 'panel shown at' "$log")
status=0
timeout 10 "$brisko" > "$work/second.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/second.log"; fail "the second launch ended with status $status"; }
settle test "$(grep -c 'panel shown at' "$log")" -gt "$shown_before"
echo "D-Bus tray end-to-end on $BRISKO_PLATFORM: PASS"
