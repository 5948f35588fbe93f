#!/usr/bin/env bash
# Runs COMMAND inside a Debian RELEASE root made by platform-root.sh, as root,
# in the current folder. The root is laid under a throwaway overlay, so no run
# changes it; the checkout (the current folder's repository) appears at its
# own path, writable, and the release's own test cache (its VM kernel and
# packages, its compiler cache) at BRISKO_TEST_CACHE. Every mount lives in a
# mount namespace of its own and ends with the command.
#
#   enter-platform.sh RELEASE COMMAND [ARGUMENTS...]
#
# Inside, BRISKO_PLATFORM names the release for the tests' results.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: enter-platform.sh RELEASE COMMAND [ARGUMENTS...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
release=$1
shift
cache=$("$source_dir/scripts/cache-dir.sh" platforms)
root=$("$here/platform-root.sh" "$cache" "$release")
# Held shared while inside, so that a newer root's maker leaves this one be.
exec {in_use}> "$root.lock"
flock -s "$in_use"
release_cache="$cache/cache-$release"
mkdir -p "$release_cache"

upper=$(mktemp -d "$cache/run-$release.XXXXXX")
trap 'rm -rf "$upper"' EXIT
command=$(printf '%q ' cd "$PWD")
command+=$(printf '&& exec')
command+=$(printf ' %q' "$@")

unshare --mount --propagation private bash -c '
  set -e
  root=$1 upper=$2 source_dir=$3 release_cache=$4 release=$5 command=$6
  mnt=$upper/mnt
  mkdir -p "$upper/upper" "$upper/work" "$mnt"
  mount -t overlay -o "lowerdir=$root,upperdir=$upper/upper,workdir=$upper/work" overlay "$mnt"
  mount -t proc proc "$mnt/proc"
  mount --rbind /sys "$mnt/sys"
  mount --rbind /dev "$mnt/dev"
  mount -t tmpfs tmpfs "$mnt/run"
  mkdir -p "$mnt/dev/shm" && mount -t tmpfs tmpfs "$mnt/dev/shm"
  for dir in "$source_dir" "$release_cache"; do
    mkdir -p "$mnt$dir" && mount --bind "$dir" "$mnt$dir"
  done
  cp /etc/resolv.conf "$mnt/etc/resolv.conf" 2>/dev/null || true
  exec chroot "$mnt" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/usr/sbin:/bin:/sbin HOME=/root LANG=C.UTF-8 \
    TERM="${TERM:-dumb}" CI="${CI:-}" BRISKO_TEST_CACHE="$release_cache" BRISKO_PLATFORM="$release" \
    /bin/bash -c "$command"
' enter-platform "$root" "$upper" "$source_dir" "$release_cache" "$release" "$command"
