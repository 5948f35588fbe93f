#!/usr/bin/env bash
# Brisko under a real Wayfire with XWayland: it follows the focus through the
# wlroots window list (zwlr_foreign_toplevel_manager_v1, Wayfire's
# foreign-toplevel plugin) from a stand-in Resolve (an X11 client) to a native
# Wayland window, back by activation, and to nothing once both are closed. The
# focus moves through the same protocol, as a taskbar moves it (wlrctl
# toplevel focus). Wayfire renders with OpenGL ES alone and refuses to start
# without a DRM device ("Failed to get DRM file descriptor"), whatever
# WLR_RENDERER says; compositor-vm-e2e.sh gives it the test VM's.
#   wayfire-e2e.sh ARTIFACTS BRISKO STANDIN_WINDOW WAYLAND_STANDIN STATUS_NOTIFIER_WATCHER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/session-user.sh"
rerun_as_session_user "$1" "$2" "$3" "$4" "$5"
artifacts=$1 brisko=$2 standin=$3 wayland_standin=$4 watcher=$5
command -v wayfire >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: wayfire is not installed"; exit 77; }
command -v wlrctl >/dev/null || { echo "SKIP on $BRISKO_PLATFORM: wlrctl is not installed"; exit 77; }
# Windows and Brisko take seconds to start in software emulation.
settle_seconds=60
source "$here/../support/e2e-common.sh"
brisko_log_rules='brisko.focus.info=true;brisko.app.info=true'
source "$here/compositor-common.sh"

# The session is started by the autostart plugin; no panel or background of
# Wayfire's own to take the focus.
cat >"$work/wayfire.ini" <<CONFIG
[core]
plugins = autostart foreign-toplevel
xwayland = true

[autostart]
autostart_wf_shell = false
session = bash $session_script stay
CONFIG
# No seat manager runs here: Wayfire opens the GPU's nodes itself, and the
# machine has no input device for it.
LIBSEAT_BACKEND=noop WLR_LIBINPUT_NO_DEVICES=1 \
  setsid dbus-run-session -- wayfire -c "$work/wayfire.ini" >"$work/compositor.log" 2>&1 &
# Its own process group, all of it ended with the test.
pids+=("-$!")
enter_session
echo "Wayfire $(wayfire --version | head -n 1) on $BRISKO_PLATFORM"

activate_class() { focus_toplevel "$1"; }
brisko_follows_the_compositor Resolve
finish
