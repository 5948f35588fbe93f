#!/usr/bin/env bash
# Inside the test VM: puts the udev rules, the copies' properties program and
# uinput's module list where the Debian package installs them and runs the
# package's maintainer script as dpkg would, with udev running; or removes
# them and runs the removal's script.
#   package-files.sh install COPY_PROPERTIES_PROGRAM
#   package-files.sh remove
# The libinput quirk's installer goes where the package puts it, and the
# maintainer scripts run it as dpkg would have them.
set -euo pipefail
source=$(cd "$(dirname "$0")/../../.." && pwd)
rules=/usr/lib/udev/rules.d
modules=/usr/lib/modules-load.d/brisko.conf
program=/usr/lib/udev/brisko-copy-properties
quirks_program=/usr/libexec/brisko/brisko-libinput-quirks
case ${1-} in
  install)
    [ $# -eq 2 ] || { echo "usage: package-files.sh install COPY_PROPERTIES_PROGRAM" >&2; exit 2; }
    install -m 755 "$2" "$program"
    install -m 644 "$source/packaging/70-brisko.rules" "$source/packaging/61-brisko-copies.rules" "$rules/"
    # The package's rule names the program where the package puts it.
    sed "s|@BRISKO_COPY_PROPERTIES_PROGRAM@|$program|" "$source/packaging/81-brisko-copies-properties.rules.in" \
      > "$rules/81-brisko-copies-properties.rules"
    install -D -m 644 "$source/packaging/brisko-modules.conf" "$modules"
    install -D -m 755 "$source/packaging/brisko-libinput-quirks" "$quirks_program"
    sh "$source/debian/postinst" configure
    ;;
  remove)
    sh "$source/debian/prerm" remove
    rm -f "$rules/70-brisko.rules" "$rules/61-brisko-copies.rules" "$rules/81-brisko-copies-properties.rules" \
      "$program" "$modules" "$quirks_program"
    sh "$source/debian/postrm" remove
    ;;
  *)
    echo "usage: package-files.sh install COPY_PROPERTIES_PROGRAM | remove" >&2
    exit 2
    ;;
esac
