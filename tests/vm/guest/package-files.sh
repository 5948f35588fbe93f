#!/usr/bin/env bash
# Inside the test VM: puts the udev rules and uinput's module list where the
# Debian package installs them and runs the package's maintainer script as dpkg
# would, with udev running; or removes them and runs the removal's script.
#   package-files.sh install|remove
set -euo pipefail
source=$(cd "$(dirname "$0")/../../.." && pwd)
rules=/usr/lib/udev/rules.d
modules=/usr/lib/modules-load.d/brisko.conf
case ${1-} in
  install)
    install -m 644 "$source/packaging/70-brisko.rules" "$source/packaging/61-brisko-copies.rules" "$rules/"
    install -D -m 644 "$source/packaging/brisko-modules.conf" "$modules"
    sh "$source/debian/postinst" configure
    ;;
  remove)
    rm -f "$rules/70-brisko.rules" "$rules/61-brisko-copies.rules" "$modules"
    sh "$source/debian/postrm" remove
    ;;
  *)
    echo "usage: package-files.sh install|remove" >&2
    exit 2
    ;;
esac
