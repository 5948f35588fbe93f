#!/usr/bin/env bash
# Brisko on an X11 desktop with a window manager (openbox) and no tray:
# started at login it shows nothing and the focus stays on the application in
# front; launched again it shows its panel in front; started by the user it
# shows the panel. Run under its own display and session bus:
#   dbus-run-session -- with-xvfb.sh quiet-login-e2e.sh BRISKO STANDIN_WINDOW
set -euo pipefail
brisko=$1
standin=$2
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 77; }

source "$(dirname "$0")/../support/e2e-common.sh"
source "$(dirname "$0")/../support/standins.sh"
source "$(dirname "$0")/../support/front-follows.sh"
source "$(dirname "$0")/../support/quiet-login.sh"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
settle eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

quiet_login_steps "xdotool windowactivate --sync"
echo "quiet login on X11, $BRISKO_PLATFORM: PASS"
