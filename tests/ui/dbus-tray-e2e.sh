#!/usr/bin/env bash
# brisko with a D-Bus tray (StatusNotifierItem): it registers its item with the
# desktop's watcher, and the host's Activate opens the panel at the cursor,
# since such a tray gives no icon position. Run under its own display and bus:
#   dbus-run-session -- with-xvfb.sh dbus-tray-e2e.sh BRISKO WATCHER
set -euo pipefail
brisko=$1
watcher=$2

work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
log="$work/brisko.log"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- brisko's log"; cat "$log" 2>/dev/null; exit 1; }
settle() {
  local deadline=$(( $(date +%s) + 10 ))
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "timed out waiting for: $*"
    sleep 0.05
  done
}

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
geometry=$(grep -oE 'panel shown at QRect\([0-9]+,[0-9]+ [0-9]+x[0-9]+\)' "$log" | tail -n 1)
read -r x y w h < <(echo "$geometry" | sed -E 's/.*QRect\(([0-9]+),([0-9]+) ([0-9]+)x([0-9]+)\)/\1 \2 \3 \4/')
[ "$w" -eq 320 ] || fail "the panel is $w wide"
# Centred on the cursor, opening downwards from it as far as the 800-high screen allows.
[ "$x" -eq $(( 600 - 160 )) ] || fail "the panel is at x $x, not centred on the cursor"
[ "$y" -le 400 ] && [ $(( y + h )) -le 800 ] || fail "the panel at y $y (height $h) is not by the cursor on screen"
echo "D-Bus tray end-to-end: PASS"
