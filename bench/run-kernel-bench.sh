#!/usr/bin/env bash
# Builds one of the benchmarks that need a real kernel and runs it inside the
# test VM; its console is left in BUILD_DIR/test-artifacts/PROGRAM.
#   bench/run-kernel-bench.sh [BUILD_DIR] [PROGRAM]
# PROGRAM: kernel_forwarding_bench (the default: per-frame latency and CPU of a
# wheel mouse and a touchpad) or touchpad_load_bench (two-finger swipes, idle
# and under CPU load).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
program=${2:-kernel_forwarding_bench}
cmake --build "$build" --target "$program" >/dev/null
"$here/../tests/vm/run-in-vm.sh" "$("$here/../scripts/cache-dir.sh" vm)" "$build/test-artifacts/$program" \
  "$(cd "$build" && pwd)/bench/$program"
