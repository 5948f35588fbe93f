#!/usr/bin/env bash
# Inside the test VM: the input group that Debian's systemd makes, which
# Debian's udev rules give the event nodes to (root:input 0660), udev, then
# the modifier service's cases.
#   modifiers-session.sh DRIVER SERVICE_PROGRAM
# (or a benchmark and its argument: bench/run-modifier-bench.sh)
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
getent group input >/dev/null || groupadd --system input
# udev runs here without resolving names, so the group is given by number,
# as Debian's 50-udev-default.rules gives it by name.
mkdir -p /etc/udev/rules.d
echo "SUBSYSTEM==\"input\", GROUP=\"$(getent group input | cut -d: -f3)\"" > /etc/udev/rules.d/50-input-group.rules
start_udev
"$1" "$2"
