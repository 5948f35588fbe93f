# Sourced by the compositor end-to-end scripts. Compositors refuse root (sway)
# or expect a user's session, so as root the script runs again as an
# unprivileged user, on copies of itself and of the programs it is given (a
# build tree under /root cannot be reached by another user); its artifacts are
# copied back.
#   rerun_as_session_user ARTIFACTS PROGRAM... -- (then the script's own arguments follow)
source "$(dirname "${BASH_SOURCE[0]}")/../support/test-user.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/platform-name.sh"

rerun_as_session_user() {
  [ "$(id -u)" -eq 0 ] || return 0
  local artifacts=$1 user=$test_user
  shift
  ensure_test_user
  ensure_x11_socket_folder
  local stage
  stage=$(mktemp -d)
  mkdir -p "$stage/bin" "$stage/tests/wayland" "$stage/tests/support" "$stage/artifacts"
  cp "$(dirname "${BASH_SOURCE[0]}")"/*.sh "$stage/tests/wayland/"
  cp "$(dirname "${BASH_SOURCE[0]}")"/../support/*.sh "$stage/tests/support/"
  local copies=()
  for program in "$@"; do
    cp "$program" "$stage/bin/"
    copies+=("$stage/bin/$(basename "$program")")
  done
  chown -R "$user" "$stage"
  local status=0
  # Mesa's shader cache is left out: a process of the compositor's still
  # writing it would race the removal of the stage.
  runuser -u "$user" -- env -i PATH="$PATH" HOME="$stage" LANG=C.UTF-8 BRISKO_PLATFORM="$BRISKO_PLATFORM" \
    MESA_SHADER_CACHE_DISABLE=true \
    bash "$stage/tests/wayland/$(basename "$0")" "$stage/artifacts" "${copies[@]}" || status=$?
  mkdir -p "$artifacts" && cp -r "$stage/artifacts/." "$artifacts/" || true
  # The test's result stands whatever its leftovers do.
  rm -rf "$stage" 2>/dev/null || true
  exit "$status"
}
