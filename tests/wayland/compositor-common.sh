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

# A compositor stopped (by a debugger, a signal, a stall of its own) must not
# freeze Brisko: with the compositor's process PID stopped for five seconds,
# the panel opens and closes from the tray and from a second launch's call,
# each answered by Brisko's main thread, which a wait for the compositor would
# hold; then COMMAND runs, still stopped, before the compositor goes on. The
# limit only tells a freeze from an answer; the time each took goes to
# latency.txt.
#   while_stopped PID COMMAND...
while_stopped() {
  stopped_pid=$1
  shift
  local item stopped_at service path
  item=$(tray_item)
  [ -n "$item" ] || fail "Brisko's icon is not in the tray"
  # A watcher lists an item by its bus name alone when it is at the usual path.
  service=${item%%/*} path=/StatusNotifierItem
  [ "$service" = "$item" ] || path=/${item#*/}
  kill -STOP "$stopped_pid"
  stopped_at=$(date +%s)
  answered_while_stopped "the tray opens the panel" -d "$service" -o "$path" \
    -m org.kde.StatusNotifierItem.Activate 600 10
  sleep 1
  answered_while_stopped "the tray puts the panel away" -d "$service" -o "$path" \
    -m org.kde.StatusNotifierItem.Activate 600 10
  sleep 1
  answered_while_stopped "a second launch shows the panel" -d org.brisko.Brisko -o /org/brisko/Brisko \
    -m org.brisko.Brisko.ShowPanel
  sleep 1
  answered_while_stopped "the tray puts the panel away again" -d "$service" -o "$path" \
    -m org.kde.StatusNotifierItem.Activate 600 10
  "$@"
  while [ $(( $(date +%s) - stopped_at )) -lt 5 ]; do sleep 0.2; done
  kill -CONT "$stopped_pid"
}
# Where Brisko's threads and XWayland wait, and whether XWayland answers.
stalled_where() {
  local pid task
  pid=$(bus_name_pid org.brisko.Brisko)
  for task in /proc/"$pid"/task/*; do echo "brisko $(cat "$task/comm"): $(cat "$task/wchan") [$(cat "$task/syscall")]"; done
  timeout 3 gdbus call --session -d org.brisko.Brisko -o /org/brisko/Brisko -m org.brisko.Brisko.ShowPanel >/dev/null &&
    echo "Brisko's own name answers" || echo "Brisko's own name does not answer"
  for pid in $(pidof Xwayland); do echo "Xwayland: $(cat "/proc/$pid/wchan")"; done
  timeout 2 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null && echo "XWayland answers" || echo "XWayland does not answer"
}
# Brisko's item among those the session's tray watcher has: the one whose bus
# name Brisko's process owns.
tray_item() {
  local brisko item
  brisko=$(bus_name_pid org.brisko.Brisko)
  for item in $(gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
      -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
      grep -oE "'[^']+'" | tr -d "'"); do
    [ "$(bus_name_pid "${item%%/*}")" = "$brisko" ] && { echo "$item"; return 0; }
  done
  return 0
}
bus_name_pid() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null | grep -oE '[0-9]+' | tail -n 1
}
#   answered_while_stopped NAME GDBUS_CALL_ARGUMENTS...
answered_while_stopped() {
  local name=$1 started
  shift
  started=$(date +%s%3N)
  timeout 3 gdbus call --session "$@" >/dev/null || {
    stalled_where >"$work/stalled.txt" 2>&1
    kill -CONT "$stopped_pid"
    fail "$name while the compositor was stopped: no answer; $(tr '\n' ' ' <"$work/stalled.txt")"
  }
  printf '%-44s %4d ms while the compositor was stopped\n' "$name:" $(( $(date +%s%3N) - started )) |
    tee -a "$work/latency.txt"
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
