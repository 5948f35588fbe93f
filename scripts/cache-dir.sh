#!/usr/bin/env bash
# Prints the folder that keeps, between runs and between clones, what the
# builds and tests can reuse: the compiler cache, the VMs' kernel and packages,
# the package test's Debian root. It lives outside the checkout, so a fresh
# clone on a machine that ran the tests before starts warm. BRISKO_TEST_CACHE
# moves it; removing it only makes the next run slower.
#
#   cache-dir.sh [SUBFOLDER]    makes the folder (or its SUBFOLDER) and prints its path
set -euo pipefail
home=~
dir=${BRISKO_TEST_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/brisko-tests}${1:+/$1}
mkdir -p "$dir" && cd "$dir" && pwd
