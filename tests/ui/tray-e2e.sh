#!/usr/bin/env bash
# The whole program on a real X server with a real tray host: starts brisko
# with a stand-in Resolve window in front, checks what it sees (the front
# application, input access, modifiers), clicks its tray icon, toggles the
# master switch, and quits from the panel. Prints what it measured.
# Run it under its own display and session bus:
#   dbus-run-session -- with-xvfb.sh tray-e2e.sh BRISKO STANDIN ARTIFACTS
set -euo pipefail
brisko=$1
standin=$2
artifacts=$3
mkdir -p "$artifacts"

source "$(dirname "$0")/../support/e2e-common.sh"
source "$(dirname "$0")/../support/xembed-tray.sh"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Waits up to $2 seconds for the log to match $1.
wait_for() {
  local deadline=$(( $(date +%s) + $2 ))
  until grep -qE "$1" "$log" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "no line matching '$1' within $2 s"
    sleep 0.02
  done
}

# The stand-in Resolve stays while its input is open.
mkfifo "$work/standin.in"
"$standin" < "$work/standin.in" > "$work/standin.out" &
pids+=($!)
exec 7> "$work/standin.in"
settle grep -q ready "$work/standin.out"
standin_pid=$(awk '{print $2}' "$work/standin.out")

start_xembed_tray 333333

started=$(now_ms)
# Each line carries the time Brisko wrote it, to the millisecond.
QT_MESSAGE_PATTERN='%{time yyyy-MM-ddThh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}' \
  QT_LOGGING_RULES="brisko.*.info=true" "$brisko" > "$log" 2>&1 &
brisko_pid=$!
pids+=("$brisko_pid")
wait_for 'tray icon shown' 20
tray_ms=$(( $(now_ms) - started ))

# What the controller sees.
wait_for "front application: com\.blackmagic-design\.DaVinciResolve pid $standin_pid" 5
if [ -w /dev/uinput ]; then expected_access=true; else expected_access=false; fi
wait_for "input access: $expected_access" 5
xdotool keydown shift
wait_for 'modifiers held: true' 5
xdotool keyup shift
wait_for 'modifiers held: false' 5

# Idle, panel closed: memory, and how often anything in the process wakes.
switches() {
  cat /proc/"$brisko_pid"/task/*/status | awk '/ctxt_switches/ {sum += $2} END {print sum}'
}
sleep 2
before=$(switches)
sleep 10
after=$(switches)
wakeups=$(awk -v d=$(( after - before )) 'BEGIN {printf "%.1f", d / 10}')
rss_kb=$(awk '/VmRSS/ {print $2}' /proc/"$brisko_pid"/status)

# Open the panel from the tray.
clicked=$(now_ms)
xdotool mousemove 12 12 click 1
wait_for 'panel painted' 10
painted_line=$(grep -m1 'panel painted' "$log")
panel_ms=$(( $(date -d "${painted_line%% *}" +%s%3N) - clicked ))
inside_ms=$(sed -nE 's/.*panel painted ([0-9]+) ms after the click.*/\1/p' <<< "$painted_line")
read -r x y w h < <(panel_geometry)
[ "$w" -eq 320 ] || fail "the panel is $w wide"
# It opens below the bar, leaving the icon in sight.
[ "$y" -ge 24 ] || fail "the panel covers the tray's bar: it opened at y $y"
sleep 0.3
import -window root "$artifacts/tray-panel.png"
# On the dark bar the icon is drawn in white (at 40 % while it is off: 0.4 × 255 + 0.6 × 51).
brightest=$(convert "$artifacts/tray-panel.png" -crop 120x24+0+0 -colorspace Gray -format '%[fx:int(255*maxima)]' info:)
[ "$brightest" -gt 100 ] || fail "the icon on a dark bar is not light (brightest pixel $brightest)"

# The master switch, at the header's right edge, writes the setting.
xdotool mousemove $(( x + 287 )) $(( y + 30 )) click 1
deadline=$(( $(date +%s) + 5 ))
until grep -q '^enabled=false' "$XDG_CONFIG_HOME/Brisko/Brisko.conf" 2>/dev/null; do
  [ "$(date +%s)" -lt "$deadline" ] || fail "the master switch did not write enabled=false"
  sleep 0.05
done

# Quit, at the footer's right edge, ends the program with status 0.
xdotool mousemove $(( x + 275 )) $(( y + h - 27 )) click 1
status=0
timeout 10 tail --pid="$brisko_pid" -f /dev/null || fail "brisko did not quit"
wait "$brisko_pid" || status=$?
[ "$status" -eq 0 ] || fail "brisko exited with status $status"

echo "platform $BRISKO_PLATFORM, tray host $tray_host"
echo "start to tray icon: $tray_ms ms"
echo "click to painted panel: $inside_ms ms inside Brisko, $panel_ms ms from starting xdotool"
echo "resident memory when idle: $rss_kb kB"
echo "wake-ups with the panel closed: $wakeups per second (all threads)"
echo "tray end-to-end on $BRISKO_PLATFORM ($tray_host): PASS"
