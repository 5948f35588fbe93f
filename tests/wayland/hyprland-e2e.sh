#!/usr/bin/env bash
# Brisko under a real Hyprland with XWayland, read from a Lua configuration:
# Brisko follows the focus through Hyprland's event and request sockets (not
# XWayland alone) from a stand-in Resolve (an X11 client) to a native Wayland
# window and back, each moved by Hyprland's own focus dispatcher, to nothing
# once both are closed, to a native editor known by its app id and its
# process, and to an empty workspace while an X11 window had the focus. With
# two native editors side by side, the cursor moved by Hyprland's own
# dispatcher onto each, and off both: Brisko tells the process under it. With
# Hyprland stopped for five seconds, Brisko answers the panel's calls, and
# follows the focus and the pointer once Hyprland goes on.
# Hyprland draws only through a DRM device; compositor-vm-e2e.sh gives it the
# test VM's.
#   hyprland-e2e.sh ARTIFACTS BRISKO STANDIN_WINDOW WAYLAND_STANDIN STATUS_NOTIFIER_WATCHER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session-user.sh"
rerun_as_session_user "$1" "$2" "$3" "$4" "$5"
artifacts=$1 brisko=$2 standin=$3 wayland_standin=$4 watcher=$5
command -v Hyprland >/dev/null || { echo "Hyprland is not installed"; exit 77; }
# Windows and Brisko take seconds to start in software emulation.
settle_seconds=60
brisko_log_rules="brisko.focus=true;brisko.compositor=true;brisko.app.info=true"
source "$here/../support/e2e-common.sh"
# Hyprland names its sockets' folder after a 60-character instance signature,
# and a socket's path must fit in 108 bytes: the runtime folder is as short as
# a login's /run/user/UID, or Hyprland opens no sockets at all.
XDG_RUNTIME_DIR=$(mktemp -d /tmp/hypr.XXXXXX)
trap 'cleanup; rm -rf "$XDG_RUNTIME_DIR"' EXIT
source "$here/compositor-common.sh"

cat >"$work/hyprland.lua" <<CONFIG
hl.config({
    -- Nothing that makes a software renderer labour, and no window of
    -- Hyprland's own to take the focus.
    animations = { enabled = false },
    decoration = { blur = { enabled = false }, shadow = { enabled = false } },
    misc = { disable_hyprland_logo = true, disable_splash_rendering = true, force_default_wallpaper = 0 },
    ecosystem = { no_update_news = true, no_donation_nag = true },
    debug = { disable_logs = false, enable_stdout_logs = true },
})
hl.on("hyprland.start", function()
    hl.exec_cmd("bash $session_script")
end)
CONFIG
# No seat manager runs here: Hyprland opens the GPU's nodes itself.
LIBSEAT_BACKEND=noop setsid dbus-run-session -- Hyprland --config "$work/hyprland.lua" >"$work/compositor.log" 2>&1 &
# Its own process group, all of it ended with the test.
pids+=("-$!")
enter_session
[ -n "${HYPRLAND_INSTANCE_SIGNATURE-}" ] || fail "Hyprland gave its session no instance signature"
version=$(Hyprland --version)
echo "${version%%$'\n'*}"

# Hyprland's events, stamped as they come, beside Brisko's log: which of the
# two took the time.
mkdir -p "$artifacts"
python3 -u - "$XDG_RUNTIME_DIR/hypr/$HYPRLAND_INSTANCE_SIGNATURE/.socket2.sock" >"$artifacts/hyprland-events.log" <<'LISTENER' &
import datetime, socket, sys
events = socket.socket(socket.AF_UNIX)
events.connect(sys.argv[1])
for line in events.makefile(encoding="utf-8", errors="replace"):
    print(datetime.datetime.now().isoformat(timespec="milliseconds"), line, end="")
LISTENER
pids+=($!)

# Hyprland's dispatcher, as a user's key binding calls it, in 0.57's Lua.
# hyprctl gives up on an answer after a few seconds, which a Hyprland drawing
# in software emulation may take: asked again then.
dispatch() {
  local answer try
  for try in 1 2 3; do
    answer=$(hyprctl dispatch "$1" 2>&1) && [ "$answer" = ok ] && return 0
    grep -q "didn't respond in time" <<<"$answer" || break
  done
  echo "hyprctl dispatch $1: $answer"
  return 1
}
activate_class() { dispatch "hl.dsp.focus({ window = \"class:^($1)\$\" })"; }
focus_workspace() { dispatch "hl.dsp.focus({ workspace = $1 })"; }

# The process a front application line names, as "PID".
front_pid() { grep "front application: ${1//./\\.} pid" "$brisko_log" | tail -n 1 | sed 's/.* pid //'; }

brisko_follows_the_compositor Resolve
grep -q "following the compositor's focus reports through the Hyprland event socket" "$brisko_log" ||
  fail "Brisko did not follow Hyprland's event socket"
[ "$(front_pid com.blackmagic-design.DaVinciResolve)" = "$(standin_pid brisko-resolve)" ] ||
  fail "Resolve's process is not the stand-in's"

# A native window's process is known from Hyprland's request socket alone.
expect_front "Kdenlive opens natively" org.kde.kdenlive \
  start_standin kdenlive env QT_QPA_PLATFORM=wayland "$wayland_standin" org.kde.kdenlive
[ "$(front_pid org.kde.kdenlive)" = "$(standin_pid kdenlive)" ] || fail "Kdenlive's process is not the stand-in's"
nudge="activate_class org.shotcut.Shotcut" expect_front "Shotcut opens beside it" org.shotcut.Shotcut \
  start_standin shotcut env QT_QPA_PLATFORM=wayland "$wayland_standin" org.shotcut.Shotcut

# The middle of the window of CLASS, as Hyprland lists it: "X Y".
window_middle() {
  local listing try
  for try in 1 2 3; do listing=$(hyprctl -j clients) && [ "${listing:0:1}" = "[" ] && break; done
  python3 -c '
import json, sys
window = next(c for c in json.load(sys.stdin) if c["class"] == sys.argv[1])
print(window["at"][0] + window["size"][0] // 2, window["at"][1] + window["size"][1] // 2)' "$1" <<<"$listing"
}
# What Hyprland's request socket answers Brisko's questions, for a look after
# a failure: in $artifacts/answer-*.json.
hyprland_answers() {
  mkdir -p "$artifacts"
  local request
  for request in j/cursorpos j/monitors j/layers j/clients j/activewindow; do
    python3 - "$XDG_RUNTIME_DIR/hypr/$HYPRLAND_INSTANCE_SIGNATURE/.socket.sock" "$request" \
      >"$artifacts/answer-${request#j/}.json" 2>&1 <<'ASK' || true
import socket, sys
asking = socket.socket(socket.AF_UNIX)
asking.connect(sys.argv[1])
asking.sendall(sys.argv[2].encode())
answer = b""
while chunk := asking.recv(65536):
    answer += chunk
sys.stdout.write(answer.decode(errors="replace"))
ASK
  done
}
pointer_lines() { grep -c "the compositor reports the pointer over pid" "$brisko_log" || true; }
# expect_pointer NAME PID X Y: moves Hyprland's cursor to X,Y and waits for
# Brisko to tell the window under it as PID's (0: none); the time from the
# dispatcher's return goes to latency.txt.
expect_pointer() {
  local name=$1 pid=$2 before returned line at
  before=$(pointer_lines)
  dispatch "hl.dsp.cursor.move({ x = $3, y = $4 })" || fail "$name: the cursor did not move"
  returned=$(date +%s%3N)
  local deadline=$(( $(date +%s) + settle_seconds ))
  until line=$(grep "the compositor reports the pointer over pid" "$brisko_log" | tail -n +"$((before + 1))" |
      grep -E "pid $pid\$" | head -n 1) && [ -n "$line" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { hyprland_answers; fail "$name: Brisko never told the pointer over process $pid"; }
    sleep 0.02
  done
  at=$(line_ms "$line")
  printf '%-40s %-8s %4d ms after the cursor moved\n' "$name:" "$pid" $(( at - returned )) | tee -a "$work/latency.txt"
}
# shellcheck disable=SC2046
expect_pointer "the pointer over Kdenlive" "$(standin_pid kdenlive)" $(window_middle org.kde.kdenlive)
# shellcheck disable=SC2046
expect_pointer "the pointer over Shotcut" "$(standin_pid shotcut)" $(window_middle org.shotcut.Shotcut)
# The monitor's corner is in the gap Hyprland leaves around its windows.
expect_pointer "the pointer off every window" 0 1 1
# shellcheck disable=SC2046
expect_pointer "the pointer over Kdenlive again" "$(standin_pid kdenlive)" $(window_middle org.kde.kdenlive)

hyprland_answers

# What asking for the cursor costs while nothing happens: Brisko's and
# Hyprland's processor time over ten idle seconds, and Hyprland's with Brisko
# stopped, for the record.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hyprland_pid=$(pidof Hyprland || true)
[ -n "$hyprland_pid" ] || fail "Hyprland's process is not to be found"
brisko_before=$(cpu_ticks "$brisko_pid") hyprland_before=$(cpu_ticks "$hyprland_pid")
sleep 10
printf 'idle 10 s, the cursor asked for every 100 ms: Brisko %d ticks, Hyprland %d ticks (%d a second)\n' \
  $(( $(cpu_ticks "$brisko_pid") - brisko_before )) $(( $(cpu_ticks "$hyprland_pid") - hyprland_before )) \
  "$(getconf CLK_TCK)" | tee "$work/poll-cost.txt"
kill -STOP "$brisko_pid"
hyprland_before=$(cpu_ticks "$hyprland_pid")
sleep 10
kill -CONT "$brisko_pid"
printf 'idle 10 s, Brisko stopped: Hyprland %d ticks\n' $(( $(cpu_ticks "$hyprland_pid") - hyprland_before )) |
  tee -a "$work/poll-cost.txt"
cp "$work/poll-cost.txt" "$artifacts/"

# Hyprland stopped: Brisko's questions wait on its request socket, Brisko
# answers all the same, and once Hyprland goes on it follows the focus and the
# pointer again.
while_stopped "$hyprland_pid"
nudge="activate_class org.shotcut.Shotcut" expect_front "Shotcut is focused once Hyprland goes on" \
  org.shotcut.Shotcut activate_class org.shotcut.Shotcut
# Off both first: the focus dispatcher may have warped the cursor onto Shotcut.
expect_pointer "the pointer off both once Hyprland goes on" 0 1 1
# shellcheck disable=SC2046
expect_pointer "the pointer over Shotcut once Hyprland goes on" "$(standin_pid shotcut)" \
  $(window_middle org.shotcut.Shotcut)

nudge="activate_class Resolve" expect_front "Resolve opens again" resolve start_standin resolve-again "$standin" --managed
expect_front "an empty workspace" none focus_workspace 2
finish
