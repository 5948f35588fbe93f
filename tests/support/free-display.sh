# Sourced by the end-to-end scripts after e2e-common.sh: a display number that
# nothing answers on yet and that nobody takes meanwhile, one a server of ours
# has just held: far above those that servers picking the lowest free number
# take (the other tests', XWayland's, and on a shared machine those of other
# runs: X servers' abstract sockets are seen from every chroot).
free_display() {
  local fifo="$work/displayfd" number= xvfb attempt
  rm -f "$fifo" && mkfifo "$fifo"
  for attempt in 1 2 3 4 5; do
    Xvfb ":$(( 600 + RANDOM % 300 ))" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    read -r number <"$fifo" || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    [ -n "$number" ] && break
  done
  [ -n "$number" ] || fail "no free display number after $attempt tries"
  rm -f "/tmp/.X11-unix/X$number" "/tmp/.X$number-lock"
  echo "$number"
}

# Starts Xvfb on $DISPLAY and returns once it takes clients; its pid in $xvfb.
start_display() {
  rm -f "$work/up" && mkfifo "$work/up"
  Xvfb "$DISPLAY" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/up" >/dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  read -r _ <"$work/up" || fail "the display $DISPLAY did not come up"
}
