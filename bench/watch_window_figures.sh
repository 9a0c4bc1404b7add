#!/usr/bin/env bash
# Input-to-paint latency of the watch window with 10,000 sources (bench/WatchWindowBench.cpp):
# scrolling, sorting and filtering, each the median, 90th percentile and largest of 41 inputs, on
# Qt's offscreen platform and on a virtual X display (Xvfb). The bench enters a private network
# namespace of its own.
#   bench/watch_window_figures.sh [BUILD_DIR]       default build/release, configured and built here
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
scripts/install-deps.sh --with-xvfb
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDRIK_BUILD_GUI=ON -DBUILD_TESTING=ON \
  -DSONDRIK_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_watch_window
bench="$build/bench/bench_watch_window"

echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$bench" 2>/dev/null
echo "== Xvfb"
scripts/with-xvfb.sh "$bench" 2>/dev/null
