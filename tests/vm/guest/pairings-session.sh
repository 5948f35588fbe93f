#!/usr/bin/env bash
# Inside the test VM: udev alone, then the cases of libinput's device
# pairings, with the package's rules put in place before the devices appear.
#   pairings-session.sh DRIVER COPY_PROPERTIES_PROGRAM
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
start_udev
"$1" "$(dirname "$0")/package-files.sh" "$2"
