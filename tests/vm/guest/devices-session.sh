#!/usr/bin/env bash
# Inside the test VM: udev alone, then the device classification cases.
#   devices-session.sh DRIVER ACCESS_HELPER
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
start_udev
"$1" "$2"
