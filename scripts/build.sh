#!/usr/bin/env bash
# Configures and builds one flavour of Brisko:
#   build.sh DIR [cmake -D arguments] [--target NAME]
set -euo pipefail
dir=$1
shift
configure=()
build=()
while [ $# -gt 0 ]; do
  case $1 in
    --target) build+=(--target "$2"); shift 2 ;;
    *) configure+=("$1"); shift ;;
  esac
done
cmake -S "$(dirname "$0")/.." -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISKO_WERROR=ON "${configure[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${build[@]}"
