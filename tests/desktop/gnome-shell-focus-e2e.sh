#!/usr/bin/env bash
# GnomeShellFocusSource and Brisko's extension against a real headless
# gnome-shell with XWayland: the focus moves from an X11 stand-in for Resolve to
# a native Wayland window, back, and to nothing, and the source reports each; a
# stranger's report is refused; a Brisko started after the shell, and a shell
# restarted, are answered with the current focus. Then Brisko itself in the
# same session: its front application follows the same moves.
#   gnome-shell-focus-e2e.sh FOCUS_PROBE STANDIN_WINDOW WAYLAND_STANDIN EXTENSIONS_DIR BRISKO ARTIFACTS WATCHER
#
# gnome-shell wants logind and a system bus, and a user's session rather than
# root's. The extensions are the legacy ones, for Debian 12's shell (43). As
# root, the script makes itself a mount namespace with a tmpfs over
# /run/systemd (the shell then takes its stand-in for logind), starts a
# permissive private system bus, and runs the test as the unprivileged user
# brisko-test under a session bus of its own.
set -euo pipefail
probe=$1
standin=$2
wayland_standin=$3
extensions=$4
brisko=$5
artifacts=$6
watcher=$7
uuid=brisko-focus-legacy@brisko.org
user=brisko-test

shell=$(command -v gnome-shell) || { echo "SKIP: gnome-shell is not installed"; exit 77; }

case "${BRISKO_GNOME_STAGE:-outside}" in
outside)
  [ "$(id -u)" -eq 0 ] || { echo "FAIL: run as root: the test makes a mount namespace and a user of its own"; exit 1; }
  source "$(dirname "$0")/../support/test-user.sh"
  ensure_test_user
  ensure_x11_socket_folder
  source "$(dirname "$0")/../support/platform-name.sh"
  exec env BRISKO_GNOME_STAGE=namespace unshare --mount --propagation private -- "$0" "$@"
  ;;
namespace)
  # A root that never booted may have no /run/systemd at all.
  mkdir -p /run/systemd
  mount -t tmpfs tmpfs /run/systemd
  bus_dir=$(mktemp -d)
  chmod 755 "$bus_dir"
  trap 'kill "$(cat "$bus_dir/pid")" 2>/dev/null; rm -rf "$bus_dir"' EXIT
  cat > "$bus_dir/system.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$bus_dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$bus_dir/system.conf" --fork --print-pid=3 3>"$bus_dir/pid"
  # A home of its own: the session bus's services (the accessibility bus)
  # stall the shell's start for the whole D-Bus time-out without a writable one.
  install -d -o "$user" -m 0700 "$bus_dir/home"
  # The user runs copies: a build tree under /root is out of its reach.
  stage="$bus_dir/home/stage"
  mkdir -p "$stage/tests/desktop" "$stage/tests/support" "$stage/bin" "$stage/artifacts"
  cp -r "$(dirname "$0")/gnome-shell-focus-e2e.sh" "$(dirname "$0")/gnome-shell-activator" "$stage/tests/desktop/"
  cp "$(dirname "$0")"/../support/*.sh "$stage/tests/support/"
  cp "$probe" "$standin" "$wayland_standin" "$brisko" "$watcher" "$stage/bin/"
  cp -r "$extensions" "$stage/extensions"
  chown -R "$user" "$bus_dir/home"
  status=0
  runuser -u "$user" -- env -i BRISKO_GNOME_STAGE=user BRISKO_PLATFORM="$BRISKO_PLATFORM" PATH="$PATH" \
    HOME="$bus_dir/home" \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$bus_dir/system_bus_socket" \
    dbus-run-session -- "$stage/tests/desktop/gnome-shell-focus-e2e.sh" \
    "$stage/bin/$(basename "$probe")" "$stage/bin/$(basename "$standin")" \
    "$stage/bin/$(basename "$wayland_standin")" "$stage/extensions" "$stage/bin/$(basename "$brisko")" \
    "$stage/artifacts" "$stage/bin/$(basename "$watcher")" || status=$?
  mkdir -p "$artifacts" && cp -r "$stage/artifacts/." "$artifacts/"
  exit "$status"
  ;;
esac

source "$(dirname "$0")/../support/e2e-common.sh"
source "$(dirname "$0")/../support/focus-e2e-common.sh"
source "$(dirname "$0")/../support/front-follows.sh"
log="$work/probe.log"

export XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=keyfile
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions" "$XDG_CONFIG_HOME/glib-2.0/settings"
activator=brisko-test-activator@brisko.org
cp -r "$extensions/$uuid" "$XDG_DATA_HOME/gnome-shell/extensions/"
cp -r "$(dirname "$0")/gnome-shell-activator" "$XDG_DATA_HOME/gnome-shell/extensions/$activator"
printf "[org/gnome/shell]\nenabled-extensions=['%s', '%s']\n" "$uuid" "$activator" \
  > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"

# Gives the window of this WM class the focus, through the test's own extension.
activate_class() {
  gdbus call --session -d org.gnome.Shell -o /org/brisko/test/Activator -m org.brisko.test.Activator.Activate "$1" |
    grep -q true
}

# The X display the shell's XWayland took: mutter writes its own pid into the
# display's lock file.
shell_display() {
  local lock
  for lock in /tmp/.X*-lock; do
    [ "$(tr -d ' \n\0' < "$lock" 2>/dev/null)" = "$shell_pid" ] || continue
    lock=${lock#/tmp/.X}
    echo ":${lock%-lock}"
    return 0
  done
  return 1
}
shell_pid=
start_shell() {
  "$shell" --headless --wayland --wayland-display wayland-brisko --virtual-monitor 1280x720 >> "$compositor_log" 2>&1 &
  shell_pid=$!
  pids+=("$shell_pid")
  settle shell_display
  DISPLAY=$(shell_display)
  # The shell's XWayland admits only clients with the cookie mutter wrote.
  XAUTHORITY=$(ls -t "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -n 1)
  export DISPLAY XAUTHORITY WAYLAND_DISPLAY=wayland-brisko
}

start_shell
step "gnome-shell and XWayland up"
"$probe" gnome-shell > "$log" 2>&1 &
probe_pid=$!
pids+=("$probe_pid")
settle live_is yes
settle focus_is none
step "the extension answers; nothing has the focus (overview)"

start_standin resolve "$standin"
x11_window="Resolve|resolve||$(standin_pid resolve)"
settle activate_class Resolve
settle focus_is "$x11_window"
step "X11 stand-in for Resolve mapped and reported"

start_standin native env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow
native_window="org.brisko.TestWindow|org.brisko.TestWindow||$(standin_pid native)"
settle activate_class org.brisko.TestWindow
settle focus_is "$native_window"
step "native Wayland window mapped and reported"

activate_class Resolve
settle focus_is "$x11_window"
step "X11 window activated again and reported"

# Any client of the bus may try to pass for the shell; the answer is AccessDenied.
if refusal=$(gdbus call --session -d org.brisko.Brisko -o /org/brisko/Brisko/Focus \
    -m org.brisko.Brisko.Focus.WindowActivated intruder intruder '' 1 2>&1); then
  fail "a stranger's focus report was accepted"
fi
grep -q AccessDenied <<<"$refusal" || fail "a stranger's report failed otherwise: $refusal"
step "a stranger's report refused"

# A Brisko started while the shell runs asks, and hears the focus at once.
kill "$probe_pid"
log="$work/probe-again.log"
"$probe" gnome-shell > "$log" 2>&1 &
probe_pid=$!
pids+=("$probe_pid")
settle live_is yes
settle focus_is "$x11_window"
step "Brisko started again: hears the current focus"

close_standin native
close_standin resolve
settle focus_is none
step "all windows closed: nothing reported"
grep -q intruder "$work"/probe*.log && fail "a stranger's report reached the source"

# The shell ends and comes back: the source stops, then asks again.
kill "$shell_pid"
wait "$shell_pid" 2>/dev/null || true
settle live_is no
step "the shell ended: the source is not live"
start_shell
settle went_live_times 2
settle focus_is none
start_standin resolve-again "$standin"
settle activate_class Resolve
settle focus_is "Resolve|resolve||$(standin_pid resolve-again)"
step "the shell restarted: asked again, focus reported"
echo "--- what the source reported"
cat "$work/probe.log"
echo "--- what the source reported after Brisko started again"
cat "$log"

# Brisko's turn: the probe gives up the name the extension calls.
kill "$probe_pid"
settle eval '! name_owned org.brisko.Brisko'
close_standin resolve-again
brisko_follows_the_compositor Resolve
echo "GNOME Shell focus on $BRISKO_PLATFORM: PASS"
