#!/usr/bin/env bash
# Installs what building and running need, builds Brisko (without its tests,
# in a folder of its own) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
scripts/build.sh build-run -DBRISKO_BUILD_TESTS=OFF -DBRISKO_BUILD_BENCHMARKS=OFF
exec build-run/brisko "$@"
