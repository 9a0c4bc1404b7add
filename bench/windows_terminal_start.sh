#!/usr/bin/env bash
# Start to exit of the Windows terminal program under Wine, against a minimal program built the
# same way: `sondrik.exe --run --tests ""` (the console set up, the settings and the event source
# read, an empty report written) and a `hello.exe` that prints one line through std::cout, both from
# the same mingw-w64 compiler with the same static runtime, both stripped as the installer strips.
# They run in turns, PAIRS times (default 15) after a warm-up, under one Wine prefix whose
# wineserver is started first and kept alive (`wineserver -p`), in private network and mount
# namespaces (tests/wine/wine-run.sh). Prints the median and the range of each and of the ratio.
# A third argument names another sondrik.exe (an older build, say) timed in the same turns.
#
#   bench/windows_terminal_start.sh [BUILD_DIR] [PAIRS] [OTHER_SONDRIK_EXE]   # BUILD_DIR: build/windows
#
# The build tree needs sondrik.exe and the Wine prefix the tests start from:
# `cmake --build build/windows --target sondrik` and tests/wine/make-prefix.sh build/windows/wine-template.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/windows}")
pairs=${2:-15}
other=${3:+$(realpath "$3")}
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
  rm -f "$stage/other.exe"
  [[ -z $other ]] || x86_64-w64-mingw32-strip --strip-all -o "$stage/other.exe" "$other"
  exec "$root/tests/wine/wine-run.sh" --template "$build/wine-template" --script -- "$0" "$build" "$pairs"
fi

mkdir -p /tmp/report
cd /tmp/report
"$WINESERVER" -p
hello="Z:${stage//\//\\}\\hello.exe"
sondrik="Z:${stage//\//\\}\\sondrik.exe"
other="Z:${stage//\//\\}\\other.exe"

# Milliseconds from the start of the Wine loader to the program's exit.
timed() {
  local start=$EPOCHREALTIME
  "$WINE" "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
}

programs=(hello sondrik)
[[ -f $stage/other.exe ]] && programs+=(other)
run() {
  case $1 in
    hello) timed "$hello" ;;
    sondrik) timed "$sondrik" --run --tests "" ;;
    other) timed "$other" --run --tests "" ;;
  esac
}

for _ in 1 2 3; do # warm-up: the prefix's files and the DLLs in the page cache
  for program in "${programs[@]}"; do run "$program" >/dev/null; done
done
: >/tmp/report/figures
for ((pair = 1; pair <= pairs; pair++)); do
  # Each turn starts with the next program, so that none always follows the same one.
  declare -A took=()
  for ((i = 0; i < ${#programs[@]}; i++)); do
    program=${programs[(pair + i) % ${#programs[@]}]}
    took[$program]=$(run "$program")
  done
  echo "${took[hello]} ${took[sondrik]} ${took[other]:-0}" >>/tmp/report/figures
  echo "turn $pair: hello.exe ${took[hello]} ms, sondrik.exe ${took[sondrik]} ms${took[other]:+, other ${took[other]} ms}" >&2
  unset took
done

summary() { # numbers on standard input, one a line
  sort -g | awk '{ v[NR] = $1 } END { printf "median %.2f (from %.2f to %.2f, %d runs)\n", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "hello.exe, ms:         $(awk '{ print $1 }' /tmp/report/figures | summary)"
echo "sondrik.exe, ms:       $(awk '{ print $2 }' /tmp/report/figures | summary)"
echo "ratio sondrik/hello:   $(awk '{ printf "%.3f\n", $2 / $1 }' /tmp/report/figures | summary)"
if [[ -f $stage/other.exe ]]; then
  echo "other sondrik.exe, ms: $(awk '{ print $3 }' /tmp/report/figures | summary)"
  echo "ratio other/hello:     $(awk '{ printf "%.3f\n", $3 / $1 }' /tmp/report/figures | summary)"
fi
