# Sourced by the compositor tests that run as root: the unprivileged user they
# run compositors as (sway refuses root; gnome-shell wants a user's session).
test_user=brisko-test

# Makes the user if it is missing. Two tests may try at the same moment, and
# useradd refuses while the other holds the password file: tried again.
ensure_test_user() {
  local try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    id "$test_user" >/dev/null 2>&1 && return 0
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$test_user" 2>/dev/null &&
      return 0
    sleep 0.5
  done
  echo "FAIL: could not make the user $test_user"
  exit 1
}

# The folder of X11's sockets, as systemd-tmpfiles makes it at boot (root's,
# 1777). A root that never booted (a container, a debootstrap root) has none,
# and the compositors' XWayland neither makes it (mutter, running as the
# user) nor takes one that is not root's or its own (KWin).
ensure_x11_socket_folder() {
  [ "$(id -u)" -eq 0 ] || return 0
  mkdir -p /tmp/.X11-unix
  chown root:root /tmp/.X11-unix
  chmod 1777 /tmp/.X11-unix
}
