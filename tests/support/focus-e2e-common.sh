# Sourced by the compositor focus tests, after e2e-common.sh: stand-in windows
# held open through a pipe, and reading what focus_probe printed to $log.

# Starts a stand-in whose standard input this script holds open; its output
# goes to $work/NAME.out. close_standin NAME closes it, and the stand-in ends.
declare -A standin_inputs
start_standin() {
  local name=$1
  shift
  mkfifo "$work/$name.in"
  "$@" < "$work/$name.in" > "$work/$name.out" 2>&1 &
  pids+=($!)
  local holder
  exec {holder}> "$work/$name.in"
  standin_inputs[$name]=$holder
  settle grep -q '^ready' "$work/$name.out"
}
close_standin() {
  local holder=${standin_inputs[$1]}
  exec {holder}>&-
}
standin_pid() { awk '/^ready/ {print $2; exit}' "$work/$1.out"; }

# The probe's lines after its milliseconds.
last_focus() { grep ' focus ' "$log" | tail -n 1 | cut -d' ' -f2-; }
focus_is() { [ "$(last_focus)" = "focus $1" ]; }
live_count() { grep -c ' live yes$' "$log" || true; }
live_is() { [ "$(grep ' live ' "$log" | tail -n 1 | cut -d' ' -f3)" = "$1" ]; }

# Each step's time, from the probe's clock, for the summary.
step_start=$(date +%s%N)
step() {
  local now
  now=$(date +%s%N)
  printf '%-60s %5d ms\n' "$1" $(( (now - step_start) / 1000000 ))
  step_start=$now
}
