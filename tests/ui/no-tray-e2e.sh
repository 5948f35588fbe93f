#!/usr/bin/env bash
# brisko on a desktop with no tray at first: the panel is a window; closing it
# hides it, a second launch shows it again and ends with status 0, and an
# XEmbed tray that starts later takes the icon, drawn dark on its light bar.
# Run under its own display and session bus:
#   dbus-run-session -- with-xvfb.sh no-tray-e2e.sh BRISKO CLOSE_WINDOW ARTIFACTS
set -euo pipefail
brisko=$1
close_window=$2
artifacts=$3
mkdir -p "$artifacts"

source "$(dirname "$0")/../support/e2e-common.sh"
source "$(dirname "$0")/../support/xembed-tray.sh"

run_brisko() { QT_LOGGING_RULES="${BRISKO_LOG_RULES:-brisko.*.info=true}" "$brisko" "$@"; }
visible_window() { xdotool search --onlyvisible --name '^Brisko$' 2>/dev/null | head -n 1; }
shown() { [ -n "$(visible_window)" ]; }
hidden() { [ -z "$(visible_window)" ]; }
count() { grep -c "$1" "$log" || true; }

SECONDS=0
run_brisko > "$log" 2>&1 &
brisko_pid=$!
pids+=("$brisko_pid")
settle grep -q 'no system tray: showing the panel as a window' "$log"
window=$(visible_window)
[ -n "$window" ] || fail "no visible Brisko window"

# Closing the window hides it; Brisko goes on. With no window manager a close
# that comes while Qt is still settling the new window can go unanswered, so
# it is asked again, as a user would click again.
for attempt in 1 2 3; do
  "$close_window" "$window"
  sleep 1
  hidden && break
done
hidden || fail "closing did not hide the window"
sleep 0.5
kill -0 "$brisko_pid" || fail "closing the window ended Brisko"

# A second launch brings the window back and ends at once, with status 0.
shown_before=$(count 'panel shown as a window')
status=0
timeout 10 env QT_LOGGING_RULES="brisko.*.info=true" "$brisko" > "$work/second.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/second.log"; fail "the second launch ended with status $status"; }
grep -q 'Brisko is running already: showed its panel' "$work/second.log" || fail "the second launch did not ask the first"
settle shown
[ "$(count 'panel shown as a window')" -gt "$shown_before" ] || fail "the first Brisko did not show its panel"

# A tray that starts five seconds or more after Brisko is adopted, and the
# window gives way to it.
sleep $(( SECONDS < 6 ? 6 - SECONDS : 0 ))
start_xembed_tray eeeeee
settle grep -q 'tray icon shown' "$log"
settle hidden

# On the light bar the icon is drawn in black (at 40 % while it is off: 0.6 × 238).
sleep 1.5
import -window root -crop 120x24+0+0 "$artifacts/light-tray.png"
darkest=$(convert "$artifacts/light-tray.png" -colorspace Gray -format '%[fx:int(255*minima)]' info:)
[ "$darkest" -lt 160 ] || fail "the icon on a light bar is not dark (darkest pixel $darkest)"
echo "no tray, then a late tray ($tray_host) on $BRISKO_PLATFORM: PASS"
