#!/usr/bin/env bash
# GnomeShellExtensionFocusSource and Brisko's extension (the format the shell
# at hand loads, as the build made it) against a real headless gnome-shell
# with XWayland. The extension, installed but off, is turned on as a user does
# (gnome-extensions enable); the focus moves from an X11 stand-in for Resolve
# to a native Wayland window, back, and to nothing, and the source reports
# each; a stranger's report, and a stranger's word on the extension's state,
# are refused; the extension turned off and on again; a Brisko started after
# the shell, and a shell restarted, are answered with the current focus. Then
# Brisko itself in the same session: its front application follows the same
# moves; with the extension turned off, then refused by the shell as made for
# another release, failing as it starts, and removed, it follows XWayland alone at once (a native
# window in front is nothing, though mutter 48 and later name a window of
# their own) and its panel says why.
#   gnome-shell-focus-e2e.sh FOCUS_PROBE STANDIN_WINDOW WAYLAND_STANDIN EXTENSIONS_DIR BRISKO ARTIFACTS WATCHER
#
# gnome-shell wants logind and a system bus, and a user's session rather than
# root's. As root, the script makes itself a mount namespace with a tmpfs over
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
user=brisko-test

source "$(dirname "$0")/../support/platform-name.sh"
shell=$(command -v gnome-shell) || { echo "SKIP on $BRISKO_PLATFORM: gnome-shell is not installed"; exit 77; }

case "${BRISKO_GNOME_STAGE:-outside}" in
outside)
  [ "$(id -u)" -eq 0 ] || { echo "FAIL: run as root: the test makes a mount namespace and a user of its own"; exit 1; }
  source "$(dirname "$0")/../support/test-user.sh"
  ensure_test_user
  ensure_x11_socket_folder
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
  runuser -u "$user" -- env -i BRISKO_GNOME_STAGE=user BRISKO_PLATFORM="$BRISKO_PLATFORM" PATH="$PATH" LANG=C.UTF-8 \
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
# Brisko logs the pointer's process as its source hears it.
brisko_log_rules="brisko.focus=true;brisko.compositor.debug=true"
source "$(dirname "$0")/../support/front-follows.sh"
log="$work/probe.log"

# The extension's format and UUID follow the shell's release: ES modules from 45.
release=$("$shell" --version | grep -oE '[0-9]+' | head -n 1)
if [ "$release" -ge 45 ]; then format=modules uuid=brisko-focus@brisko.org; else format=legacy uuid=brisko-focus-legacy@brisko.org; fi
echo "GNOME Shell $release on $BRISKO_PLATFORM: Brisko's extension $uuid"
# The instance the shell gives a window: of an X11 window's WM_CLASS
# ("resolve", "Resolve"), of a native one its app id; mutter 51 gives none
# (Brisko knows an X11 window's from XWayland, a native one by its app id).
if [ "$release" -ge 51 ]; then
  x11_instance= native_instance=
else
  x11_instance=resolve native_instance=org.brisko.TestWindow
fi

export XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=keyfile
installed="$XDG_DATA_HOME/gnome-shell/extensions"
mkdir -p "$installed" "$XDG_CONFIG_HOME/glib-2.0/settings"
cp -r "$extensions/$uuid" "$installed/"
# The test's own hand, in the shell's format, naming the shell's release.
activator=brisko-test-activator@brisko.org
mkdir "$installed/$activator"
activator_source=$(dirname "$0")/gnome-shell-activator
awk -v body="$activator_source/activator.js" \
  '/^@ACTIVATOR@$/ { while ((getline line < body) > 0) print line; next } { print }' \
  "$activator_source/$format.js" > "$installed/$activator/extension.js"
printf '{"uuid": "%s", "name": "Brisko test activator", "description": "Activates a window by its WM class.", "shell-version": ["%s"]}\n' \
  "$activator" "$release" > "$installed/$activator/metadata.json"
# Only the test's own extension is on at login; Brisko's is turned on below.
# No hot corner: the pointer starts in it, and its barrier would hold the
# test's first motion and open the overview.
printf "[org/gnome/shell]\nenabled-extensions=['%s']\n[org/gnome/desktop/interface]\nenable-hot-corners=false\n" \
  "$activator" > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"

# Gives the window of this WM class the focus, through the test's own extension.
activate_class() {
  gdbus call --session -d org.gnome.Shell -o /org/brisko/test/Activator -m org.brisko.test.Activator.Activate "$1" |
    grep -q true
}
# What the shell says of Brisko's extension, for the log.
extension_state() { gnome-extensions info "$uuid" | grep -i 'state'; }
# The source's own words since the probe started.
probe_says() { grep -qF "$1" "$log"; }

# The X display the shell's XWayland took: mutter writes its own pid into the
# display's lock file.
shell_display() {
  local lock
  for lock in /tmp/.X*-lock; do
    [ -e "$lock" ] || continue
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
  settle eval 'gdbus call --session -d org.gnome.Shell -o /org/brisko/test/Activator \
    -m org.brisko.test.Activator.StartedUp 2>/dev/null | grep -q true'
  settle eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
}
# A window the shell takes on just after its start may let an activation
# pass: asked again until the source reports the window.
focus_after_activating() {
  focus_is "$2" && return 0
  activate_class "$1" || true
  return 1
}
stop_shell() {
  kill "$shell_pid"
  wait "$shell_pid" 2>/dev/null || true
}

start_shell
step "gnome-shell and XWayland up"
"$probe" gnome-shell > "$log" 2>&1 &
probe_pid=$!
pids+=("$probe_pid")
settle probe_says "Brisko's GNOME Shell extension is off"
live_is yes && fail "live while the extension is off"
step "the extension installed but off: the source says so"

gnome-extensions enable "$uuid"
settle live_is yes
settle focus_is none
echo "$(extension_state)"
step "turned on as a user does: the extension answers; nothing has the focus"

start_standin resolve "$standin"
x11_window="Resolve|$x11_instance||$(standin_pid resolve)"
settle focus_after_activating Resolve "$x11_window"
step "X11 stand-in for Resolve mapped and reported"

start_standin native env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow
native_window="org.brisko.TestWindow|$native_instance||$(standin_pid native)"
settle focus_after_activating org.brisko.TestWindow "$native_window"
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

# Or claim that the shell refused the extension: only the shell's own word counts.
gdbus emit --session --object-path /org/gnome/Shell --signal org.gnome.Shell.Extensions.ExtensionStateChanged \
  "$uuid" "{'uuid': <'$uuid'>, 'state': <4.0>, 'shell-version': <['1']>}"
activate_class org.brisko.TestWindow
settle focus_is "$native_window"
live_is yes || fail "a stranger's word on the extension's state was taken"
step "a stranger's word on the extension's state ignored"

# Turned off, the extension says it stops: the source is not live at once,
# and what the extension said last (or a "nothing in front" it might say as it
# goes) is not taken for the focus. On again, back.
lines_before=$(wc -l < "$log")
gnome-extensions disable "$uuid"
settle live_is no
echo "$(extension_state)"
# GNOME 45 and later say the extension is being turned off before it stops.
settle probe_says "Brisko's GNOME Shell extension says it stops"
tail -n +"$((lines_before + 1))" "$log" | grep -q ' focus ' && fail "the extension's stop was taken for a focus report"
gnome-extensions enable "$uuid"
settle live_is yes
settle focus_is "$native_window"
step "turned off and on again: it says it stops, then live with the focus"

# The window under the pointer: three windows side by side (two native, one
# X11), the pointer moved over each, over the desktop and over the shell's top
# bar, and a window moved under the pointer where it stays.
last_pointer() { grep ' pointer ' "$log" | tail -n 1 | cut -d' ' -f3; }
pointer_is() { [ "$(last_pointer)" = "$1" ]; }
pointer_lines() { grep -c ' pointer ' "$log" || true; }
place() {
  gdbus call --session -d org.gnome.Shell -o /org/brisko/test/Activator -m org.brisko.test.Activator.Place "$@" |
    grep -q true
}
move_pointer() {
  gdbus call --session -d org.gnome.Shell -o /org/brisko/test/Activator -m org.brisko.test.Activator.MovePointer \
    "$1" "$2" >/dev/null
}
# Moves the pointer to X Y and waits for the probe to hear PID.
pointer_moves_to() {
  move_pointer "$1" "$2"
  settle pointer_is "$3"
}
start_standin second env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow.Second
second_pid=$(standin_pid second)
native_pid=$(standin_pid native)
resolve_pid=$(standin_pid resolve)
settle place "$native_pid" 20 100 400 400
settle place "$second_pid" 440 100 400 400
settle place "$resolve_pid" 860 100 400 400
activate_class org.brisko.TestWindow
settle focus_is "$native_window"
pointer_moves_to 220 300 "$native_pid"
pointer_moves_to 640 300 "$second_pid"
pointer_moves_to 1060 300 "$resolve_pid"
pointer_moves_to 640 650 0
pointer_moves_to 220 300 "$native_pid"
# Within the same window: nothing new to say.
before=$(pointer_lines)
move_pointer 230 310
move_pointer 240 320
pointer_moves_to 640 300 "$second_pid"
[ "$(pointer_lines)" -eq "$((before + 1))" ] || fail "the pointer's window was told again while it stayed the same"
# The top bar is the shell's own.
pointer_moves_to 640 5 0
# A window that comes under a pointer that stays: raised first where the
# pointer is not, then moved there.
pointer_moves_to 220 300 "$native_pid"
activate_class org.brisko.TestWindow.Second
settle focus_is "org.brisko.TestWindow.Second|${native_instance:+org.brisko.TestWindow.Second}||$second_pid"
pointer_is "$native_pid" || fail "the pointer's window changed with a window raised elsewhere"
place "$second_pid" 20 100 400 400
settle pointer_is "$second_pid"
step "the window under the pointer: each process told once, as it changes"
close_standins second
activate_class org.brisko.TestWindow
settle focus_is "$native_window"

# A Brisko started while the shell runs asks, and hears the focus at once.
kill "$probe_pid"
log="$work/probe-again.log"
"$probe" gnome-shell > "$log" 2>&1 &
probe_pid=$!
pids+=("$probe_pid")
settle live_is yes
settle focus_is "$native_window"
step "Brisko started again: hears the current focus"

close_standin native
close_standin resolve
settle focus_is none
step "all windows closed: nothing reported"
grep -q intruder "$work"/probe*.log && fail "a stranger's report reached the source"

# The shell ends and comes back with the extension on: the source stops, then asks again.
stop_shell
settle live_is no
step "the shell ended: the source is not live"
start_shell
settle went_live_times 2
settle focus_is none
start_standin resolve-again "$standin"
settle focus_after_activating Resolve "Resolve|$x11_instance||$(standin_pid resolve-again)"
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

live_lines() { grep -c "the compositor's focus reports are live" "$brisko_log" || true; }
# XWayland alone: Resolve is Resolve, a native Wayland window nothing.
follows_xwayland_alone() {
  nudge="activate_class Resolve" expect_front "$1: Resolve opens" resolve \
    start_standin "$2-resolve" "$standin" --managed
  nudge="activate_class org.brisko.TestWindow" expect_front "$1: a Wayland window opens" none \
    start_standin "$2-native" env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow
  nudge="activate_class Resolve" expect_front "$1: Resolve is activated" resolve activate_class Resolve
  nudge="activate_class org.brisko.TestWindow" expect_front "$1: the Wayland window is activated" none \
    activate_class org.brisko.TestWindow
  close_standins "$2-native" "$2-resolve"
}

# A click on Brisko's tray icon: opens the panel, or puts it away.
click_icon() {
  local item
  item=$(gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -oE "'[^']+'" | tail -n 1 | tr -d "'")
  [ -n "$item" ] || fail "Brisko's icon is not in the tray"
  gdbus call --session -d "$item" -o /StatusNotifierItem -m org.kde.StatusNotifierItem.Activate 600 10 >/dev/null
}
notice_lines() { grep -c "panel notice:" "$brisko_log" || true; }
panel_visible() { [ -n "$(xdotool search --onlyvisible --class '^Brisko$' 2>/dev/null)" ]; }
# Opens the panel, reads what it says, and puts it away again.
panel_says() {
  local before
  before=$(notice_lines)
  click_icon
  settle eval '[ "$(notice_lines)" -gt '"$before"' ]'
  grep "panel notice:" "$brisko_log" | tail -n 1 | grep -qF "$1" ||
    fail "the panel says: $(grep "panel notice:" "$brisko_log" | tail -n 1)"
  settle panel_visible
  click_icon
  settle eval '! panel_visible'
}
# From here a failure shows Brisko's log rather than the probe's.
log=$brisko_log
# Brisko hears the pointer's process: the time from the motion, as the shell
# made it, to Brisko's log line goes to the summary.
brisko_pointer_lines() { grep "the pointer is over a window of pid" "$brisko_log" || true; }
brisko_pointer_moves_to() {
  local before started line
  before=$(brisko_pointer_lines | wc -l)
  started=$(gdbus call --session -d org.gnome.Shell -o /org/brisko/test/Activator \
    -m org.brisko.test.Activator.MovePointer "$1" "$2" | grep -oE '[0-9]{10,}')
  started=$((started / 1000))
  settle eval "brisko_pointer_lines | tail -n +$((before + 1)) | grep -q \" pid $3\$\""
  line=$(brisko_pointer_lines | tail -n +"$((before + 1))" | grep " pid $3\$" | head -n 1)
  printf 'pointer to %4s %4s: Brisko has pid %-7s %4d ms after the motion\n' "$1" "$2" "$3" \
    $(( $(line_ms "$line") - started )) | tee -a "$work/pointer-latency.txt"
}
start_standin pointer-left env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow
start_standin pointer-right env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow.Second
settle place "$(standin_pid pointer-left)" 20 100 600 500
settle place "$(standin_pid pointer-right)" 660 100 600 500
activate_class org.brisko.TestWindow
for round in 1 2 3 4 5; do
  brisko_pointer_moves_to 320 350 "$(standin_pid pointer-left)"
  brisko_pointer_moves_to 960 350 "$(standin_pid pointer-right)"
done
brisko_pointer_moves_to 640 650 0
step "Brisko: the pointer's process follows it over two windows side by side"

# Alt, then Shift, held through a virtual keyboard of the shell's own seat
# with a native window in front: from GNOME 49 on the shell's keyboard state
# tells Brisko, and its panel no longer says it cannot see them; an older
# shell does not signal them, and the panel says Brisko cannot.
shown_lines() { grep -c "panel shown at" "$brisko_log" || true; }
# Opens the panel and puts it away again; prints what it said, if anything.
panel_notice_now() {
  local notices shown
  notices=$(notice_lines)
  shown=$(shown_lines)
  click_icon
  settle eval '[ "$(shown_lines)" -gt '"$shown"' ]'
  settle panel_visible
  click_icon
  settle eval '! panel_visible'
  grep "panel notice:" "$brisko_log" | tail -n +"$((notices + 1))" || true
}
brisko_modifier_lines() { grep "the compositor says modifiers held:" "$brisko_log" || true; }
press_key() {
  gdbus call --session -d org.gnome.Shell -o /org/brisko/test/Activator -m org.brisko.test.Activator.PressKey \
    "$1" "$2" | grep -oE '[0-9]{10,}'
}
# Presses or releases the key of evdev code CODE and waits for Brisko to log HELD.
brisko_modifiers_after() {
  local before started line
  before=$(brisko_modifier_lines | wc -l)
  started=$(press_key "$1" "$2")
  started=$((started / 1000))
  settle eval "brisko_modifier_lines | tail -n +$((before + 1)) | grep -q 'modifiers held: $3\$'"
  line=$(brisko_modifier_lines | tail -n +"$((before + 1))" | grep "modifiers held: $3\$" | head -n 1)
  printf 'key %-9s %-5s: Brisko has modifiers held %-5s %4d ms after the key\n' "$4" "$2" "$3" \
    $(( $(line_ms "$line") - started )) | tee -a "$work/modifier-latency.txt"
}
unseen="Brisko cannot see Shift, Control, Alt or Super held over native Wayland windows"
left_alt=56 left_shift=42
: > "$work/modifier-latency.txt"
if [ "$release" -ge 49 ]; then
  settle eval "brisko_modifier_lines | grep -q 'modifiers held: false\$'"
  for round in 1 2 3; do
    brisko_modifiers_after "$left_alt" true true Alt
    brisko_modifiers_after "$left_alt" false false Alt
    brisko_modifiers_after "$left_shift" true true Shift
    brisko_modifiers_after "$left_shift" false false Shift
  done
  notice=$(panel_notice_now)
  grep -qF "$unseen" <<<"$notice" && fail "the panel says Brisko cannot see the modifiers: $notice"
  step "Brisko: Alt and Shift held through the shell's virtual keyboard: the shell tells them"
else
  press_key "$left_alt" true >/dev/null
  # The pointer's report comes after any word the shell had on the key.
  brisko_pointer_moves_to 320 350 "$(standin_pid pointer-left)"
  press_key "$left_alt" false >/dev/null
  brisko_pointer_moves_to 640 650 0
  [ -z "$(brisko_modifier_lines)" ] || fail "GNOME Shell $release told the modifiers: $(brisko_modifier_lines)"
  notice=$(panel_notice_now)
  grep -qF "$unseen" <<<"$notice" || fail "the panel does not say Brisko cannot see the modifiers: $notice"
  step "Brisko: GNOME Shell $release does not tell the modifiers, and the panel says so"
fi

# The shell stopped for 5 s while Brisko's panel opens and closes: Brisko
# answers on its own, and afterwards its source is live and right.
stopped_lines() { grep -c "stopped: XWayland alone tells" "$brisko_log" || true; }
# A call to Brisko that must be answered while the shell is stopped, timed.
answered() {
  local started
  started=$(date +%s%3N)
  "$@" >/dev/null || fail "Brisko did not answer $* while the shell was stopped"
  printf 'the shell stopped: %-12s answered in %4d ms\n' "$1" $(( $(date +%s%3N) - started )) |
    tee -a "$work/stopped-shell.txt"
}
show_panel() {
  gdbus call --session --timeout 5 -d org.brisko.Brisko -o /org/brisko/Brisko -m org.brisko.Brisko.ShowPanel
}
brisko_pointer_moves_to 320 350 "$(standin_pid pointer-left)"
shown_before=$(shown_lines)
stopped_before=$(stopped_lines)
kill -STOP "$shell_pid"
# The shell goes on after 5 s whatever happens here.
(sleep 5; kill -CONT "$shell_pid") &
resume=$!
answered show_panel
answered click_icon
answered show_panel
answered click_icon
[ "$(shown_lines)" -eq "$((shown_before + 2))" ] || fail "Brisko's panel did not open twice while the shell was stopped"
wait "$resume"
settle eval '! panel_visible'
[ "$(stopped_lines)" -eq "$stopped_before" ] || fail "Brisko's source stopped with the shell"
nudge="activate_class org.brisko.TestWindow.Second" expect_front "after the stop: a Wayland window is activated" other \
  activate_class org.brisko.TestWindow.Second
brisko_pointer_moves_to 960 350 "$(standin_pid pointer-right)"
close_standins pointer-left pointer-right
step "Brisko: the shell stopped for 5 s: Brisko answers, then its source is live and right"

off="Brisko's GNOME Shell extension is off, so Brisko sees only X11 windows (Resolve is one): turn it on in the \
Extensions app, or with gnome-extensions enable $uuid."
gnome-extensions disable "$uuid"
settle grep -qF "the compositor's source says: $off" "$brisko_log"
panel_says "$off"
follows_xwayland_alone "turned off" off
step "Brisko: the extension turned off: XWayland alone, and the panel says why"

live_before=$(live_lines)
gnome-extensions enable "$uuid"
settle eval '[ "$(live_lines)" -gt '"$live_before"' ]'
nudge="activate_class org.brisko.TestWindow" expect_front "on again: a Wayland window opens" other \
  start_standin on-native env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow
close_standins on-native
step "Brisko: the extension turned on again: the shell's word decides"

# A shell of another release than the extension's (as after an upgrade, at the
# next login) refuses it; Brisko, started at that login, says so.
kill "$brisko_pid"
wait "$brisko_pid" 2>/dev/null || true
stop_shell
other=$((release - 1))
sed -i -E "s/\"shell-version\": *\[[^]]*\]/\"shell-version\": [\"$other\"]/" "$installed/$uuid/metadata.json"
start_shell
echo "$(extension_state)"
start_brisko
settle grep -q "tray icon shown" "$brisko_log"
# GNOME Shell 43 and 44 do not tell which release an extension is made for.
made_for="GNOME $other"
[ "$release" -ge 45 ] || made_for="another release"
refused="GNOME Shell $release turned Brisko's extension away as made for $made_for, so Brisko sees only X11 \
windows (Resolve is one): a newer Brisko brings one for it."
settle grep -qF "does not run Brisko's extension: $refused" "$brisko_log"
panel_says "$refused"
follows_xwayland_alone "refused" refused
step "Brisko: the shell refused the extension: XWayland alone, and the panel says why"

# An extension that fails as it starts (here: one that throws in enable()).
kill "$brisko_pid"
wait "$brisko_pid" 2>/dev/null || true
stop_shell
cp "$extensions/$uuid/metadata.json" "$installed/$uuid/metadata.json"
sed -i 's/^\( *\)this._reporter = new FocusReporter(.*);$/&\n\1throw new Error("a test breaks it");/' "$installed/$uuid/extension.js"
grep -q "a test breaks it" "$installed/$uuid/extension.js" || fail "the test could not break the extension"
start_shell
echo "$(extension_state)"
start_brisko
settle grep -q "tray icon shown" "$brisko_log"
settle grep -qF "does not run Brisko's extension: Brisko's GNOME Shell extension failed (" "$brisko_log"
panel_says "a test breaks it), so Brisko sees only X11 windows (Resolve is one): logging out and in again starts it anew."
step "Brisko: the extension failed as it started: the panel says why"

removed="Brisko's GNOME Shell extension was removed, so Brisko sees only X11 windows (Resolve is one): the \
manual says where it goes."
# As the Extensions app asks the shell (gnome-extensions uninstall goes
# through that app's service, which Debian 12 ships in another package).
gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell -m org.gnome.Shell.Extensions.UninstallExtension \
  "$uuid" | grep -q true || fail "the shell did not remove the extension"
settle grep -qF "does not run Brisko's extension: $removed" "$brisko_log"
panel_says "$removed"
step "Brisko: the extension removed: the panel says so"
cp "$brisko_log" "$artifacts/brisko-after-restart.log"
echo "--- the pointer's process, from the motion to Brisko"
cat "$work/pointer-latency.txt"
echo "--- Brisko with the shell stopped"
cat "$work/stopped-shell.txt"
echo "--- the modifiers, from the key to Brisko"
cat "$work/modifier-latency.txt"
cp "$work/pointer-latency.txt" "$work/stopped-shell.txt" "$work/modifier-latency.txt" "$artifacts/"
echo "GNOME Shell focus on $BRISKO_PLATFORM: PASS"
