#!/usr/bin/env bash
# Makes sure the cache holds a root file system of Debian RELEASE (trixie or
# sid) with tests/platforms/packages.txt installed, and prints its path. The
# root is made with debootstrap and apt from Debian's registry, never changed
# afterwards (tests enter it through enter-platform.sh, on an overlay), and
# keyed by the release, the package list and this script, so that a new list
# makes a new root and a new machine makes its own.
#
#   platform-root.sh CACHE_DIR RELEASE
#
# Needs root (debootstrap, chroot, mount).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache=$(mkdir -p "$1" && cd "$1" && pwd)
release=$2
case $release in trixie | sid) ;; *) echo "platform-root: no root for '$release'" >&2; exit 2 ;; esac

packages=$(awk -v release="$release" '!/^#/ && NF { for (i = 2; i <= NF; i++) if ($i == release) { print $1; next }
  if (NF == 1) print $1 }' "$here/packages.txt")
key=$( { echo "$release"; echo "$packages"; cat "$0"; } | sha256sum | cut -c1-16)
root="$cache/root-$release-$key"

# One maker at a time per cache; a second caller waits and takes the result.
exec {lock}> "$cache/.lock-$release"
flock "$lock"
[ -f "$root/.complete" ] && { echo "$root"; exit 0; }

# The mirror this machine's apt uses, so the roots come from the same place.
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 2>/dev/null | grep -v security | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian/}
# A registry may serve a Release file past its Valid-Until date; the root's apt
# takes this machine's view of that date (signatures are checked all the same).
valid_until=$(apt-config dump --format '%v%n' Acquire::Check-Valid-Until 2>/dev/null | head -n 1)

staging="$cache/staging-$release"
rm -rf "$staging"
# Roots of an older list go, unless a run is inside one (enter-platform.sh
# holds its lock shared).
for old in "$cache"/root-"$release"-*; do
  [ -d "$old" ] || continue
  (flock -n -x 9 && rm -rf "$old" "$old.lock") 9>"$old.lock" || true
done
mkdir -p "$staging"
started=$(date +%s)
echo "platform-root: making a $release root (debootstrap, then $(echo "$packages" | wc -l) packages)" >&2
debootstrap --variant=minbase "$release" "$staging" "$mirror" >"$cache/debootstrap-$release.log" 2>&1 ||
  { tail -n 20 "$cache/debootstrap-$release.log" >&2; echo "platform-root: debootstrap $release failed" >&2; exit 1; }

[ -n "$valid_until" ] && echo "Acquire::Check-Valid-Until \"$valid_until\";" > "$staging/etc/apt/apt.conf.d/90brisko-valid-until"
# Services never start inside the root; the tests start what they need.
printf '#!/bin/sh\nexit 101\n' > "$staging/usr/sbin/policy-rc.d"
chmod +x "$staging/usr/sbin/policy-rc.d"
# shellcheck disable=SC2086
unshare --mount --propagation private bash -c '
  set -e
  root=$1; shift
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  chroot "$root" apt-get -o DPkg::Lock::Timeout=300 update -qq
  chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq \
    --no-install-recommends "$@"
  # The panel and worker tests also run under a locale with a decimal comma.
  sed -i "s/^# *\(de_DE.UTF-8 UTF-8\)/\1/; s/^# *\(C.UTF-8 UTF-8\)/\1/" "$root/etc/locale.gen"
  chroot "$root" locale-gen >/dev/null
' platform-root "$staging" $packages >"$cache/packages-$release.log" 2>&1 ||
  { tail -n 30 "$cache/packages-$release.log" >&2; echo "platform-root: installing into the $release root failed" >&2; exit 1; }
chroot "$staging" apt-get clean
# What the root holds, for the results' headers.
chroot "$staging" dpkg-query -W -f='${Package} ${Version}\n' > "$staging/.packages"
touch "$staging/.complete"
mv "$staging" "$root"
echo "platform-root: $release root made in $(( $(date +%s) - started )) s, $(du -sh "$root" | cut -f1)" >&2
echo "$root"
