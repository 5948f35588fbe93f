#!/usr/bin/env bash
# Brisko under a real headless mutter with XWayland and no tray, as stock
# GNOME is: started at login it shows nothing and the focus stays on the
# application in front; launched again it shows its panel in front; started
# by the user it shows the panel.
#   mutter-no-tray-e2e.sh ARTIFACTS BRISKO STANDIN_WINDOW
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session-user.sh"
rerun_as_session_user "$1" "$2" "$3"
artifacts=$1 brisko=$2 standin=$3
command -v mutter >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: mutter is not installed"; exit 77; }
source "$here/../support/e2e-common.sh"
source "$here/compositor-common.sh"
source "$here/../support/quiet-login.sh"

start_mutter

quiet_login_steps "xdotool windowactivate"
finish
