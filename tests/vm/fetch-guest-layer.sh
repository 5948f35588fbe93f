#!/usr/bin/env bash
# Makes sure CACHE_DIR/layer-KEY holds the Debian packages a test VM needs and
# this machine lacks, with whatever of their dependencies it lacks too, unpacked
# (never installed) into a tree that the guest lays over this machine's root.
# Prints the layer's path.
#
#   fetch-guest-layer.sh CACHE_DIR PACKAGE...
#
# The key covers the package list and this machine's installed packages, so a
# layer is rebuilt when either changes. Maintainer scripts do not run: the one
# product of them the guest needs, udev's hardware database, is compiled here.
set -euo pipefail

cache=$(mkdir -p "$1" && cd "$1" && pwd)
shift
key=$( { printf '%s\n' "$@"; dpkg-query -W -f='${Package} ${Version}\n'; } | sha256sum | cut -c1-16)
layer="$cache/layer-$key"
[ -f "$layer/.complete" ] && { echo "$layer"; exit 0; }

# What apt would add or upgrade here to install them, at exactly those versions:
# nothing on a machine that has them all (a test platform's root), and then
# the layer is empty.
plan=$(apt-get install --simulate --no-install-recommends "$@" 2>/dev/null) ||
  { echo "fetch-guest-layer: apt cannot resolve: $* (run apt-get update)" >&2; exit 1; }
wanted=$(awk '/^Inst /{version=$3; if (version ~ /^\[/) version=$4; gsub(/[()]/, "", version); print $2 "=" version}' \
  <<<"$plan")

download=$(mktemp -d "$cache/download.XXXXXX")
staging=$(mktemp -d "$cache/staging.XXXXXX")
trap 'rm -rf "$download" "$staging"' EXIT
# shellcheck disable=SC2086
[ -z "$wanted" ] || (cd "$download" && apt-get download $wanted >/dev/null 2>&1) ||
  { echo "fetch-guest-layer: apt-get download failed for: $wanted" >&2; exit 1; }
for deb in "$download"/*.deb; do [ ! -f "$deb" ] || dpkg-deb -x "$deb" "$staging"; done

# The hardware database that udev's postinst would compile (mouse DPI, wheel
# click angles, input classes), built with the layer's own tool.
hwdb=$(find "$staging" -path '*bin/systemd-hwdb' | head -n 1)
if [ -n "$hwdb" ]; then
  libs=$(find "$staging" -name 'libsystemd-shared-*.so' -printf '%h' -quit)
  LD_LIBRARY_PATH="${libs}${libs:+:}$staging/lib/x86_64-linux-gnu:$staging/usr/lib/x86_64-linux-gnu" \
    "$hwdb" --root="$staging" update
fi

# This machine's /bin, /sbin and /lib are links into /usr: a real folder of the
# same name in the layer would hide them, so the layer's files move into /usr.
for top in bin sbin lib lib32 lib64 libx32; do
  if [ -d "$staging/$top" ] && [ ! -L "$staging/$top" ]; then
    mkdir -p "$staging/usr/$top"
    cp -a "$staging/$top/." "$staging/usr/$top/"
    rm -rf "${staging:?}/$top"
  fi
done
touch "$staging/.complete"
rm -rf "$cache"/layer-* && mv "$staging" "$layer"
echo "$layer"
