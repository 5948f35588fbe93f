# Sourced by the desktop end-to-end scripts: a private XDG home, brisko's log,
# processes ended on exit, waiting with a bound, and failures that name the
# platform.
source "$(dirname "${BASH_SOURCE[0]}")/platform-name.sh"
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
log="$work/brisko.log"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -- "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL on $BRISKO_PLATFORM: $*"; echo "--- brisko's log"; cat "$log" 2>/dev/null; exit 1; }

# How long a condition may take to come true: 10 s, more where a script sets
# it before sourcing this (a desktop in software emulation is slower).
settle_seconds=${settle_seconds:-10}

# Waits up to $settle_seconds for a condition given as a command.
settle() {
  local deadline=$(( $(date +%s) + settle_seconds ))
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "timed out waiting for: $*"
    sleep 0.05
  done
}

# The last "panel shown at QRect(x,y wxh)" line of brisko's log, as "x y w h".
panel_geometry() {
  grep -oE 'panel shown at QRect\([0-9]+,[0-9]+ [0-9]+x[0-9]+\)' "$log" | tail -n 1 |
    sed -E 's/.*QRect\(([0-9]+),([0-9]+) ([0-9]+)x([0-9]+)\)/\1 \2 \3 \4/'
}
