#!/usr/bin/env bash
# Runs modifier_service_bench's cases inside the test VM, with udev and two
# keyboards made through uinput, so that the service's cost per question
# includes reading real keyboards; the console is left in
# BUILD_DIR/test-artifacts/modifier_service_vm_bench.
#   bench/run-modifier-bench.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
cmake --build "$build" --target modifier_service_vm_bench >/dev/null
"$here/../tests/vm/run-in-vm.sh" "$("$here/../scripts/cache-dir.sh" vm)" "$build/test-artifacts/modifier_service_vm_bench" \
  "$here/../tests/vm/guest/modifiers-session.sh" "$build/bench/modifier_service_vm_bench" --benchmark_counters_tabular=true
