#!/usr/bin/env bash
# Launch to dialog shown, for the Windows desktop program under Wine: dialog_driver.exe --launch
# starts sondrik-desktop.exe, times it to its dialog visible and presses Exit, RUNS times (default
# 7) on one virtual display with one warm wineserver, in private namespaces (tests/wine/wine-run.sh).
# Prints each figure, then the median and the range.
#
#   bench/windows_desktop_launch.sh [BUILD_DIR] [RUNS]      # BUILD_DIR: build/windows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/windows}")
runs=${2:-7}
if [[ ${SONDRIK_WINE_INSIDE:-} != 1 ]]; then
  exec "$root/tests/wine/wine-run.sh" --template "$build/wine-template" --script -- "$0" "$build" "$runs"
fi
mkdir -p /tmp/report
inner() {
  "$WINESERVER" -p
  for _ in $(seq "$runs"); do
    "$WINE" "$build/tests/windows/dialog_driver.exe" --launch "Z:${build//\//\\}\\bin\\sondrik-desktop.exe" 'Z:\tmp\report' |
      tr -d '\r' | sed -n 's/^launch_to_dialog_ms //p'
  done
}
export -f inner
export build runs
figures=$("$root/scripts/with-xvfb.sh" bash -c inner)
echo "$figures" | tr '\n' ' '
echo
sort -n <<<"$figures" | awk '{ v[NR] = $1 } END { printf "launch_to_dialog_ms median %d (range %d to %d, %d runs)\n", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
