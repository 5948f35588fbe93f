#!/usr/bin/env bash
# Installs what is missing, builds Brisko and runs every test: a plain build,
# the suite again under AddressSanitizer + UndefinedBehaviorSanitizer (less the
# VMs, and the real compositors whose part it reaches through fakes), the
# threaded worker tests under ThreadSanitizer, and a minute of fuzzing of the
# update feed's reader and the touchpad forwarder. The builds go through
# ccache, and what the VMs and the package test download is kept, all in
# scripts/cache-dir.sh's folder, so a later run, from a fresh clone too,
# starts warm.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test

echo "== plain build"
scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)" -LE 'compositor|vm'
# The VMs and the headless compositors after the rest, one at a time. Under
# software emulation a VM that other work slows down forwards a touchpad's
# events late, and libinput takes the bunched moves for a jump; a compositor
# busy starting may let an activation pass. Each of those may take a second run
# (its first failure stays in the output).
ctest --test-dir build --output-on-failure -L 'compositor|vm' --repeat until-pass:2
echo "== the side wheel on the desktop's input stack, in the VM"
grep -E '^(PASS|FAIL|KNOWN) |known faults|passed, |Brisko idle' build/test-artifacts/desktop-vm-side-wheel/console.log | tr -d '\r'
cat build/test-artifacts/desktop-vm-side-wheel/timing.txt
echo "== two-finger scrubbing on the desktop's input stack, in the VM"
grep -E '^(PASS|FAIL|KNOWN) |known faults|passed, ' build/test-artifacts/desktop-vm-touchpad/console.log | tr -d '\r'
cat build/test-artifacts/desktop-vm-touchpad/timing.txt
echo "== the Debian package, built, installed into a fresh Debian 12 root and purged"
tests/package/test-package.sh build
echo "== the Debian package, built in the Debian 13 root, installed into a fresh trixie root and purged"
tests/package/test-package.sh --platform trixie

# Of the real compositors' tests only KWin's and GNOME Shell's: what of
# Brisko's the others reach, the X11 focus under XWayland, the wlroots window
# list, the tray and the panel, runs under the sanitizers in the tests with X11,
# a fake compositor or a tray of their own. (The sanitizer build has no VM
# tests: too slow there.)
echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DBRISKO_SANITIZE="address;undefined" -DBRISKO_BUILD_BENCHMARKS=OFF
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE compositor
ctest --test-dir build-asan --output-on-failure -L no-fake --repeat until-pass:2

echo "== ThreadSanitizer (worker, watchdog, the pointer's watcher, the modifier service's client)"
scripts/build.sh build-tsan -DBRISKO_SANITIZE=thread -DBRISKO_BUILD_BENCHMARKS=OFF --target tap_tests \
  --target watchdog_tests --target x11_pointer_tests --target modifier_tests
ctest --test-dir build-tsan --output-on-failure -L worker
# The pointer test starts its stand-in windows' processes after Qt's threads.
TSAN_OPTIONS=die_after_fork=0 ctest --test-dir build-tsan --output-on-failure -R '^x11_pointer_tests$'

echo "== libFuzzer: update feed and touchpad forwarder (30 s each)"
CXX=clang++ scripts/build.sh build-fuzz -DBRISKO_FUZZ=ON -DBRISKO_BUILD_TESTS=OFF -DBRISKO_BUILD_BENCHMARKS=OFF \
  -DBRISKO_SANITIZE="address;undefined" --target update_feed_fuzz --target touchpad_forwarder_fuzz
corpora=$(mktemp -d)
trap 'rm -rf "$corpora"' EXIT
for target in update_feed touchpad_forwarder; do
  mkdir "$corpora/$target"
  # A fault shows with its message and the input libFuzzer kept, not under
  # the whole log.
  if ! build-fuzz/fuzz/${target}_fuzz -max_total_time=30 -print_final_stats=1 -artifact_prefix=build-fuzz/ \
      "$corpora/$target" "fuzz/corpus/$target" >"$corpora/$target.log" 2>&1; then
    grep -E -A3 "^${target}_fuzz: |ERROR|Test unit written" "$corpora/$target.log"
    exit 1
  fi
  tail -n 3 "$corpora/$target.log"
done

echo "== Debian 13 and sid: Brisko built and every test run inside each release's root"
tests/platforms/test-platforms.sh trixie sid
