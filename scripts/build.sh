#!/usr/bin/env bash
# Configures and builds one flavour of Brisko: build.sh DIR [extra cmake arguments].
set -euo pipefail
dir=$1
shift
cmake -S "$(dirname "$0")/.." -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISKO_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
