#!/usr/bin/env bash
# Inside the test VM: udev alone, then the hardware mice against Brisko's
# copies of them, with the package's rules put in place as the Debian package
# installs them.
#   hardware-session.sh DRIVER COPY_PROPERTIES_PROGRAM
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
start_udev
"$1" "$(dirname "$0")/package-files.sh" "$2"
