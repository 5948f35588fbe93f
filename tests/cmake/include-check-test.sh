#!/usr/bin/env bash
# The build's include check: a room that includes from a folder it may not
# use, or a system header it must not, is refused with the file and the
# include named; the same room keeping to its folders passes.
#   include-check-test.sh CHECK_SCRIPT
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_check() { # FILE...
  local files
  files=$(IFS='|'; echo "$*")
  cmake -DTARGET=brisko_linux_touchpad "-DFILES=$files" "-DALLOWED=platform/linux/touchpad|engine|platform/linux/evdev" \
    "-DLAYERS=engine|tap|controller|updates|platform|ui|selftest" "-DFORBID=^(Q|libevdev)" -P "$check" 2>&1
}

cat > "$work/Keeps.h" <<'CPP'
#include "engine/ScrollSample.h"
#include "platform/linux/evdev/InputFrame.h"
#include "platform/linux/touchpad/MultiTouchState.h"
#include "wlr-generated-protocol.h"
#include <linux/input.h>
#include <vector>
CPP
cat > "$work/Strays.cpp" <<'CPP'
#include "platform/linux/touchpad/TwoFingerTracker.h"
#include "platform/linux/input/TakenDevice.h"
#include "platform/DesktopPlatform.h"
#  include <QObject>
#include <libevdev/libevdev.h>
CPP

run_check "$work/Keeps.h" >/dev/null || { echo "FAIL: includes within the room's folders were refused"; exit 1; }
if output=$(run_check "$work/Keeps.h" "$work/Strays.cpp"); then
  echo "FAIL: includes against the directions passed"
  exit 1
fi
failed=0
for expected in "Strays.cpp: platform/linux/input/TakenDevice.h" "Strays.cpp: platform/DesktopPlatform.h" \
  "Strays.cpp: <QObject>" "Strays.cpp: <libevdev/libevdev.h>"; do
  grep -qF "$expected" <<<"$output" || { echo "FAIL: not named: $expected"; failed=1; }
done
if grep -qF "Keeps.h" <<<"$output" || grep -qF "TwoFingerTracker.h" <<<"$output"; then
  echo "FAIL: an allowed include was named"; failed=1
fi
[ "$failed" -eq 0 ] || { printf '%s\n' "$output"; exit 1; }
echo "PASS: the include check refuses what goes against the directions, and only that"
