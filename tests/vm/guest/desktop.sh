# Sourced inside the test VM (run-in-vm.sh): starts the desktop's input
# stack as a login session has it, udevd, Xorg with the libinput driver taking
# devices from udev, and an EWMH window manager with a tray, and opens windows
# that record what they receive. Logs land in $VM_LOGS.
#
#   start_udev; start_xorg [SECTIONS]; start_window_manager
#   open_window NAME X Y W H [EXECUTABLE]   sets window_id and window_pid
#   set_window_class WINDOW INSTANCE CLASS
#
# Each window's events go to $VM_LOGS/window-NAME.log (xev's format).

VM_LOGS=${VM_LOGS:-/vm-out}
export DISPLAY=:0
guest_pids=()
stop_desktop() {
  for pid in "${guest_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_desktop EXIT

# Waits up to $1 seconds for the command that follows to succeed.
wait_until() {
  local deadline=$(( $(date +%s) + $1 ))
  shift
  until "$@" >/dev/null 2>&1; do
    if [ "$(date +%s)" -ge "$deadline" ]; then echo "timed out waiting for: $*" >&2; return 1; fi
    sleep 0.1
  done
}

# udevd, and every device present announced, so they carry ID_INPUT_* and the
# hardware database's properties that libinput reads.
start_udev() {
  export SYSTEMD_IGNORE_CHROOT=1
  /lib/systemd/systemd-udevd --daemon --resolve-names=never
  udevadm trigger --type=subsystems --action=add
  udevadm trigger --type=devices --action=add
  udevadm settle --timeout=60
}

# SECTIONS: more of xorg.conf, as a user's own configuration adds it.
start_xorg() {
  local config="$VM_LOGS/xorg.conf"
  cat > "$config" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "true"
    Option "AutoEnableDevices" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 32768
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1280x800" 83.50 1280 1352 1480 1680 800 803 809 831 -hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1280x800"
    EndSubSection
EndSection
CONF
  printf '%s\n' "${1:-}" >> "$config"
  # /tmp is this machine's, overlaid: a display of its own may have left its
  # lock and socket there, which mean nothing in the guest.
  rm -f /tmp/.X0-lock /tmp/.X11-unix/X0
  /usr/lib/xorg/Xorg :0 -config "$config" -logfile "$VM_LOGS/Xorg.log" -nolisten tcp -noreset vt1 \
    >"$VM_LOGS/Xorg.out" 2>&1 &
  guest_pids+=($!)
  wait_until 60 xdpyinfo
}

# jwm with click-to-focus and a tray that hosts icons (XEmbed).
start_window_manager() {
  cat > "$VM_LOGS/jwmrc" <<'CONF'
<?xml version="1.0"?>
<JWM>
    <FocusModel>click</FocusModel>
    <Tray x="0" y="-1" height="28" autohide="off"><Dock/></Tray>
</JWM>
CONF
  jwm -f "$VM_LOGS/jwmrc" >"$VM_LOGS/jwm.log" 2>&1 &
  guest_pids+=($!)
  wait_until 30 xprop -root _NET_SUPPORTING_WM_CHECK
}

open_window() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 executable=${6:-xev}
  "$executable" -name "$name" -geometry "${w}x${h}+${x}+${y}" >"$VM_LOGS/window-$name.log" 2>&1 &
  window_pid=$!
  guest_pids+=("$window_pid")
  wait_until 30 xdotool search --name "^$name\$"
  window_id=$(xdotool search --name "^$name\$" | head -n 1)
  # A window mapped while the window manager is still starting may stay
  # unframed, and then it never takes the focus: map it again until it is framed.
  local tries=0
  until xprop -id "$window_id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then echo "the window manager did not take $name" >&2; return 1; fi
    if [ $((tries % 20)) -eq 0 ]; then xdotool windowunmap "$window_id"; xdotool windowmap "$window_id"; fi
    sleep 0.1
  done
  # xev names no process of its own; a real client does.
  xprop -id "$window_id" -f _NET_WM_PID 32c -set _NET_WM_PID "$window_pid"
}

set_window_class() {
  xdotool set_window --classname "$2" --class "$3" "$1"
}
