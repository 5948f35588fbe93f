#!/usr/bin/env bash
# KWinScriptFocusSource against a real headless kwin_wayland with XWayland:
# the focus moves from an X11 stand-in for Resolve to a native Wayland window,
# back, and to nothing, and the source reports each; a stranger's report is
# refused; KWin restarted gets the script again. Then Brisko itself in the
# same session: its front application follows the same moves. Runs under its
# own session bus:
#   dbus-run-session -- kwin-focus-e2e.sh FOCUS_PROBE STANDIN_WINDOW WAYLAND_STANDIN BRISKO ARTIFACTS WATCHER
set -euo pipefail
probe=$1
standin=$2
wayland_standin=$3
brisko=$4
artifacts=$5
watcher=$6

source "$(dirname "$0")/../support/platform-name.sh"
kwin=$(command -v kwin_wayland) || { echo "SKIP on $BRISKO_PLATFORM: kwin_wayland is not installed"; exit 77; }
source "$(dirname "$0")/../support/test-user.sh"
ensure_x11_socket_folder

source "$(dirname "$0")/../support/e2e-common.sh"
source "$(dirname "$0")/../support/focus-e2e-common.sh"
source "$(dirname "$0")/../support/front-follows.sh"
log="$work/probe.log"

# Debian gives kwin_wayland a file capability (cap_sys_resource) that an
# unprivileged container refuses to execute; a plain copy runs the same.
mkdir "$work/bin"
cp "$kwin" "$work/bin/kwin_wayland"
# KWin starts this with its XWayland's DISPLAY; the test needs that too.
cat > "$work/session.sh" <<SESSION
#!/bin/sh
echo "\$DISPLAY" > "$work/display"
exec sleep infinity
SESSION
chmod +x "$work/session.sh"
kwin_pid=
start_kwin() {
  rm -f "$work/display"
  "$work/bin/kwin_wayland" --virtual --xwayland --no-lockscreen --socket wayland-brisko --width 1280 --height 720 \
    --exit-with-session "$work/session.sh" >> "$compositor_log" 2>&1 &
  kwin_pid=$!
  pids+=("$kwin_pid")
  settle test -s "$work/display"
  DISPLAY=$(cat "$work/display")
  export DISPLAY WAYLAND_DISPLAY=wayland-brisko
}

# Activates the window of this class the way a user's click would. A new
# window takes the focus only as KWin's focus-stealing prevention allows; the
# test does not depend on that.
activate_class() {
  run_kwin_script "
var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < windows.length; ++i) {
    if (windows[i].resourceClass == '$1') {
        if (workspace.windowList)
            workspace.activeWindow = windows[i];
        else
            workspace.activeClient = windows[i];
    }
}"
}
# Shows virtual desktop 1 or 2, making the second if it is missing. KWin 6
# holds the desktops as a list of objects (no JavaScript Array), KWin 5 as a
# count and a number.
show_desktop() {
  run_kwin_script "
if (typeof workspace.desktops == 'number') {
    if (workspace.desktops < 2)
        workspace.desktops = 2;
    workspace.currentDesktop = $1;
} else {
    if (workspace.desktops.length < 2)
        workspace.createDesktop(1, 'empty');
    workspace.currentDesktop = workspace.desktops[$1 - 1];
}"
}
# Runs a script of the test's own, loaded with the same scripting interface.
run_kwin_script() {
  # A file and a name of its own each time: KWin unloads a script later than
  # it answers, and refuses to load one whose name is still taken.
  scripts=$(( ${scripts:-0} + 1 ))
  printf '%s\n' "$1" > "$work/test-script-$scripts.js"
  local id
  id=$(gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript \
    "$work/test-script-$scripts.js" "brisko-test-$scripts" | grep -oE -- '-?[0-9]+' | head -n 1)
  [ "${id:--1}" -ge 0 ] || { echo "KWin did not load the test's script"; return 1; }
  gdbus call --session -d org.kde.KWin -o "/Scripting/Script$id" -m org.kde.kwin.Script.run >/dev/null 2>&1 ||
    gdbus call --session -d org.kde.KWin -o "/$id" -m org.kde.kwin.Script.run >/dev/null
}
# KWin may not manage a window yet when it is asked to activate it: asked
# again until the source reports the window.
focus_after_activating() {
  focus_is "$2" && return 0
  activate_class "$1"
  return 1
}

start_kwin
step "kwin_wayland and XWayland up"
# The class KWin gives the stand-in's WM_CLASS ("resolve", "Resolve"): KWin 5
# lowers it, KWin 6 keeps it.
kwin_version=$(gdbus call --session -d org.kde.KWin -o /KWin -m org.kde.KWin.supportInformation |
  grep -oE 'KWin version: [0-9.]+' | head -n 1)
case $kwin_version in
  "KWin version: 5."*) resolve_class=resolve ;;
  "KWin version: "*) resolve_class=Resolve ;;
  *) fail "KWin does not say its version" ;;
esac
echo "$kwin_version"
"$probe" kwin > "$log" 2>&1 &
probe_pid=$!
pids+=("$probe_pid")
settle live_is yes
settle focus_is none
step "the script runs; nothing has the focus"

# KWin reads the script from Brisko's private runtime folder.
[ "$(stat -c %a "$XDG_RUNTIME_DIR/brisko")" = 700 ] || fail "the script's folder is not 0700"
[ "$(stat -c %a "$XDG_RUNTIME_DIR/brisko/kwin-focus.js")" = 600 ] || fail "the script is not 0600"

start_standin resolve "$standin"
x11_window="$resolve_class|resolve||$(standin_pid resolve)"
settle focus_after_activating "$resolve_class" "$x11_window"
step "X11 stand-in for Resolve mapped and reported"

start_standin native env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow
native_window="org.brisko.TestWindow|wayland_standin_window||$(standin_pid native)"
settle focus_after_activating org.brisko.TestWindow "$native_window"
step "native Wayland window mapped and reported"

settle focus_after_activating "$resolve_class" "$x11_window"
step "X11 window activated again and reported"

show_desktop 2
settle focus_is none
step "an empty desktop: nothing reported"
show_desktop 1
settle focus_after_activating "$resolve_class" "$x11_window"
step "back on the first desktop: the X11 window reported"

# Any client of the bus may try to pass for KWin; the answer is AccessDenied.
if refusal=$(gdbus call --session -d org.brisko.Brisko -o /org/brisko/Brisko/Focus \
    -m org.brisko.Brisko.Focus.WindowActivated intruder intruder '' 1 2>&1); then
  fail "a stranger's focus report was accepted"
fi
grep -q AccessDenied <<<"$refusal" || fail "a stranger's report failed otherwise: $refusal"
if gdbus call --session -d org.brisko.Brisko -o /org/brisko/Brisko/Focus \
    -m org.brisko.Brisko.Focus.NothingActivated >/dev/null 2>&1; then
  fail "a stranger's report of no focus was accepted"
fi
step "a stranger's reports refused"

close_standin native
close_standin resolve
settle focus_is none
step "all windows closed: nothing reported"
grep -q intruder "$log" && fail "a stranger's report reached the source"

# KWin ends and comes back: the source stops, then loads its script again.
kill "$kwin_pid"
wait "$kwin_pid" 2>/dev/null || true
settle live_is no
step "KWin ended: the source is not live"
start_kwin
settle went_live_times 2
settle focus_is none
start_standin resolve-again "$standin"
settle focus_after_activating "$resolve_class" "$resolve_class|resolve||$(standin_pid resolve-again)"
step "KWin restarted: script loaded again, focus reported"
echo "--- what the source reported"
cat "$log"

# KWin numbers a script by how many it holds when it loads it, so once one is
# unloaded, a new script can get the number, and the D-Bus path, of one still
# loaded. Another program's script, loaded after the source's and not run,
# and the source started again: it must run its own script, not that one.
echo '// never run' > "$work/idle.js"
idle=$(gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript \
  "$work/idle.js" brisko-test-idle | grep -oE -- '-?[0-9]+' | head -n 1)
[ "${idle:--1}" -ge 0 ] || fail "KWin did not load the idle script"
kill "$probe_pid"
log="$work/probe-again.log"
"$probe" kwin > "$log" 2>&1 &
probe_pid=$!
pids+=("$probe_pid")
settle live_is yes
settle focus_is "$resolve_class|resolve||$(standin_pid resolve-again)"
step "started after another's script loaded: runs its own"
echo "--- what the source reported, started again"
cat "$log"

# Brisko's turn: the probe gives up the name the script calls.
kill "$probe_pid"
settle eval '! name_owned org.brisko.Brisko'
close_standin resolve-again
brisko_follows_the_compositor "$resolve_class"
echo "KWin focus on $BRISKO_PLATFORM: PASS"
