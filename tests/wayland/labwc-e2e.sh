#!/usr/bin/env bash
# Brisko under a real headless labwc with XWayland: it follows the focus
# through the wlroots window list (zwlr_foreign_toplevel_manager_v1) from a
# stand-in Resolve (an X11 client) to a native Wayland window, back by
# activation, and to nothing once both are closed. The focus moves through the
# same protocol, as a taskbar moves it (wlrctl toplevel focus); no key is
# pressed, since a key on wlrctl's virtual keyboard once crashed XWayland 24.1.6
# under labwc 0.8.3.
#   labwc-e2e.sh ARTIFACTS BRISKO STANDIN_WINDOW WAYLAND_STANDIN STATUS_NOTIFIER_WATCHER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session-user.sh"
rerun_as_session_user "$1" "$2" "$3" "$4" "$5"
artifacts=$1 brisko=$2 standin=$3 wayland_standin=$4 watcher=$5
command -v labwc >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: labwc is not installed"; exit 77; }
command -v wlrctl >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: wlrctl is not installed"; exit 77; }
source "$here/../support/e2e-common.sh"
brisko_log_rules='brisko.focus.info=true;brisko.app.info=true'
source "$here/compositor-common.sh"

# The headless backend has no output of its own; labwc makes one.
mkdir "$work/labwc"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman LABWC_FALLBACK_OUTPUT=NOOP-1 \
  setsid dbus-run-session -- labwc -C "$work/labwc" -s "bash $session_script stay" >"$work/compositor.log" 2>&1 &
# Its own process group, all of it ended with the test.
pids+=("-$!")
enter_session
echo "$(labwc --version) on $BRISKO_PLATFORM"

activate_class() { focus_toplevel "$1"; }
brisko_follows_the_compositor Resolve
finish
