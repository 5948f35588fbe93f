# Sourced by the no-tray end-to-end scripts, after e2e-common.sh, standins.sh
# and front-follows.sh, in a session that has no tray and a window manager:
# Brisko started at login shows nothing and leaves the focus where it is; a
# launch by the user shows the panel in front; a start by the user with no
# tray shows it too. Needs $brisko, $standin and $work; ACTIVATE WINDOW is
# the session's way of focusing a window.
#   quiet_login_steps ACTIVATE

# By its class: mutter 48's frames carry their window's title, not its class.
visible_panel() { xdotool search --onlyvisible --class '^Brisko$' 2>/dev/null | head -n 1; }
active_window() { xdotool getactivewindow 2>/dev/null || true; }

# ACTIVATE WINDOW, then whether it is the active window; not asked twice
# within half a second.
activated() {
  [ "$(active_window)" = "$2" ] && return 0
  local now
  now=$(date +%s%N)
  if [ $(( now - ${last_activation:-0} )) -ge 500000000 ]; then
    timeout 2 $1 "$2" >/dev/null 2>&1 || true
    last_activation=$now
  fi
  return 1
}

quiet_login_steps() {
  local activate=$1 resolve_window panel
  start_standin resolve "$standin" --managed
  resolve_window=$(awk '/^ready/ {print $3; exit}' "$work/resolve.out")
  # A compositor may let an activation pass while it is still taking the
  # window on (mutter 48 just after its start): asked again, as a user would
  # click again.
  settle activated "$activate" "$resolve_window"

  # The login item's start: after the tray's wait, nothing is shown, the
  # focus stays on Resolve, and Brisko follows it there.
  start_brisko --login
  settle grep -q "no system tray: started at login, the panel waits until Brisko is launched again" "$brisko_log"
  sleep 0.5
  [ -z "$(visible_panel)" ] || fail "a login start showed the panel"
  [ "$(active_window)" = "$resolve_window" ] || fail "a login start took the focus from Resolve: $(active_window)"
  grep "front application:" "$brisko_log" | tail -n 1 | grep -q "$(front_pattern resolve)" ||
    fail "Brisko's front application is not Resolve after a login start"

  # The user launches Brisko from the menu: the running one shows its panel,
  # in front, and the launch ends.
  local status=0
  timeout 10 env "${brisko_env[@]}" "$brisko" >"$work/second.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$work/second.log"; fail "the second launch ended with status $status"; }
  settle eval '[ -n "$(visible_panel)" ]'
  panel=$(visible_panel)
  settle eval '[ "$(active_window)" = "$panel" ]'
  echo "PASS: a login start stays quiet; a launch shows the panel in front"

  # A start by the user with no tray shows the panel.
  kill "$brisko_pid"
  wait "$brisko_pid" 2>/dev/null || true
  settle eval '[ -z "$(visible_panel)" ]'
  start_brisko
  settle grep -q "no system tray: showing the panel as a window" "$brisko_log"
  settle eval '[ -n "$(visible_panel)" ]'
  echo "PASS: a start by the user shows the panel"
}
