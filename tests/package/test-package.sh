#!/usr/bin/env bash
# The Debian package, end to end:
#   - the changelog's upstream version is the CMake project's version, and the
#     metainfo's newest release names it too, dated as the changelog's entry;
#   - dpkg-buildpackage builds it from a copy of the tree (so neither the .deb
#     nor debhelper's leftovers land in the checkout);
#   - lintian finds no error and no warning that debian/brisko.lintian-overrides
#     does not justify; appstreamcli and desktop-file-validate accept the files
#     as installed;
#   - a fresh root of the same Debian release (debootstrap --variant=minbase)
#     holds its declared dependencies and no more (no recommends), so they are
#     proven sufficient;
#     apt-get installs it there; brisko --selftest-tracker passes there; dpkg -L
#     lists exactly tests/package/expected-files.txt; removing and purging
#     leave nothing named after Brisko anywhere in the root.
#
#   tests/package/test-package.sh [BUILD_DIR]     (default: build)
#   tests/package/test-package.sh --platform RELEASE [BUILD_DIR]
#                                                 (default: build-RELEASE)
#
# The first form builds on this machine (Debian 12) and installs into a Debian
# 12 root. The second does it all inside RELEASE's platform root
# (tests/platforms/enter-platform.sh): built with that release's debhelper,
# compiler and libraries, so dh_shlibdeps names that release's library
# packages, checked by its lintian, installed into a fresh root of RELEASE.
# Every result line names the platform.
#
# Needs root (debootstrap, chroot, mount) and the network (the Debian mirror).
# The root with the dependencies installed is kept as a tarball in the shared
# cache folder (scripts/cache-dir.sh; inside a platform root, that release's
# own), named after the release and the package's dependency list, so a
# package that depends on something else gets a root of its own; every run
# unpacks a copy afresh, brings it up to date with the mirror and installs the
# .deb into it.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" = --platform ]; then
  [ $# -ge 2 ] || { echo "usage: test-package.sh --platform RELEASE [BUILD_DIR]" >&2; exit 2; }
  platform_release=$2
  build_dir=$(realpath -m "${3:-$source_dir/build-$platform_release}")
else
  platform_release=
  build_dir=$(realpath -m "${1:-$source_dir/build}")
fi
# Inside a platform root BRISKO_PLATFORM names the release, which is also the
# suite that debootstrap makes the fresh root of; here it is this machine's.
release=${BRISKO_PLATFORM:-$(. /etc/os-release && echo "$VERSION_CODENAME")}
platform=${BRISKO_PLATFORM:-debian-$(. /etc/os-release && echo "$VERSION_ID")}
[ -z "$platform_release" ] || platform=$platform_release
work=$build_dir/package-test
mirror=http://deb.debian.org/debian

if [ "$(id -u)" -ne 0 ]; then
  echo "package test ($platform): SKIPPED, it needs root (debootstrap, chroot and mount): run it as root"
  exit 0
fi
# The checkout is the one folder of this machine that the platform root shows
# (at its own path), so the build folder, its logs and the .deb stay in it.
if [ -n "$platform_release" ]; then
  cd "$source_dir"
  exec tests/platforms/enter-platform.sh "$platform_release" tests/package/test-package.sh "$build_dir"
fi

started=$(date +%s)
failures=0
version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo none; }
echo "package test on $platform ($release): debhelper $(version_of debhelper), lintian $(version_of lintian)," \
  "g++ $(g++ -dumpfullversion), Qt $(version_of qt6-base-dev)"
fail() {
  echo "FAIL ($platform) $*"
  failures=$((failures + 1))
}

# The version lives in CMakeLists.txt; the changelog and the metainfo follow it.
echo "-- version"
cmake_version=$(sed -n 's/^project(Brisko VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
package_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
upstream_version=${package_version%-*}
metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$source_dir/packaging/org.brisko.Brisko.metainfo.xml" | head -n 1)
[ -n "$cmake_version" ] || fail "no version in CMakeLists.txt's project()"
[ "$upstream_version" = "$cmake_version" ] ||
  fail "debian/changelog's version $package_version is not CMake's $cmake_version"
[ "$metainfo_version" = "$cmake_version" ] ||
  fail "the metainfo's newest release $metainfo_version is not CMake's $cmake_version"
# The metainfo's release date is the changelog entry's.
package_date=$(date -u -d "$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Date)" +%F)
metainfo_date=$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$source_dir/packaging/org.brisko.Brisko.metainfo.xml" | head -n 1)
[ "$metainfo_date" = "$package_date" ] ||
  fail "the metainfo's newest release is dated $metainfo_date, the changelog's entry $package_date"
echo "CMake $cmake_version, package $package_version, metainfo $metainfo_version, released $metainfo_date"

echo "-- building the package"
rm -rf "$work/source" "$work/unpacked"
mkdir -p "$work/source/brisko"
# The tree as it is now, edits included, without build folders or git's data.
tar -C "$source_dir" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./debian/.debhelper \
  -cf - . | tar -C "$work/source/brisko" -xf -
# Through ccache when it is installed, as the other builds.
(
  . "$source_dir/scripts/ccache-env.sh" "$work/source/brisko"
  export CMAKE_C_COMPILER_LAUNCHER=$launcher CMAKE_CXX_COMPILER_LAUNCHER=$launcher
  cd "$work/source/brisko" && dpkg-buildpackage -us -uc -b -j2
) > "$work/dpkg-buildpackage.log" 2>&1 || {
  tail -n 40 "$work/dpkg-buildpackage.log"
  echo "FAIL ($platform) dpkg-buildpackage (log: $work/dpkg-buildpackage.log)"
  exit 1
}
deb=$work/source/brisko_${package_version}_$(dpkg --print-architecture).deb
changes=${deb%.deb}.changes
[ -f "$deb" ] || { echo "FAIL ($platform) no $deb"; exit 1; }
echo "built $(basename "$deb")"

echo "-- lintian"
# Every warning that stays is overridden with its reason in debian/, so a new
# one fails here as an error does.
lintian_status=0
lintian --fail-on error,warning "$changes" > "$work/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
echo "overridden, each with its reason in debian/brisko.lintian-overrides:"
grep -v -e '^#' -e '^$' "$source_dir/debian/brisko.lintian-overrides" | sed 's/^/  /'
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors or unjustified warnings"

echo "-- appstreamcli, desktop-file-validate"
dpkg-deb -x "$deb" "$work/unpacked"
appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/org.brisko.Brisko.metainfo.xml" ||
  fail "appstreamcli validate"
desktop-file-validate "$work/unpacked/usr/share/applications/brisko.desktop" || fail "desktop-file-validate"

echo "-- a fresh $platform root ($release) with the declared dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
cache=$("$source_dir/scripts/cache-dir.sh" package)
key=$(printf '%s\n' "$release minbase $mirror" "$depends" | sha256sum | cut -c1-16)
pristine=$cache/$release-minbase-$key.tar
cleanup() {
  local mounted
  for mounted in "$work/root/proc" "$cache/debootstrap/proc"; do
    if mountpoint -q "$mounted" 2>/dev/null; then umount "$mounted"; fi
  done
}
trap cleanup EXIT
cleanup
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"
}
# Ready to run apt and the package's scripts: proc, the name server, and no
# service starting inside, as the root is not a running system.
enter_root() {
  mount -t proc proc "$root/proc"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
  chmod 0755 "$root/usr/sbin/policy-rc.d"
}
# One run at a time makes or unpacks the root; the lock goes with the process.
exec {lock}> "$cache/.lock"
flock "$lock"
if [ ! -f "$pristine" ]; then
  echo "making it, once for these dependencies: $depends"
  root=$cache/debootstrap
  rm -rf "$root"
  debootstrap --variant=minbase "$release" "$root" "$mirror" > "$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log"
    echo "FAIL ($platform) debootstrap (log: $work/debootstrap.log)"
    exit 1
  }
  enter_root
  { in_root apt-get -qq update && in_root apt-get satisfy -y --no-install-recommends "$depends"; } \
    > "$work/apt-dependencies.log" 2>&1 || {
    tail -n 30 "$work/apt-dependencies.log"
    echo "FAIL ($platform) installing the declared dependencies (log: $work/apt-dependencies.log)"
    exit 1
  }
  in_root apt-get clean
  umount "$root/proc"
  rm "$root/usr/sbin/policy-rc.d"
  rm -f "$cache"/"$release"-minbase-*.tar
  tar -C "$root" -cf "$pristine.partial" .
  mv "$pristine.partial" "$pristine"
  rm -rf "$root"
fi
root=$work/root
rm -rf "$root"
mkdir -p "$root"
tar -C "$root" -xf "$pristine"
exec {lock}>&-
enter_root
cp "$deb" "$root/tmp/"

echo "-- installing with the declared dependencies only"
# The kept root may be older than the mirror: Debian's updates since it was
# made reach it here, as they would reach a root made today.
{ in_root apt-get -qq update && in_root apt-get -y upgrade; } > "$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log"; echo "FAIL ($platform) bringing the root up to date (log: $work/apt.log)"; exit 1; }
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")" >> "$work/apt.log" 2>&1 || {
  tail -n 30 "$work/apt.log"
  echo "FAIL ($platform) apt-get install ./$(basename "$deb") (log: $work/apt.log)"
  exit 1
}
in_root dpkg-query -W -f='${Status} ${Version}\n' brisko
rm "$root/tmp/$(basename "$deb")"

echo "-- brisko --selftest-tracker in the root"
selftest_status=0
selftest=$(in_root brisko --selftest-tracker 2>&1) || selftest_status=$?
# Its failures, if any, and its summary line.
printf '%s\n' "$selftest" | grep -v '^PASS' || true
[ "$selftest_status" -eq 0 ] || fail "brisko --selftest-tracker exited with $selftest_status"
printf '%s\n' "$selftest" | grep -q '^PASS' || fail "the self-test printed no PASS line"
if printf '%s\n' "$selftest" | grep -q '^FAIL'; then fail "the self-test printed FAIL lines"; fi

echo "-- the programs' libraries in the root"
# Each library a program of the package links (NEEDED) is found in the root,
# and the package that holds it is one the .deb names in Depends, so the names
# are this release's (Debian 13's libqt6core6t64, Debian 12's libqt6core6) and
# no library arrives only by way of another's dependencies.
depends_names=" $(printf '%s' "$depends" | tr ',|' '\n\n' | awk '{print $1}' | tr '\n' ' ') "
elf_count=0
while IFS= read -r path; do
  [ -f "$root$path" ] && [ ! -L "$root$path" ] && [ "$(head -c 4 "$root$path" | tr -d '\0')" = $'\x7fELF' ] || continue
  elf_count=$((elf_count + 1))
  resolved=$(in_root ldd "$path" 2>&1) || fail "ldd $path: $resolved"
  if printf '%s\n' "$resolved" | grep -q 'not found'; then
    fail "$path misses libraries in the root: $(printf '%s\n' "$resolved" | grep 'not found' | tr -s ' \t' ' ')"
  fi
  for library in $(objdump -p "$root$path" | awk '$1 == "NEEDED" {print $2}'); do
    owner=$({ in_root dpkg-query -S "*/$library" 2>/dev/null || true; } | cut -d: -f1 | sort -u | paste -s -d " ")
    case $depends_names in
      *" ${owner:-?} "*) ;;
      *) fail "$path links $library, from '${owner:-no package}', which Depends does not name" ;;
    esac
  done
done < <(in_root dpkg -L brisko)
echo "$elf_count programs, their libraries checked"

echo "-- the installed files"
# Files and links only: the folders follow from them. systemd's units are
# where the release's systemd.pc says, /lib/systemd/system on Debian 12 and
# /usr/lib/systemd/system later (the same folder on a merged /usr): the list
# names the later, and the package's /lib folder lands on the merged /usr's
# link, which is the root's, not the package's.
in_root dpkg -L brisko | while IFS= read -r path; do
  [ "$path" = /lib ] && [ -L "$root/lib" ] && continue
  [ -d "$root$path" ] && [ ! -L "$root$path" ] || printf '%s\n' "$path"
done | sed 's#^/lib/systemd/system/#/usr/lib/systemd/system/#' | LC_ALL=C sort > "$work/installed-files.txt"
if ! diff -u "$source_dir/tests/package/expected-files.txt" "$work/installed-files.txt"; then
  fail "dpkg -L brisko differs from tests/package/expected-files.txt (+ installed, - expected)"
fi

echo "-- removing and purging"
in_root apt-get remove -y brisko >> "$work/apt.log" 2>&1 || fail "apt-get remove brisko"
# The package has no conffiles, so removing already takes every file it installed.
while IFS= read -r path; do
  if [ -e "$root$path" ] || [ -L "$root$path" ]; then fail "still there after apt-get remove: $path"; fi
done < "$work/installed-files.txt"
in_root apt-get purge -y brisko >> "$work/apt.log" 2>&1 || fail "apt-get purge brisko"
if in_root dpkg-query -W -f='${Status}\n' brisko 2>/dev/null | grep -qv 'not-installed'; then
  fail "dpkg still knows brisko after purging: $(in_root dpkg-query -W -f='${Status}' brisko)"
fi
left=$(cd "$root" && find . -path ./proc -prune -o -iname '*brisko*' -print)
[ -z "$left" ] || fail "left after purging: $left"

umount "$root/proc"
rm -rf "$root"

elapsed=$(($(date +%s) - started))
echo "package: $(basename "$deb"), installed size $(dpkg-deb -f "$deb" Installed-Size) KiB, .deb $(($(stat -c %s "$deb") / 1024)) KiB"
echo "package test ($platform) took ${elapsed} s"
if [ "$failures" -gt 0 ]; then
  echo "package test ($platform): $failures check(s) failed"
  exit 1
fi
echo "package test ($platform): passed"
