# Sourced by the compositor focus tests, after e2e-common.sh: stand-in windows
# held open through a pipe, and reading what focus_probe printed to $log.

# Starts a stand-in whose standard input stays open while a holder process
# keeps the pipe's other end (not this shell, whose later children would
# inherit it); its output goes to $work/NAME.out. close_standin NAME ends the
# holder, and with its input closed the stand-in ends.
declare -A standin_holders
start_standin() {
  local name=$1
  shift
  mkfifo "$work/$name.in"
  "$@" < "$work/$name.in" > "$work/$name.out" 2>&1 &
  pids+=($!)
  sleep infinity > "$work/$name.in" &
  standin_holders[$name]=$!
  pids+=($!)
  settle grep -q '^ready' "$work/$name.out"
}
close_standin() { kill "${standin_holders[$1]}"; }
standin_pid() { awk '/^ready/ {print $2; exit}' "$work/$1.out"; }

# What went wrong, with what the probe heard and the compositor's last words.
compositor_log="$work/compositor.log"
fail() {
  echo "FAIL: $*"
  echo "--- the probe's log"
  cat "$log" 2>/dev/null
  echo "--- the compositor's log, its end"
  tail -n 40 "$compositor_log" 2>/dev/null
  exit 1
}

# The probe's lines after its milliseconds.
last_focus() { grep ' focus ' "$log" | tail -n 1 | cut -d' ' -f2-; }
focus_is() { [ "$(last_focus)" = "focus $1" ]; }
went_live_times() { [ "$(grep -c ' live yes$' "$log")" -ge "$1" ]; }
live_is() { [ "$(grep ' live ' "$log" | tail -n 1 | cut -d' ' -f3)" = "$1" ]; }

# Each step's time, from the probe's clock, for the summary.
step_start=$(date +%s%N)
step() {
  local now
  now=$(date +%s%N)
  printf '%-60s %5d ms\n' "$1" $(( (now - step_start) / 1000000 ))
  step_start=$now
}
