# Sourced by the compositor end-to-end scripts after e2e-common.sh: the
# session's environment, Brisko started in it, focus steps and what Brisko
# made of them.

# A script for the compositor to run once it is up: it writes the session's
# environment where the test reads it, then, given "stay", stays (a compositor
# that runs a session command ends with it).
session_script="$work/session.sh"
cat >"$session_script" <<SCRIPT
for v in WAYLAND_DISPLAY DISPLAY XAUTHORITY SWAYSOCK DBUS_SESSION_BUS_ADDRESS; do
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
}

# Brisko as started from a terminal in the session, each log line stamped
# with the time it was written, to the millisecond.
start_brisko() {
  QT_MESSAGE_PATTERN='%{time yyyy-MM-ddThh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}' \
    QT_LOGGING_RULES="${brisko_log_rules:-brisko.focus.info=true}" "$brisko" >"$log" 2>&1 &
  pids+=($!)
}

hold="$work/hold"
mkfifo "$hold"
exec 9<>"$hold"

now_ms() { date +%s%3N; }
line_ms() { date -d "$(cut -d' ' -f1 <<<"$1")" +%s%3N; }
front_lines() { grep -c "front application:" "$log" || true; }

# step NAME EXPECTED COMMAND...: runs COMMAND (in the background when it is a
# window that stays) and waits for Brisko's front application to become
# EXPECTED: resolve, other (a window of another application) or none.
step() {
  local name=$1 expected=$2
  shift 2
  local before started
  before=$(front_lines)
  started=$(now_ms)
  case $1 in
    swaymsg|xdotool|gdbus|qdbus) "$@" >/dev/null ;;
    # A window that stays reads a pipe this script holds open to its end (the
    # stand-in leaves when its input closes).
    *) "$@" <"$hold" >>"$work/clients.log" 2>&1 & pids+=($!) ;;
  esac
  local pattern
  case $expected in
    resolve) pattern='front application: com.blackmagic-design.DaVinciResolve' ;;
    other) pattern='front application: \(not a host application\)' ;;
    none) pattern='front application: none$' ;;
  esac
  local deadline=$(( $(date +%s) + 10 )) line=""
  while :; do
    line=$(grep "front application:" "$log" | tail -n +"$((before + 1))" | grep -E "$pattern" | head -n 1 || true)
    [ -n "$line" ] && break
    [ "$(date +%s)" -lt "$deadline" ] || fail "$name: Brisko's front application never became $expected"
    sleep 0.02
  done
  # Nothing after it may say otherwise (Resolve kept after focus left it).
  sleep 0.3
  local last
  last=$(grep "front application:" "$log" | tail -n 1)
  grep -qE "$pattern" <<<"$last" || fail "$name: Brisko went on to: $last"
  local took=$(( $(line_ms "$line") - started ))
  echo "$name: $expected after $took ms" | tee -a "$work/latency.txt"
}

keep_artifacts() {
  cp "$log" "$artifacts/brisko.log" 2>/dev/null || true
  cp "$work/latency.txt" "$artifacts/latency.txt" 2>/dev/null || true
  cp "$work/compositor.log" "$artifacts/compositor.log" 2>/dev/null || true
  cp "$work/clients.log" "$artifacts/clients.log" 2>/dev/null || true
}

# As e2e-common's, with the logs kept for a look afterwards.
fail() {
  keep_artifacts
  echo "FAIL: $*"
  echo "--- brisko's log"
  cat "$log" 2>/dev/null
  exit 1
}

finish() {
  keep_artifacts
  echo "PASS"
}
