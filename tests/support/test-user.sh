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
