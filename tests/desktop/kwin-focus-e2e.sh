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

kwin=$(command -v kwin_wayland) || { echo "SKIP: kwin_wayland is not installed"; exit 77; }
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

# Activates the window of this class the way a user's click would, through a
# script of the test's own, loaded with the same scripting interface. A new
# window takes the focus only as KWin's focus-stealing prevention allows; the
# test does not depend on that.
activate_class() {
  cat > "$work/activate.js" <<SCRIPT
var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < windows.length; ++i) {
    if (windows[i].resourceClass == "$1") {
        if (workspace.windowList)
            workspace.activeWindow = windows[i];
        else
            workspace.activeClient = windows[i];
    }
}
SCRIPT
  # A name of its own each time: KWin unloads a script later than it answers,
  # and refuses to load one whose name is still taken.
  activations=$(( ${activations:-0} + 1 ))
  local id
  id=$(gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.loadScript \
    "$work/activate.js" "brisko-test-activate-$activations" | grep -oE -- '-?[0-9]+' | head -n 1)
  [ "${id:--1}" -ge 0 ] || { echo "KWin did not load the activating script"; return 1; }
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
# KWin lowers WM_CLASS ("resolve", "Resolve").
x11_window="resolve|resolve||$(standin_pid resolve)"
settle focus_after_activating resolve "$x11_window"
step "X11 stand-in for Resolve mapped and reported"

start_standin native env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow
native_window="org.brisko.TestWindow|wayland_standin_window||$(standin_pid native)"
settle focus_after_activating org.brisko.TestWindow "$native_window"
step "native Wayland window mapped and reported"

settle focus_after_activating resolve "$x11_window"
step "X11 window activated again and reported"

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
settle focus_after_activating resolve "resolve|resolve||$(standin_pid resolve-again)"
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
settle focus_is "resolve|resolve||$(standin_pid resolve-again)"
step "started after another's script loaded: runs its own"
echo "--- what the source reported, started again"
cat "$log"

# Brisko's turn: the probe gives up the name the script calls.
kill "$probe_pid"
settle eval '! name_owned org.brisko.Brisko'
close_standin resolve-again
# KWin lowers WM_CLASS.
brisko_follows_the_compositor resolve
echo "KWin focus on $BRISKO_PLATFORM: PASS"
