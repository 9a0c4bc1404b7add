#!/usr/bin/env bash
# Start to exit of the Windows terminal program under Wine, against a minimal program built the
# same way: `sondrik.exe --run --tests ""` (the console set up, the settings and the event source
# read, an empty report written) and a `hello.exe` that prints one line through std::cout, both from
# the same mingw-w64 compiler with the same static runtime, both stripped as the installer strips.
# They run in turns, PAIRS times (default 15) after a warm-up, under one Wine prefix whose
# wineserver is started first and kept alive (`wineserver -p`), in private network and mount
# namespaces (tests/wine/wine-run.sh). Prints the median and the range of each and of the ratio.
#
#   bench/windows_terminal_start.sh [BUILD_DIR] [PAIRS]      # BUILD_DIR: build/windows
#
# The build tree needs sondrik.exe and the Wine prefix the tests start from:
# `cmake --build build/windows --target sondrik` and tests/wine/make-prefix.sh build/windows/wine-template.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/windows}")
pairs=${2:-15}
stage=$build/bench-terminal-start

if [[ ${SONDRIK_WINE_INSIDE:-} != 1 ]]; then
  mkdir -p "$stage"
  cat >"$stage/hello.cpp" <<'CPP'
#include <iostream>
int main()
{
    std::cout << "hello\n";
    return 0;
}
CPP
  x86_64-w64-mingw32-g++-posix -std=c++20 -O3 -static -static-libgcc -static-libstdc++ \
    -o "$stage/hello.exe" "$stage/hello.cpp"
  x86_64-w64-mingw32-strip --strip-all -o "$stage/sondrik.exe" "$build/bin/sondrik.exe"
  x86_64-w64-mingw32-strip --strip-all "$stage/hello.exe"
  exec "$root/tests/wine/wine-run.sh" --template "$build/wine-template" --script -- "$0" "$build" "$pairs"
fi

mkdir -p /tmp/report
cd /tmp/report
"$WINESERVER" -p
hello="Z:${stage//\//\\}\\hello.exe"
sondrik="Z:${stage//\//\\}\\sondrik.exe"

# Milliseconds from the start of the Wine loader to the program's exit.
timed() {
  local start=$EPOCHREALTIME
  "$WINE" "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}

for _ in 1 2 3; do # warm-up: the prefix's files and the DLLs in the page cache
  timed "$hello" >/dev/null
  timed "$sondrik" --run --tests "" >/dev/null
done
: >/tmp/report/figures
for ((pair = 1; pair <= pairs; pair++)); do
  # Alternate which goes first, so that neither always follows the other.
  if ((pair % 2)); then
    h=$(timed "$hello")
    s=$(timed "$sondrik" --run --tests "")
  else
    s=$(timed "$sondrik" --run --tests "")
    h=$(timed "$hello")
  fi
  echo "$h $s" >>/tmp/report/figures
  echo "pair $pair: hello.exe $h ms, sondrik.exe $s ms" >&2
done

summary() { # numbers on standard input, one a line
  sort -g | awk '{ v[NR] = $1 } END { printf "median %.2f (from %.2f to %.2f, %d runs)\n", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "hello.exe, ms:   $(awk '{ print $1 }' /tmp/report/figures | summary)"
echo "sondrik.exe, ms: $(awk '{ print $2 }' /tmp/report/figures | summary)"
echo "ratio per pair:  $(awk '{ printf "%.3f\n", $2 / $1 }' /tmp/report/figures | summary)"
