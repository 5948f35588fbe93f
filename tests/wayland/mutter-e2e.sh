#!/usr/bin/env bash
# Brisko under a real headless mutter with XWayland: mutter offers Brisko no
# focus report of its own, so XWayland alone tells, and a native Wayland
# window in front is "none" (mutter clears _NET_ACTIVE_WINDOW for it), never
# the Resolve that had the focus before. A stand-in tray watcher keeps Brisko's
# panel from opening as a window.
#   mutter-e2e.sh ARTIFACTS BRISKO STANDIN_WINDOW WAYLAND_STANDIN STATUS_NOTIFIER_WATCHER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session-user.sh"
rerun_as_session_user "$1" "$2" "$3" "$4" "$5"
artifacts=$1 brisko=$2 standin=$3 wayland_standin=$4 watcher=$5
command -v mutter >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: mutter is not installed"; exit 77; }
source "$here/../support/e2e-common.sh"
source "$here/compositor-common.sh"

start_mutter

"$watcher" >"$work/watcher.log" 2>&1 &
pids+=($!)
start_brisko
settle grep -q "tray icon shown" "$brisko_log"
grep -q "only X11 windows are seen" "$brisko_log" || fail "Brisko did not say that only X11 windows are seen"

expect_front "an X11 Resolve takes the focus" resolve start_standin resolve "$standin" --managed
expect_front "a native Wayland window takes the focus" none \
  start_standin native env QT_QPA_PLATFORM=wayland "$wayland_standin" org.example.Editor
resolve_window=$(awk '/^ready/ {print $3; exit}' "$work/resolve.out")
expect_front "Resolve is focused again" resolve xdotool windowactivate --sync "$resolve_window"
expect_front "an empty workspace" none xdotool set_desktop 1
finish
