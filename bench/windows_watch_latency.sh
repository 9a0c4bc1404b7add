#!/usr/bin/env bash
# Input to paint in the Windows desktop program's live watch with 10,000 sources, under Wine on a
# virtual display, in private namespaces (tests/wine/wine-run.sh): a fake hub and one fake
# application that answers the watch's heartbeat request as SOURCES applications (default 10000,
# paced to 5,000 a second; a further request brings any that were lost), then watch_driver.exe --measure times a page down, a sort by a header
# click, a filter typed and the filter cleared, ROUNDS times each (default 15), each from the input
# sent to the list painted. Prints the median and the range of each, in microseconds.
#
#   bench/windows_watch_latency.sh [BUILD_DIR] [SOURCES] [ROUNDS]      # BUILD_DIR: build/windows
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/windows}")
sources=${2:-10000}
rounds=${3:-15}
if [[ ${SONDRIK_WINE_INSIDE:-} != 1 ]]; then
  exec "$root/tests/wine/wine-run.sh" --template "$build/wine-template" --script -- "$0" "$build" "$sources" "$rounds"
fi
source "$root/tests/windows/wine-helpers.sh"
mkdir -p /tmp/work
wine_start_server >/dev/null
start_fake /tmp/hub.log "$build/tests/windows/fake_hub" quiet >/dev/null
start_fake /tmp/app.log "$build/tests/windows/fake_app" source=acme-lamp.one port=41001 "sources=$sources" rate=5000 \
  reply=hbeat.app >/dev/null
figures=$("$root/scripts/with-xvfb.sh" "$WINE" "$build/tests/windows/watch_driver.exe" --measure \
  "Z:${build//\//\\}\\bin\\sondrik-desktop.exe" 'Z:\tmp\work' "$sources" "$rounds" | tr -d '\r')
grep -v '_us ' <<<"$figures" || true
for name in scroll sort filter unfilter; do
  sed -n "s/^${name}_us //p" <<<"$figures" | sort -n |
    awk -v name="$name" -v sources="$sources" '{ v[NR] = $1 } END {
      printf "%s_us median %d (range %d to %d, %d rounds, %d sources)\n", name, v[int((NR + 1) / 2)], v[1], v[NR], NR, sources }'
done
