#!/usr/bin/env bash
# Inside the test VM: the modifier service as the package installs it, under
# a real systemd. udev first (as modifiers-session.sh has it), then the
# package's units (the service's program from the build tree) and a systemd
# in PID and mount namespaces of its own, where it runs as a container's
# init, with a target that wants nothing but the socket; then the modifier
# service's cases, in systemd's namespaces, against the service it starts.
#   modifiers-systemd-session.sh DRIVER SERVICE_PROGRAM SOCKET_UNIT SERVICE_UNIT
set -euo pipefail
source "$(dirname "$0")/desktop.sh"
getent group input >/dev/null || groupadd --system input
mkdir -p /etc/udev/rules.d
echo "SUBSYSTEM==\"input\", GROUP=\"$(getent group input | cut -d: -f3)\"" > /etc/udev/rules.d/50-input-group.rules
start_udev

units=/etc/systemd/system
cp "$3" "$units/brisko-modifiers.socket"
# Where the package puts it: a build tree under /tmp would be out of the
# sandbox's sight (its /tmp is a private one).
install -D -m 0755 "$2" /usr/libexec/brisko/brisko-modifiers
sed "s#^ExecStart=.*#ExecStart=/usr/libexec/brisko/brisko-modifiers#" "$4" > "$units/brisko-modifiers.service"
# udev runs already; making /tmp and /var's files takes minutes under emulation.
# Debian 13 mounts a fresh /tmp, which would hide a build tree there.
for unit in systemd-udevd.service systemd-udevd-control.socket systemd-udevd-kernel.socket \
            systemd-udev-trigger.service systemd-tmpfiles-setup.service systemd-tmpfiles-setup-dev.service \
            tmp.mount; do
  ln -sf /dev/null "$units/$unit"
done
cat > "$units/brisko-modifiers-test.target" <<'TARGET'
[Unit]
Description=The modifier service's socket alone
DefaultDependencies=no
Wants=brisko-modifiers.socket
TARGET
unshare --pid --fork --mount --mount-proc --propagation slave \
  /lib/systemd/systemd --system --unit=brisko-modifiers-test.target --log-target=console --log-level=warning &
guest_pids+=($!)
wait_until 300 test -S /run/brisko-modifiers.socket
init=$(pgrep -x systemd | head -n 1)
nsenter --target "$init" --pid --mount --root --wd -- "$1" --under-systemd
