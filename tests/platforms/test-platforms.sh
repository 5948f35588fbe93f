#!/usr/bin/env bash
# Runs test-platform.sh for each release named (trixie, sid), side by side,
# and prints a table of their results and times. A release's run that passed is kept under
# the digest of everything it tests: every tracked file of the checkout as it
# is now, and the release's root (its key and its installed packages, which
# fix the kernel, udev, libinput, compositors, Qt and compiler). A later run
# with the same digest, from any clone on this machine, prints the kept
# results instead of running again; BRISKO_PLATFORMS_RERUN=1 runs regardless.
# A run that failed is never kept.
#
#   tests/platforms/test-platforms.sh RELEASE...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
cache=$("$source_dir/scripts/cache-dir.sh" platforms)
results="$cache/results"
logs="$source_dir/build/test-artifacts/platforms"
mkdir -p "$results" "$logs"

tree_digest=$(cd "$source_dir" && git ls-files -z | xargs -0 sha256sum | sha256sum | cut -c1-16)
# One release's run, its result lines to OUT and its summary to OUT.result.
run_release() {
  local release=$1 out=$2 root digest kept log started result took
  root=$("$here/platform-root.sh" "$cache" "$release")
  digest=$( { echo "$tree_digest"; basename "$root"; cat "$root/.packages"; } | sha256sum | cut -c1-16)
  kept="$results/$release-$digest.log"
  log="$logs/$release.log"
  if [ -f "$kept" ] && [ "${BRISKO_PLATFORMS_RERUN:-0}" != 1 ]; then
    cp "$kept" "$log"
    {
      echo "== platform $release: the same tree and root passed before (digest $digest); its results:"
      grep -E '^(platform |== platform |PASS|FAIL|KNOWN)|passed, |tests passed' "$log" | tr -d '\r'
    } >"$out"
    echo "passed (kept, $(sed -n 's/^took //p' "$log"))" >"$out.result"
    return
  fi
  started=$(date +%s)
  if "$here/test-platform.sh" "$release" >"$log" 2>&1; then result=passed; else result=FAILED; fi
  took="$(( ($(date +%s) - started) / 60 )) m $(( ($(date +%s) - started) % 60 )) s"
  echo "took $took" >>"$log"
  {
    echo "== platform $release: build and every test inside its root (log: $log)"
    grep -E '^(platform |== platform |PASS|FAIL|KNOWN)|passed, |tests passed|\*\*\*Failed|\(Failed\)' "$log" | tr -d '\r'
  } >"$out"
  if [ "$result" = passed ]; then
    cp "$log" "$kept"
    # The newest few trees' results are enough to find a rerun of one.
    ls -t "$results/$release"-*.log | tail -n +11 | xargs -r rm -f
  fi
  echo "$result ($took)" >"$out.result"
}

# The releases side by side: each VM emulates one processor, and each
# release's VMs wait only for each other (their caches are apart).
outputs=$(mktemp -d)
trap 'rm -rf "$outputs"' EXIT
echo "== platforms $*: built and tested side by side (logs: $logs)"
pids=()
for release in "$@"; do
  run_release "$release" "$outputs/$release" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

status=0
for release in "$@"; do
  cat "$outputs/$release" 2>/dev/null || echo "== platform $release: no results (the run could not start)"
done
echo "== platforms"
for release in "$@"; do
  result=$(cat "$outputs/$release.result" 2>/dev/null || echo FAILED)
  case $result in passed*) ;; *) status=1 ;; esac
  printf '%-8s %s\n' "$release" "$result"
done
exit $status
