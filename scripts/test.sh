#!/usr/bin/env bash
# Installs what is missing, builds Brisko and runs every test: a plain build,
# then the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

run_suite() {
  local dir=$1
  shift
  echo "== building $dir"
  scripts/build.sh "$dir" "$@"
  echo "== testing $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
}

run_suite build
run_suite build-asan -DBRISKO_SANITIZE="address;undefined" -DBRISKO_BUILD_BENCHMARKS=OFF
