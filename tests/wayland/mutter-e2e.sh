#!/usr/bin/env bash
# Brisko under a real headless mutter with XWayland: mutter offers Brisko no
# focus report of its own, so XWayland alone tells, and a native Wayland
# window in front is "none" (mutter clears _NET_ACTIVE_WINDOW for it), never
# the Resolve that had the focus before. A stand-in tray watcher keeps Brisko's
# panel from opening as a window.
#   mutter-e2e.sh ARTIFACTS BRISKO STANDIN_WINDOW STATUS_NOTIFIER_WATCHER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session-user.sh"
rerun_as_session_user "$1" "$2" "$3" "$4"
artifacts=$1 brisko=$2 standin=$3 watcher=$4
command -v mutter >/dev/null || { echo "mutter is not installed"; exit 77; }
source "$here/../support/e2e-common.sh"
source "$here/compositor-common.sh"

setsid dbus-run-session -- mutter --headless --wayland --virtual-monitor 1280x720 --wayland-display wayland-brisko \
  -- bash "$session_script" stay >"$work/compositor.log" 2>&1 &
# Its own process group, all of it ended with the test.
pids+=("-$!")
enter_session

"$watcher" >>"$work/clients.log" 2>&1 &
pids+=($!)
start_brisko
settle grep -q "tray icon shown" "$log"
grep -q "only X11 windows are seen" "$log" || fail "Brisko did not say that only X11 windows are seen"

step "an X11 Resolve takes the focus" resolve "$standin" --managed
resolve_window=$(grep -oE '^ready [0-9]+ [0-9]+' "$work/clients.log" | tail -n 1 | cut -d' ' -f3)
step "a native Wayland window takes the focus" none foot --app-id=org.example.Editor sleep 600
step "Resolve is focused again" resolve xdotool windowactivate --sync "$resolve_window"
step "an empty workspace" none xdotool set_desktop 1
finish
