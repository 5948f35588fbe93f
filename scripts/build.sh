#!/usr/bin/env bash
# Configures and builds one flavour of Brisko, through ccache when it is
# installed (scripts/ccache-env.sh), on every core unless BRISKO_JOBS says
# how many (a machine shared with other builds):
#   build.sh DIR [cmake -D arguments] [--target NAME]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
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
. "$source_dir/scripts/ccache-env.sh" "$source_dir"
cmake -S "$source_dir" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISKO_WERROR=ON \
  -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" "${configure[@]}" >/dev/null
cmake --build "$dir" -j "${BRISKO_JOBS:-$(nproc)}" "${build[@]}"
