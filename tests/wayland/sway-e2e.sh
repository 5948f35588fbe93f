#!/usr/bin/env bash
# Brisko under a real headless sway with XWayland and its bar's tray, started
# by sway at login as an autostart entry would be: the front application
# follows focus from a stand-in Resolve (an X11 client) to a native Wayland
# window, back, and to an empty workspace; the time from each focus command to
# Brisko's log line is recorded. The tray opens the panel, and Escape on the
# session's keyboard puts it away.
#   sway-e2e.sh ARTIFACTS BRISKO STANDIN_WINDOW WAYLAND_STANDIN VIRTUAL_KEYBOARD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session-user.sh"
rerun_as_session_user "$1" "$2" "$3" "$4" "$5"
artifacts=$1 brisko=$2 standin=$3 wayland_standin=$4 virtual_keyboard=$5
command -v sway >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: sway is not installed"; exit 77; }
source "$here/../support/e2e-common.sh"
brisko_log_rules='brisko.focus.info=true;brisko.app.info=true'
source "$here/compositor-common.sh"

cat >"$work/sway.config" <<CONFIG
xwayland enable
output HEADLESS-1 resolution 1280x720
bar {
  position top
  status_command while true; do date; sleep 60; done
}
exec bash $session_script
exec bash $work/autostart.sh
CONFIG
write_autostart "$work/autostart.sh"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  setsid dbus-run-session -- sway -c "$work/sway.config" >"$work/compositor.log" 2>&1 &
# Its own process group, all of it ended with the test.
session_group=$!
pids+=("-$session_group")
enter_session
# The session's keyboard, held for the whole session as a user's is.
start_standin keyboard "$virtual_keyboard"
settle grep -q "tray icon shown" "$brisko_log"

expect_front "an X11 Resolve takes the focus" resolve start_standin resolve "$standin" --managed
expect_front "a native Wayland window takes the focus" other \
  start_standin native env QT_QPA_PLATFORM=wayland "$wayland_standin" org.example.Editor
expect_front "Resolve is focused again" resolve swaymsg -q '[class="Resolve"] focus'
expect_front "an empty workspace" none swaymsg -q workspace 2
# Editors that run natively on Wayland, known by their app ids.
expect_front "Kdenlive opens natively" org.kde.kdenlive \
  start_standin kdenlive env QT_QPA_PLATFORM=wayland "$wayland_standin" org.kde.kdenlive
expect_front "Shotcut opens natively" org.shotcut.Shotcut \
  start_standin shotcut env QT_QPA_PLATFORM=wayland "$wayland_standin" org.shotcut.Shotcut

# The bar's tray opens the panel; it takes the keyboard, and Escape pressed on
# the session's keyboard puts it away, with Brisko and XWayland still there
# (a panel that is gone because XWayland crashed is no panel put away).
item=$(gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
  -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
  grep -oE "'[^']+'" | head -n 1 | tr -d "'")
[ -n "$item" ] || fail "Brisko's icon is not in the bar's tray"
panel_visible() { [ -n "$(xdotool search --onlyvisible --name '^Brisko$' 2>/dev/null)" ]; }
panel_put_away() { xdotool search --name '^Brisko$' >/dev/null 2>&1 && ! panel_visible; }
gdbus call --session -d "${item%%/*}" -o "/${item#*/}" -m org.kde.StatusNotifierItem.Activate 600 10 >/dev/null
settle panel_visible
# Pressed again while the panel stays, as a user would: X shows the panel
# before the compositor has mapped it and given it the keyboard.
pressed() { [ "$(grep -cx 'pressed KEY_ESC' "$work/keyboard.out")" -ge "$1" ]; }
put_away=no
for press in 1 2 3 4 5 6; do
  echo KEY_ESC >"$work/keyboard.in"
  settle pressed "$press"
  timeout 0.5 bash -c "$(declare -f panel_visible panel_put_away); until panel_put_away; do sleep 0.05; done" &&
    { put_away=yes; break; }
done
[ "$put_away" = yes ] || fail "Escape did not put the panel away on sway $(sway --version | grep -oE '[0-9.]+' | head -n 1)"

# sway stopped, and Brisko started afresh meanwhile: it answers at once, and
# its window list goes live only once sway goes on.
# This test's sway: another test's may run beside it.
sway_pid=$(pgrep -x -g "$session_group" sway | head -n 1 || true)
[ -n "$sway_pid" ] || fail "sway's process is not to be found"
start_brisko_again() {
  grep -q "connection to the Wayland compositor broke" "$brisko_log" &&
    { kill -CONT "$sway_pid"; fail "Brisko lost sway's window list while sway was stopped"; }
  # The session's Brisko, by the bus's word: others may run on this machine.
  local old
  old=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetConnectionUnixProcessID org.brisko.Brisko | grep -oE '[0-9]+' | tail -n 1)
  kill "$old"
  settle eval "! kill -0 $old 2>/dev/null"
  start_brisko
  settle name_owned org.brisko.Brisko
  answered_while_stopped "a Brisko started meanwhile shows its panel" -d org.brisko.Brisko -o /org/brisko/Brisko \
    -m org.brisko.Brisko.ShowPanel
  grep -q "the compositor's focus reports are live" "$brisko_log" &&
    { kill -CONT "$sway_pid"; fail "sway answered while it was stopped"; }
  return 0
}
while_stopped "$sway_pid" start_brisko_again
settle grep -q "the compositor's focus reports are live" "$brisko_log"
expect_front "Resolve is focused once sway goes on" resolve swaymsg -q '[class="Resolve"] focus'
expect_front "Kdenlive is focused once sway goes on" org.kde.kdenlive swaymsg -q '[app_id="org.kde.kdenlive"] focus'
finish
