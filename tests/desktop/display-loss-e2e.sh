#!/usr/bin/env bash
# brisko whose X display goes away and comes back, as XWayland does when the
# compositor restarts it. Brisko's own windows are on another platform here
# (offscreen, as they would be on Wayland), so only its own X connection sees
# the loss: the front application becomes none at once, nothing spins, and the
# display is taken up again when it returns. Run under its own session bus:
#   dbus-run-session -- display-loss-e2e.sh BRISKO STANDIN
set -euo pipefail
brisko=$1
standin=$2

source "$(dirname "$0")/../support/e2e-common.sh"

# The second server takes the first one's display number, which must stay
# free while the display is away. Servers that pick the lowest free number
# (the other tests', XWayland's, and on a shared machine those of other runs:
# X servers' abstract sockets are seen from every chroot) took it within those
# seconds now and then; they stay far below the numbers tried here.
fifo="$work/displayfd"
mkfifo "$fifo"
number=
for attempt in 1 2 3 4 5; do
  Xvfb ":$(( 600 + RANDOM % 300 ))" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  read -r number <"$fifo" || true
  [ -n "$number" ] && break
  wait "$xvfb" 2>/dev/null || true
done
[ -n "$number" ] || fail "no free display number after $attempt tries"
pids+=("$xvfb")
export DISPLAY=":$number"

# A stand-in Resolve stays while its input is open; this script holds it open.
standins=0
start_standin() {
  standins=$(( standins + 1 ))
  local input="$work/standin$standins.in"
  mkfifo "$input"
  "$standin" < "$input" > "$work/standin$standins.out" 2>&1 &
  pids+=($!)
  exec {holder}> "$input"
  settle grep -q ready "$work/standin$standins.out"
}
resolve_in_front() { [ "$(grep -c 'front application: com\.blackmagic-design\.DaVinciResolve' "$log")" -ge "$1" ]; }
cpu_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }

start_standin
QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="brisko.*.info=true" "$brisko" > "$log" 2>&1 &
brisko_pid=$!
pids+=("$brisko_pid")
settle resolve_in_front 1

kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
settle grep -q 'lost the X display' "$log"
settle grep -q 'front application: none' "$log"
# A spin on a dead socket would use the three seconds whole (300 ticks).
before=$(cpu_ticks "$brisko_pid")
sleep 3
used=$(( $(cpu_ticks "$brisko_pid") - before ))
[ "$used" -lt 50 ] || fail "brisko used $used ticks of CPU in 3 s without a display"

rm -f "/tmp/.X11-unix/X$number" "/tmp/.X$number-lock"
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
settle grep -q 'the X display is back' "$log"
start_standin
settle resolve_in_front 2
kill -0 "$brisko_pid" || fail "brisko ended"
echo "display lost and back on $BRISKO_PLATFORM: PASS (CPU without a display: $used ticks in 3 s)"
