# Sourced by the compositor focus tests, after e2e-common.sh: stand-in windows,
# and reading what focus_probe printed to $log.
source "$(dirname "${BASH_SOURCE[0]}")/standins.sh"
source "$(dirname "${BASH_SOURCE[0]}")/platform-name.sh"

# What went wrong, with what the probe heard and the compositor's last words.
compositor_log="$work/compositor.log"
fail() {
  echo "FAIL on $BRISKO_PLATFORM: $*"
  echo "--- the probe's log"
  cat "$log" 2>/dev/null
  echo "--- the compositor's log, its end"
  tail -n ${compositor_log_lines:-40} "$compositor_log" 2>/dev/null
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
