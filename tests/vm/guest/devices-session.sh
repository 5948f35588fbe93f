#!/usr/bin/env bash
# Inside the test VM: udev alone, then the device classification cases with
# the package's rules put in place while the devices are present.
#   devices-session.sh DRIVER COPY_PROPERTIES_PROGRAM
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
start_udev
"$1" "$(dirname "$0")/package-files.sh" "$2"
