#!/usr/bin/env bash
# Builds the kernel forwarding benchmark and runs it inside the test VM.
#   bench/run-kernel-bench.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cmake --build "$build" --target kernel_forwarding_bench >/dev/null
"$here/../tests/vm/run-in-vm.sh" "$("$here/../scripts/cache-dir.sh" vm)" "$build/test-artifacts/kernel-bench" \
  "$(cd "$build" && pwd)/bench/kernel_forwarding_bench"
