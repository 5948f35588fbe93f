# Sourced by the compositor end-to-end scripts after e2e-common.sh: the
# session's environment read from inside the compositor, and the logs kept as
# artifacts.
source "$(dirname "${BASH_SOURCE[0]}")/../support/standins.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/front-follows.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/platform-name.sh"

# A script for the compositor to run once it is up: it writes the session's
# environment where the test reads it, then, given "stay", stays (a compositor
# that runs a session command ends with it).
session_script="$work/session.sh"
cat >"$session_script" <<SCRIPT
for v in WAYLAND_DISPLAY DISPLAY XAUTHORITY SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE DBUS_SESSION_BUS_ADDRESS; do
  [ -n "\${!v-}" ] && printf 'export %s=%q\n' "\$v" "\${!v}"
done >"$work/session.env.tmp"
mv "$work/session.env.tmp" "$work/session.env"
[ "\${1-}" = stay ] && exec sleep infinity
exit 0
SCRIPT

enter_session() {
  settle test -s "$work/session.env"
  # shellcheck disable=SC1091
  source "$work/session.env"
  [ -n "${DISPLAY-}" ] || fail "the compositor offers no XWayland"
  # mutter 48 runs the session's command before it is XWayland's window
  # manager: a window mapped before then is managed but never focused, and
  # refuses activation for a while.
  settle window_manager_runs
}
window_manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# A headless mutter with XWayland on its own session bus, and its session
# entered.
start_mutter() {
  setsid dbus-run-session -- mutter --headless --wayland --virtual-monitor 1280x720 --wayland-display wayland-brisko \
    -- bash "$session_script" stay >"$work/compositor.log" 2>&1 &
  # Its own process group, all of it ended with the test.
  pids+=("-$!")
  enter_session
}

# Moves the focus as a taskbar does, through the wlroots window list, to the
# window whose app id is APP_ID in any case: an X11 window's app id is the
# instance of its WM_CLASS ("resolve", "Resolve") under labwc 0.8, the class
# under labwc 0.20.
#   focus_toplevel APP_ID
focus_toplevel() {
  local app_id
  app_id=$(wlrctl toplevel list | sed -E 's/: .*//' | grep -ixF "$1" | head -n 1)
  [ -n "$app_id" ] && wlrctl toplevel focus "app_id:$app_id"
}

keep_artifacts() {
  mkdir -p "$artifacts"
  local file
  for file in brisko.log latency.txt compositor.log; do
    cp "$work/$file" "$artifacts/" 2>/dev/null || true
  done
}

# As e2e-common's, with the logs kept for a look afterwards.
fail() {
  keep_artifacts
  echo "FAIL on $BRISKO_PLATFORM: $*"
  echo "--- brisko's log"
  cat "$brisko_log" 2>/dev/null
  exit 1
}

finish() {
  keep_artifacts
  echo "PASS on $BRISKO_PLATFORM"
}
