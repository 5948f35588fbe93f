# Sourced by the end-to-end scripts: the platform a result is about, so that a
# failure names it. The platform roots set BRISKO_PLATFORM; elsewhere the
# machine's own release says it (debian-12 where it says nothing).
platform_name() {
  if [ -n "${BRISKO_PLATFORM-}" ]; then
    echo "$BRISKO_PLATFORM"
    return
  fi
  local id=debian version=12
  if [ -r /etc/os-release ]; then
    id=$(. /etc/os-release && echo "${ID:-debian}")
    version=$(. /etc/os-release && echo "${VERSION_ID:-${VERSION_CODENAME:-12}}")
  fi
  echo "$id-$version"
}
BRISKO_PLATFORM=$(platform_name)
export BRISKO_PLATFORM
