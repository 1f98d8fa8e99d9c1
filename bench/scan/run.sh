#!/bin/sh
# The folder scan of "Add All MOBI File(s) In Folder" on a tree of 20,000 files in 2,000 folders:
# click to last item, and how responsive the window stays meanwhile (see ScanBench.cpp).
#
#   bench/scan/run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build) is a configured build tree; the script builds the driver scan_bench
# there. The tree is made fresh in a temporary folder (so it sits in the page cache after the
# first run); the median of RUNS runs (default 5) is printed.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
runs=${2:-5}
case $build in /*) ;; *) build=$repo/$build ;; esac

cmake --build "$build" --target scan_bench >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/scan_bench" 2000 10 "$runs"
