#!/usr/bin/env bash
# Inside the test VM: udev alone, then the fidelity sweep over the catalog of
# real devices, with the package's rules installed as the Debian package
# installs them.
#   fidelity-session.sh SWEEP CATALOG COPY_PROPERTIES_PROGRAM
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
start_udev
"$1" "$2" "$(dirname "$0")/package-files.sh" "$3" "$VM_LOGS"
