#!/usr/bin/env bash
# Brisko on a Wayland desktop (a real headless sway) whose X display does not
# answer yet when Brisko starts, as an XWayland that comes up after it: Qt
# shows Brisko's windows through the compositor instead of ending it, and
# Brisko's own connection takes the display up 5 s later, when it comes: the
# modifiers held there are followed.
#   sway-late-display-e2e.sh ARTIFACTS BRISKO
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session-user.sh"
rerun_as_session_user "$1" "$2"
artifacts=$1 brisko=$2
command -v sway >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: sway is not installed"; exit 77; }
source "$here/../support/e2e-common.sh"
source "$here/compositor-common.sh"
source "$here/../support/free-display.sh"
brisko_log=$log

cat >"$work/sway.config" <<CONFIG
xwayland disable
output HEADLESS-1 resolution 1280x720
exec bash $session_script stay
CONFIG
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  setsid dbus-run-session -- sway -c "$work/sway.config" >"$work/compositor.log" 2>&1 &
# Its own process group, all of it ended with the test.
pids+=("-$!")
settle test -s "$work/session.env"
# shellcheck disable=SC1090
source "$work/session.env"

number=$(free_display)
[ -n "$number" ] || fail "no free display number"
export DISPLAY=":$number"
logged() { grep -q -- "$1" "$log"; }
# As prepareDesktopPlatform has Qt try it: XWayland first, then the compositor.
QT_LOGGING_RULES="brisko.*.info=true" "$brisko" > "$log" 2>&1 &
brisko_pid=$!
pids+=("$brisko_pid")
settle logged "no X display at $DISPLAY yet"
# With no tray in this session the panel is shown as a window, on Wayland.
settle logged "panel shown as a window"
sleep 5
kill -0 "$brisko_pid" || fail "brisko ended before its display came"

start_display
settle logged "the X display is up"
xdotool keydown shift
settle logged "modifiers held: true"
xdotool keyup shift
settle logged "modifiers held: false"
kill -0 "$brisko_pid" || fail "brisko ended"
finish
