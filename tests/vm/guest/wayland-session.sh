#!/usr/bin/env bash
# Inside the test VM: a Wayland desktop as a user's is, labwc reading the
# input devices through its own libinput from udev, with XWayland; a native
# window for an editor (Kdenlive's app id), a native browser-like window, and
# Resolve's X11 window, each covering the screen when in front, so the pointer
# is over whichever window is in front; then the Wayland cases.
#   wayland-session.sh BRISKO DRIVER WAYLAND_STANDIN SOCKET_UNIT [MODIFIER_SERVICE]
# SOCKET_UNIT is the modifier service's systemd socket unit, MODIFIER_SERVICE
# its program where the build has one.
#
# The headless backend draws into memory and the libinput backend takes the
# devices through a seat: no GPU is needed. As root, libseat's "noop" backend
# opens the nodes itself, as logind would for the seat's user.
set -euo pipefail
brisko=$1
driver=$2
standin=$3
socket_unit=$4
service=${5-}
source "$(dirname "$0")/desktop.sh"

for program in labwc wlrctl Xwayland; do
  command -v "$program" >/dev/null ||
    { echo "SKIP on $BRISKO_PLATFORM: $program is not installed, so there is no wlroots desktop to test"; exit 77; }
done

start_udev
# The folder keeps the last run's logs: none of them may pass for this run's.
rm -f "$VM_LOGS"/window-*.log "$VM_LOGS"/session.env "$VM_LOGS"/wayland-latency.csv

export XDG_RUNTIME_DIR=/run/user/0
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
mkdir -p -m 1777 /tmp/.X11-unix
# The native test windows take the whole screen as they map (Resolve's takes
# its class only once mapped); Brisko's own panel keeps its place.
config="$VM_LOGS/labwc"
mkdir -p "$config"
cat > "$config/rc.xml" <<'CONF'
<?xml version="1.0"?>
<labwc_config>
  <windowRules>
    <windowRule identifier="org.kde.kdenlive"><action name="ToggleFullscreen"/></windowRule>
    <windowRule identifier="org.mozilla.firefox"><action name="ToggleFullscreen"/></windowRule>
  </windowRules>
</labwc_config>
CONF
session_env="$VM_LOGS/session.env"
cat > "$VM_LOGS/labwc-session.sh" <<SCRIPT
for v in WAYLAND_DISPLAY DISPLAY DBUS_SESSION_BUS_ADDRESS; do printf 'export %s=%q\n' "\$v" "\${!v-}"; done \
  > "$session_env.tmp"
mv "$session_env.tmp" "$session_env"
exec sleep infinity
SCRIPT
WLR_BACKENDS=headless,libinput LIBSEAT_BACKEND=noop WLR_RENDERER=pixman LABWC_FALLBACK_OUTPUT=NOOP-1 \
  dbus-run-session -- labwc -C "$config" -s "bash $VM_LOGS/labwc-session.sh" >"$VM_LOGS/labwc.log" 2>&1 &
guest_pids+=($!)
wait_until 60 test -s "$session_env"
source "$session_env"
compositor=$(pidof labwc)
# Brisko lives in a runtime folder of its own: the compositor's socket by its path.
export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
echo "$(labwc --version | head -n 1), Xwayland $(dpkg-query -W -f='${Version}' xwayland), libinput" \
  "$(dpkg-query -W -f='${Version}' libinput-bin) on $BRISKO_PLATFORM"

# The modifier service as its socket unit has it, where the build has one:
# systemd's socket activation, without systemd as the first process.
modifiers=none
if [ -n "$service" ] && [ -f "$socket_unit" ]; then
  # The guest has no logind: its record of seat0 says that the session's user
  # (root here, as Brisko runs) is the one at the seat, as a login would.
  mkdir -p /run/systemd/seats
  printf 'IS_SEAT0=1\nCAN_GRAPHICAL=1\nACTIVE=c1\nACTIVE_UID=%s\nSESSIONS=c1\nUIDS=%s\n' "$(id -u)" "$(id -u)" \
    >/run/systemd/seats/seat0
  listen=$(sed -n 's/^ListenStream=//p' "$socket_unit" | head -n 1)
  mkdir -p "$(dirname "$listen")"
  systemd-socket-activate -l "$listen" "$service" >"$VM_LOGS/modifier-service.log" 2>&1 &
  guest_pids+=($!)
  wait_until 10 test -S "$listen"
  modifiers=$service
  # Under software emulation, with other VMs beside this one, a round trip to
  # the service can take tens of milliseconds, not the millisecond a real
  # machine gives a gesture's start to ask it.
  export BRISKO_MODIFIER_WAIT_MS=100
elif [ -n "$service" ]; then
  echo "the build has the modifier service, but no socket unit to start it by ($socket_unit)"
fi

windows=()
# A native window: NAME APP_ID.
open_native() {
  local fifo="/tmp/$1.stdin"
  rm -f "$fifo" && mkfifo "$fifo"
  QT_QPA_PLATFORM=wayland "$standin" "$2" "$VM_LOGS/window-$1.log" <"$fifo" >"$VM_LOGS/$1.out" 2>&1 &
  guest_pids+=($!)
  # Held open for writing, so the window stays until the session ends.
  exec {hold}>"$fifo"
  wait_until 30 grep -q ready "$VM_LOGS/$1.out"
  windows+=("$1" "$2")
}
open_native Kdenlive org.kde.kdenlive
open_native Browser org.mozilla.firefox
# Resolve's X11 window, by its class, under XWayland.
xev -name Resolve >"$VM_LOGS/window-Resolve.log" 2>&1 &
guest_pids+=($!)
resolve_pid=$!
wait_until 30 xdotool search --name '^Resolve$'
xdotool set_window --classname resolve --class Resolve "$(xdotool search --name '^Resolve$' | head -n 1)"
# xev names no process of its own; a real client does.
xprop -id "$(xdotool search --name '^Resolve$' | head -n 1)" -f _NET_WM_PID 32c -set _NET_WM_PID "$resolve_pid"
# Its whole screen asked for as a taskbar asks, once the compositor lists it
# by its class (an X11 window's app id is the instance under labwc 0.8, the
# class under later labwc).
resolve_listed() { wlrctl toplevel list | sed -E 's/: .*//' | grep -ixF resolve | head -n 1 | grep .; }
wait_until 10 resolve_listed
resolve_id=$(resolve_listed)
wlrctl toplevel fullscreen "app_id:$resolve_id"
wait_until 10 wlrctl toplevel find "app_id:$resolve_id" state:fullscreen
windows+=(Resolve resolve)
echo "desktop ready $(cut -d' ' -f1 /proc/uptime) s after boot"
wlrctl toplevel list

"$driver" "$brisko" "$VM_LOGS" "$compositor" "$modifiers" "${windows[@]}"
