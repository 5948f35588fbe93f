#!/usr/bin/env bash
# brisko started before its X display takes clients, as an autostart entry can
# be on a slow login. Three ways:
#   x11        Brisko's windows on that display (an X11 session): it waits
#              before Qt starts, says so once, and comes up with the display.
#   offscreen  its windows elsewhere (as on Wayland, where Qt falls back to
#              the compositor): its own connection takes the display up.
#   ended      a session that ends before its display: SIGTERM ends it cleanly.
# In each the display appears 5 s after brisko started. Run under its own
# session bus:
#   dbus-run-session -- late-display-e2e.sh BRISKO STANDIN
set -euo pipefail
brisko=$1
standin=$2

source "$(dirname "$0")/../support/e2e-common.sh"
source "$(dirname "$0")/../support/standins.sh"
source "$(dirname "$0")/../support/free-display.sh"
late=5

logged() { grep -q -- "$1" "$log"; }
resolve_in_front() { logged 'front application: com\.blackmagic-design\.DaVinciResolve'; }

for way in x11 offscreen ended; do
  : > "$log"
  number=$(free_display)
  [ -n "$number" ] || fail "no free display number"
  export DISPLAY=":$number"
  platform=xcb
  [ "$way" = offscreen ] && platform=offscreen
  QT_QPA_PLATFORM=$platform QT_LOGGING_RULES="brisko.*.info=true" "$brisko" > "$log" 2>&1 &
  brisko_pid=$!
  pids+=("$brisko_pid")

  case $way in
    x11 | ended) settle logged "waiting for the display $DISPLAY to answer" ;;
    offscreen) settle logged "no X display at $DISPLAY yet" ;;
  esac
  sleep "$late"
  kill -0 "$brisko_pid" || fail "$way: brisko ended before its display came"
  if [ "$way" = ended ]; then
    kill -TERM "$brisko_pid"
    status=0
    wait "$brisko_pid" || status=$?
    [ "$status" -eq 0 ] || fail "$way: brisko ended with status $status on SIGTERM"
    logged "asked to end while waiting for the display" || fail "$way: no word of ending"
    echo "$way: ended cleanly while waiting"
    continue
  fi

  start_display
  [ "$way" = offscreen ] && settle logged 'the X display is up'
  start_standin "resolve-$way" "$standin"
  settle resolve_in_front
  [ "$(grep -c 'waiting for the display' "$log")" -le 1 ] || fail "$way: said more than once that it waits"
  kill -0 "$brisko_pid" || fail "$way: brisko ended"
  kill -TERM "$brisko_pid"
  wait "$brisko_pid" || fail "$way: brisko did not end cleanly"
  close_standin "resolve-$way"
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  echo "$way: came up $late s late and followed the front window"
done
echo "display late at start on $BRISKO_PLATFORM: PASS"
