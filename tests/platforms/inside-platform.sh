#!/usr/bin/env bash
# test-platform.sh's part inside the release's root: the versions that make
# the platform, the build, its tests.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
cd "$source_dir"
release=$BRISKO_PLATFORM
build=build-$release

version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
kernel=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/{print $2; exit}')
echo "platform $release: kernel ${kernel#linux-image-}, libinput $(version libinput-bin)," \
  "udev $(version udev), Xorg $(version xserver-xorg-core), Qt $(version qt6-base-dev)," \
  "g++ $(g++ -dumpfullversion)"

echo "== platform $release: build"
scripts/build.sh "$build"
echo "== platform $release: tests"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE 'compositor|vm' "$@" || status=1
ctest --test-dir "$build" --output-on-failure -L 'compositor|vm' --repeat until-pass:2 "$@" || status=1
echo "== platform $release: $([ $status -eq 0 ] && echo passed || echo FAILED)"
exit $status
