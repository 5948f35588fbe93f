#!/usr/bin/env bash
# KWinScriptFocusSource against a real headless kwin_wayland with XWayland:
# the focus moves from an X11 stand-in for Resolve to a native Wayland window,
# back, and to nothing, and the source reports each; the pointer, moved by
# KWin's fake input over windows side by side, and the source tells each
# window's process; the script unloaded behind Brisko's back, and the source
# goes down and loads it again; a stranger's report is refused; KWin
# restarted gets the script again. Then Brisko itself in the same session:
# its front application follows the same moves, and it keeps answering while
# KWin is stopped. Runs under its own session bus:
#   dbus-run-session -- kwin-focus-e2e.sh FOCUS_PROBE STANDIN_WINDOW WAYLAND_STANDIN BRISKO ARTIFACTS WATCHER \
#     FAKE_POINTER
set -euo pipefail
probe=$1
standin=$2
wayland_standin=$3
brisko=$4
artifacts=$5
watcher=$6
fake_pointer=$7

source "$(dirname "$0")/../support/platform-name.sh"
kwin=$(command -v kwin_wayland) || { echo "SKIP on $BRISKO_PLATFORM: kwin_wayland is not installed"; exit 77; }
source "$(dirname "$0")/../support/test-user.sh"
ensure_x11_socket_folder

source "$(dirname "$0")/../support/e2e-common.sh"
source "$(dirname "$0")/../support/focus-e2e-common.sh"
# Brisko's log tells the held modifiers too.
brisko_log_rules="brisko.focus=true;brisko.keyboard.info=true"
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
  # The test's own fake pointer is granted KWin's fake input by no desktop
  # file: the checks are off for this KWin alone.
  KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$work/bin/kwin_wayland" --virtual --xwayland --no-lockscreen --socket wayland-brisko --width 1280 --height 720 \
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
# Moves the windows of a class to X, Y, keeping their size.
place_class() {
  run_kwin_script "
var windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < windows.length; ++i) {
    var frame = windows[i].frameGeometry;
    if (windows[i].resourceClass == '$1')
        windows[i].frameGeometry = {x: $2, y: $3, width: frame.width, height: frame.height};
}"
}
# The pointer, moved through KWin's fake input: a line X Y to fake_pointer,
# which says when it sent it.
# Started again once KWin is: the old one's input closes, and it ends.
start_fake_pointer() {
  rm -f "$work/pointer.in" "$work/pointer.out"
  moves=0
  keys=0
  mkfifo "$work/pointer.in"
  "$fake_pointer" < "$work/pointer.in" > "$work/pointer.out" 2>&1 &
  pids+=($!)
  exec 7<>"$work/pointer.in"
  settle grep -q '^ready' "$work/pointer.out"
}
move_pointer() {
  moves=$((moves + 1))
  echo "$1 $2" >&7
  settle eval '[ "$(grep -c "^moved" "$work/pointer.out")" -ge '"$moves"' ]'
}
# hold_key NAME CODE STATE HELD: the key pressed (1) or released (0) through
# KWin's fake input, and Brisko's witness of KWin's keyboard state tells HELD
# (true, false); the time from the key to Brisko's line goes to latency.txt.
held_lines() { grep -c "modifiers held: .* (KWin's keyboard state)" "$brisko_log" || true; }
hold_key() {
  local before sent line
  before=$(held_lines)
  keys=$((keys + 1))
  echo "key $2 $3" >&7
  settle eval '[ "$(grep -c "^keyed" "$work/pointer.out")" -ge '"$keys"' ]'
  sent=$(grep '^keyed' "$work/pointer.out" | tail -n 1 | cut -d' ' -f4)
  settle eval '[ "$(held_lines)" -gt '"$before"' ]'
  line=$(grep "modifiers held: .* (KWin's keyboard state)" "$brisko_log" | tail -n +"$((before + 1))" | head -n 1)
  grep -q "modifiers held: $4 " <<<"$line" || fail "$1 key $3: Brisko's witness said: $line"
  printf '%-40s %4d ms after the key\n' "$1 $( [ "$3" = 1 ] && echo pressed || echo released):" \
    $(( $(line_ms "$line") - sent )) | tee -a "$work/latency.txt"
}
pointer_lines() { grep -c ' pointer ' "$log" || true; }
pointer_is() { [ "$(grep ' pointer ' "$log" | tail -n 1 | cut -d' ' -f3)" = "$1" ]; }
# move_pointer_over NAME X Y PID: the pointer to X, Y, and the source tells
# PID; the time from the motion to the source's line goes to latency.txt.
move_pointer_over() {
  local before sent line
  before=$(pointer_lines)
  move_pointer "$2" "$3"
  sent=$(grep '^moved' "$work/pointer.out" | tail -n 1 | cut -d' ' -f4)
  settle eval 'grep " pointer " "$log" | tail -n +'"$((before + 1))"' | grep -q " pointer '"$4"'$"'
  line=$(grep ' pointer ' "$log" | tail -n +"$((before + 1))" | grep " pointer $4\$" | head -n 1)
  printf '%-40s %4d ms after the motion\n' "pointer over $1:" $(( ${line%% *} - sent )) | tee -a "$work/latency.txt"
}
# Whether the probe printed WHAT since the source last went live.
told_since_live() {
  awk '/ live yes$/ { n = NR } { line[NR] = $0 } END { for (i = n + 1; i <= NR; ++i) print line[i] }' "$log" |
    cut -d' ' -f2- | grep -qxF "$1"
}
live_no_times() { grep -c ' live no$' "$log" || true; }
# Unloads Brisko's script through KWin's own interface, under whichever of
# its names it runs, as a user or another program could.
unload_brisko_script() {
  local name
  for name in brisko-focus brisko-focus-{2..8}; do
    gdbus call --session -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.unloadScript "$name" >/dev/null
  done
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

# Two native windows side by side, the X11 one below them and a panel of
# the desktop's own beside it; the pointer over each, and over the bare
# desktop (KWin's --virtual has no desktop window: no window at all). Moves
# within one window say nothing new.
start_standin other env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.OtherWindow
start_standin panel "$standin" --dock
place_class org.brisko.TestWindow 40 60
place_class org.brisko.OtherWindow 640 60
place_class "$resolve_class" 40 400
start_fake_pointer
# The panel stays where it asked to be (400, 300: 300 by 200), as a desktop's
# panels do. Each place's process differs from the one before.
pointer_places=(
  "native 140 160 $(standin_pid native)"
  "panel 550 400 0"
  "other 740 160 $(standin_pid other)"
  "resolve 140 480 $(standin_pid resolve)"
  "bare 1100 650 0"
)
for place in "${pointer_places[@]}"; do
  read -r name x y pid <<<"$place"
  move_pointer "$x" "$y"
  settle pointer_is "$pid"
done
step "the pointer over each window: its process told"
rm -f "$work/latency.txt"
for place in "${pointer_places[@]}"; do
  read -r name x y pid <<<"$place"
  move_pointer_over "$name" "$x" "$y" "$pid"
done
before=$(pointer_lines)
move_pointer_over "native, from the bare desktop" 140 160 "$(standin_pid native)"
move_pointer 150 170
move_pointer 160 180
move_pointer_over "other, after moves within native" 740 160 "$(standin_pid other)"
[ "$(pointer_lines)" -eq $((before + 2)) ] || fail "moves within one window were told: $(tail -n 4 "$log")"
step "each move to another process told once"

# KWin drops the script (a user, another program): the source goes down,
# says so, loads the script again and is right again.
lives=$(grep -c ' live yes$' "$log")
downs=$(live_no_times)
focus_before=$(last_focus)
unload_brisko_script
settle eval '[ "$(live_no_times)" -gt '"$downs"' ]'
step "the script unloaded: the source not live"
settle went_live_times $((lives + 1))
settle told_since_live "$focus_before"
settle told_since_live "pointer $(standin_pid other)"
move_pointer_over "native, script loaded again" 140 160 "$(standin_pid native)"
step "loaded again: live, focus and pointer told"

close_standin other
close_standin panel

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

# KWin ends and comes back: the source, stopped, loads its script again.
kill "$kwin_pid"
wait "$kwin_pid" 2>/dev/null || true
settle live_is no
step "KWin ended: the source is not live"
lives=$(grep -c ' live yes$' "$log")
start_kwin
settle went_live_times $((lives + 1))
settle focus_is none
start_standin resolve-again "$standin"
settle focus_after_activating "$resolve_class" "$resolve_class|resolve||$(standin_pid resolve-again)"
step "KWin restarted: script loaded again, focus reported"

# Dropped again and again: somebody means it. The source loads it twice
# more, then stays down until KWin starts again.
for drop in 1 2; do
  lives=$(grep -c ' live yes$' "$log")
  unload_brisko_script
  settle went_live_times $((lives + 1))
done
unload_brisko_script
settle grep -q "KWin no longer runs Brisko's focus script: it stays stopped" "$log"
settle live_is no
step "dropped three times: the source stays down"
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

# KWin drops the script under Brisko: Brisko says why, loads it again, and
# follows the focus again.
brisko_lives() { grep -c "the compositor's focus reports are live" "$brisko_log" || true; }
lives=$(brisko_lives)
unload_brisko_script
settle grep -q "the compositor's source says: KWin stopped Brisko's focus script" "$brisko_log"
settle eval '[ "$(brisko_lives)" -gt '"$lives"' ]'
nudge="activate_class $resolve_class" expect_front "Resolve, the script loaded again" resolve \
  start_standin after-unload "$standin" --managed
step "Brisko: the script unloaded, said why, loaded again"

# KWin stopped for 5 s: Brisko's own name answers at once, and the panel
# opens (Brisko's second launch asks through it) and closes (a click on the
# tray icon) meanwhile; once KWin goes on, the source is still live and right.
click_icon() {
  local item
  item=$(gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
    grep -oE "'[^']+'" | tail -n 1 | tr -d "'")
  [ -n "$item" ] || fail "Brisko's icon is not in the tray"
  gdbus call --session --timeout 2 -d "$item" -o /StatusNotifierItem -m org.kde.StatusNotifierItem.Activate 600 10 \
    >/dev/null
}
# Runs a call to Brisko and tells how long it took; a call it leaves
# unanswered for 2 s fails.
answered() {
  local what=$1 started
  shift
  started=$(date +%s%N)
  "$@" >/dev/null || fail "Brisko did not answer while KWin was stopped: $what"
  printf '%-40s %4d ms\n' "KWin stopped, $what:" $(( ($(date +%s%N) - started) / 1000000 )) |
    tee -a "$work/latency.txt"
}
shown=$(grep -c "panel shown" "$brisko_log" || true)
stops=$(grep -c "the compositor's focus reports stopped" "$brisko_log" || true)
stopped_at=$(date +%s%N)
kill -STOP "$kwin_pid"
answered "the panel opens" gdbus call --session --timeout 2 -d org.brisko.Brisko -o /org/brisko/Brisko \
  -m org.brisko.Brisko.ShowPanel
settle eval '[ "$(grep -c "panel shown" "$brisko_log")" -gt '"$shown"' ]'
answered "the panel closes" click_icon
answered "Brisko's name is asked" gdbus call --session --timeout 2 -d org.brisko.Brisko -o /org/brisko/Brisko \
  -m org.freedesktop.DBus.Peer.Ping
answered "the panel opens again" gdbus call --session --timeout 2 -d org.brisko.Brisko -o /org/brisko/Brisko \
  -m org.brisko.Brisko.ShowPanel
answered "the panel closes again" click_icon
sleep "$(awk -v ns=$(( $(date +%s%N) - stopped_at )) 'BEGIN { left = 5 - ns / 1e9; print (left > 0 ? left : 0) }')"
kill -CONT "$kwin_pid"
step "KWin stopped 5 s: Brisko answered throughout"
nudge="activate_class org.brisko.TestWindow" expect_front "a Wayland window, KWin going on" other \
  start_standin after-stop env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow
nudge="activate_class $resolve_class" expect_front "Resolve, KWin going on" resolve activate_class "$resolve_class"
[ "$(grep -c "the compositor's focus reports stopped" "$brisko_log")" -eq "$stops" ] ||
  fail "the source went down while KWin was stopped"
step "KWin going on: still live, the focus followed"

# KWin's own keyboard state: Alt, then Shift, held through KWin's fake input
# with a native window in front, where XWayland sees no key; Brisko's witness
# of every window tells each held and released, and the panel does not call
# them unseen. KWin 5 names only the locks: the witness says it cannot tell,
# and so does the panel.
unseen="Brisko cannot see Shift, Control, Alt or Super held over native Wayland windows"
notices=$(grep -c "panel notice:" "$brisko_log" || true)
shown=$(grep -c "panel shown" "$brisko_log" || true)
gdbus call --session --timeout 2 -d org.brisko.Brisko -o /org/brisko/Brisko -m org.brisko.Brisko.ShowPanel >/dev/null
settle eval '[ "$(grep -c "panel shown" "$brisko_log")" -gt '"$shown"' ]'
case $kwin_version in
  "KWin version: 5."*)
    grep -q "KWin's keyboard state (version [0-4]) names no held modifiers" "$brisko_log" ||
      fail "Brisko's witness of KWin's keyboard state did not say it cannot tell"
    settle eval '[ "$(grep -c "panel notice:" "$brisko_log")" -gt '"$notices"' ]'
    grep "panel notice:" "$brisko_log" | tail -n 1 | grep -qF "$unseen" ||
      fail "the panel says: $(grep "panel notice:" "$brisko_log" | tail -n 1)"
    click_icon
    step "Brisko: KWin 5's keyboard state names no held modifiers, the panel says so"
    ;;
  *)
    grep -q "following the held modifiers through KWin's keyboard state" "$brisko_log" ||
      fail "Brisko does not follow KWin's keyboard state"
    ! grep "panel notice:" "$brisko_log" | tail -n +"$((notices + 1))" | grep -qF "$unseen" ||
      fail "the panel calls the held modifiers unseen"
    click_icon
    nudge="activate_class org.brisko.TestWindow" expect_front "a Wayland window for the keys" other \
      activate_class org.brisko.TestWindow
    start_fake_pointer
    for key in "Alt 56" "Shift 42"; do
      read -r name code <<<"$key"
      hold_key "$name" "$code" 1 true
      hold_key "$name" "$code" 0 false
    done
    nudge="activate_class $resolve_class" expect_front "Resolve, after the keys" resolve activate_class "$resolve_class"
    step "Brisko: Alt, then Shift, held and released in KWin's keyboard state"
    ;;
esac

# Dropped twice more: Brisko stays with XWayland's word, and its panel says
# why. XWayland knows Resolve, and no native Wayland window.
lives=$(brisko_lives)
unload_brisko_script
settle eval '[ "$(brisko_lives)" -gt '"$lives"' ]'
unload_brisko_script
settle grep -q "KWin no longer runs Brisko's focus script: it stays stopped" "$brisko_log"
settle grep -q "the compositor's focus reports stopped" "$brisko_log"
notices=$(grep -c "panel notice:" "$brisko_log" || true)
gdbus call --session --timeout 2 -d org.brisko.Brisko -o /org/brisko/Brisko -m org.brisko.Brisko.ShowPanel >/dev/null
settle eval '[ "$(grep -c "panel notice:" "$brisko_log")" -gt '"$notices"' ]'
grep "panel notice:" "$brisko_log" | tail -n 1 | grep -qF "KWin stopped Brisko's focus script again" ||
  fail "the panel says: $(grep "panel notice:" "$brisko_log" | tail -n 1)"
click_icon
nudge="activate_class org.brisko.TestWindow" expect_front "XWayland alone: the Wayland window is activated" none \
  activate_class org.brisko.TestWindow
nudge="activate_class $resolve_class" expect_front "XWayland alone: Resolve is activated" resolve \
  activate_class "$resolve_class"
step "dropped three times: the panel says why, XWayland alone tells"
cp "$brisko_log" "$work/latency.txt" "$artifacts/"
echo "--- times"
cat "$work/latency.txt"
echo "KWin focus on $BRISKO_PLATFORM: PASS"
