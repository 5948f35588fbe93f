# Sourced by the compositor end-to-end scripts, after e2e-common.sh: stand-in
# windows held open through a pipe.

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

