# Sourced by the compositor end-to-end scripts, after e2e-common.sh: Brisko
# started in the session with its front application logged, and steps that
# move the focus and wait for Brisko to follow. Needs $brisko and $work.
brisko_log="$work/brisko.log"

# Each log line stamped with the time it was written, to the millisecond.
brisko_env=("QT_MESSAGE_PATTERN=%{time yyyy-MM-ddThh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}"
  "QT_LOGGING_RULES=${brisko_log_rules:-brisko.focus=true}")

# Brisko as started from a terminal in the session.
start_brisko() {
  env "${brisko_env[@]}" "$brisko" "$@" >"$brisko_log" 2>&1 &
  brisko_pid=$!
  pids+=("$brisko_pid")
}

# A script that starts Brisko as a desktop's autostart does: from the session
# itself, with its environment, no terminal, in the home folder.
write_autostart() {
  {
    printf 'cd "$HOME"\nexec env'
    printf ' %q' "${brisko_env[@]}" "$brisko"
    printf ' >%q 2>&1 </dev/null\n' "$brisko_log"
  } >"$1"
}

front_lines() { grep -c "front application:" "$brisko_log" || true; }
line_ms() { date -d "$(cut -d' ' -f1 <<<"$1")" +%s%3N; }
front_pattern() {
  case $1 in
    resolve) echo 'front application: com.blackmagic-design.DaVinciResolve' ;;
    other) echo 'front application: \(not a host application\)' ;;
    none) echo 'front application: none$' ;;
    # An editor by its bundle identifier.
    *) echo "front application: ${1//./\\.} pid" ;;
  esac
}

# expect_front NAME EXPECTED COMMAND...: runs COMMAND and waits for Brisko's
# front application to become EXPECTED (resolve, an editor's bundle
# identifier, other: another application's window, none), then checks that nothing after it says
# otherwise for a moment (Resolve kept after the focus left it). The times from
# the command's start and from its return (a focus command returns once the
# compositor has moved the focus) to Brisko's line go to $work/latency.txt. With $nudge set, it
# is run every half second meanwhile (a compositor that may not manage a new
# window yet when asked to focus it); a nudge that finds no window to focus
# yet is tried again at the next turn, not taken for a failure.
expect_front() {
  local name=$1 expected=$2
  shift 2
  local before started returned pattern line="" last
  before=$(front_lines)
  pattern=$(front_pattern "$expected")
  started=$(date +%s%3N)
  "$@" || fail "$name: $* failed"
  returned=$(date +%s%3N)
  local deadline=$(( $(date +%s) + settle_seconds )) tries=0
  until line=$(grep "front application:" "$brisko_log" | tail -n +"$((before + 1))" | grep -E "$pattern" | head -n 1) \
      && [ -n "$line" ]; do
    [ "$(date +%s)" -lt "$deadline" ] ||
      fail "$name: Brisko's front application never became $expected; its log:
$(cat "$brisko_log")
$(for f in "$work"/*.out; do echo "== $f"; cat "$f"; done)"
    if [ -n "${nudge-}" ] && [ $(( tries++ % 25 )) -eq 0 ]; then $nudge || true; fi
    sleep 0.02
  done
  sleep 0.3
  last=$(grep "front application:" "$brisko_log" | tail -n 1)
  grep -qE "$pattern" <<<"$last" || fail "$name: Brisko went on to: $last"
  local at
  at=$(line_ms "$line")
  printf '%-40s %-8s %4d ms after the command started, %4d ms after it returned\n' "$name:" "$expected" \
    $(( at - started )) $(( at - returned )) | tee -a "$work/latency.txt"
}

name_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "string:$1" |
    grep -q 'boolean true'
}

# Brisko itself where a compositor's focus source was just tried on its own:
# it takes the compositor's reports, and its front application follows the
# focus from a new stand-in Resolve to a native Wayland window, between them
# by activation, and to nothing once both are closed. A stand-in tray watcher
# gives Brisko a tray, so that its panel does not open as a window and take
# the focus. Needs activate_class, $standin, $wayland_standin, $watcher and
# $artifacts; RESOLVE_CLASS is the class the compositor knows the stand-in by.
#   brisko_follows_the_compositor RESOLVE_CLASS
brisko_follows_the_compositor() {
  local resolve_class=$1
  "$watcher" >"$work/watcher.log" 2>&1 &
  pids+=($!)
  settle grep -q watching "$work/watcher.log"
  start_brisko
  settle grep -q "tray icon shown" "$brisko_log"
  settle grep -q "the compositor's focus reports are live" "$brisko_log"
  nudge="activate_class $resolve_class" expect_front "Resolve opens" resolve \
    start_standin brisko-resolve "$standin" --managed
  nudge="activate_class org.brisko.TestWindow" expect_front "a Wayland window opens" other \
    start_standin brisko-native env QT_QPA_PLATFORM=wayland "$wayland_standin" org.brisko.TestWindow
  # An activation a busy compositor lets pass is asked for again, as a user
  # would click again; the time is the first one's.
  nudge="activate_class $resolve_class" expect_front "Resolve is activated" resolve activate_class "$resolve_class"
  nudge="activate_class org.brisko.TestWindow" expect_front "the Wayland window is activated" other \
    activate_class org.brisko.TestWindow
  expect_front "both windows close" none close_standins brisko-native brisko-resolve
  mkdir -p "$artifacts"
  cp "$brisko_log" "$work/latency.txt" "$artifacts/"
}

# Closes the stand-ins and waits until their processes are gone, so that the
# focus has nowhere left to go.
close_standins() {
  local name
  for name in "$@"; do close_standin "$name"; done
  for name in "$@"; do settle eval "! kill -0 $(standin_pid "$name") 2>/dev/null"; done
}
