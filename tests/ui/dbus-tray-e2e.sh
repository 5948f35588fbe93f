#!/usr/bin/env bash
# brisko with a D-Bus tray (StatusNotifierItem): it registers its item with the
# desktop's watcher, and the host's Activate opens the panel at the cursor,
# since such a tray gives no icon position. Run under its own display and bus:
#   dbus-run-session -- with-xvfb.sh dbus-tray-e2e.sh BRISKO WATCHER
set -euo pipefail
brisko=$1
watcher=$2

source "$(dirname "$0")/../support/e2e-common.sh"

"$watcher" > "$work/watcher.out" 2>&1 &
pids+=($!)
settle grep -q watching "$work/watcher.out"

QT_LOGGING_RULES="brisko.*.info=true" "$brisko" > "$log" 2>&1 &
pids+=($!)
settle grep -q 'registered ' "$work/watcher.out"
service=$(awk '/registered/ {print $2; exit}' "$work/watcher.out")

xdotool mousemove 600 400
dbus-send --session --type=method_call --dest="$service" /StatusNotifierItem \
  org.kde.StatusNotifierItem.Activate int32:600 int32:400
settle grep -q 'panel shown at' "$log"
read -r x y w h < <(panel_geometry)
[ "$w" -eq 320 ] || fail "the panel is $w wide"
# Centred on the cursor, opening downwards from it as far as the 800-high screen allows.
[ "$x" -eq $(( 600 - 160 )) ] || fail "the panel is at x $x, not centred on the cursor"
[ "$y" -le 400 ] && [ $(( y + h )) -le 800 ] || fail "the panel at y $y (height $h) is not by the cursor on screen"
echo "D-Bus tray end-to-end: PASS"
