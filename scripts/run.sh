#!/usr/bin/env bash
# Installs what is missing, builds Brisko and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/brisko "$@"
