#!/usr/bin/env bash
# Launch to dialog shown for the Windows desktop program as users get it: sondrik-desktop.exe as the
# installer holds it (stripped; taken out of the built .msi with msiextract), against a minimal Win32
# dialog of the same resource, stripped the same way (bench/windows/MinimalDialog.cpp), under the
# same Wine. dialog_driver.exe --launch starts each, times it to its dialog visible and presses Exit;
# PAIRS interleaved pairs (default 15), the order swapped every pair, on one virtual display with one
# warm wineserver, in private namespaces (tests/wine/wine-run.sh). Prints each side's median and
# range and the median of the pairs' ratios, with the machine's load average. Goal: at most 1.5x.
#
#   bench/windows_desktop_launch.sh [BUILD_DIR] [PAIRS]      # BUILD_DIR: build/windows, configured
#                                                            # by scripts/windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/windows}")
pairs=${2:-15}
if [[ ${SONDRIK_WINE_INSIDE:-} != 1 ]]; then
  cmake --build "$build" --target msi dialog_driver minimal_win32_dialog
  # What the installer holds, in the build tree (the namespaces of the run have a /tmp of their own).
  stage=$build/bench-launch
  rm -rf "$stage"
  mkdir -p "$stage/msi"
  (cd "$stage/msi" && msiextract "$(ls "$build"/sondrik-*-x64.msi | head -1)" >/dev/null)
  program=$(find "$stage/msi" -name sondrik-desktop.exe | head -1)
  [[ -n $program ]] || { echo "${0##*/}: the installer holds no sondrik-desktop.exe" >&2; exit 1; }
  cp "$program" "$stage/sondrik-desktop.exe"
  x86_64-w64-mingw32-strip --strip-all -o "$stage/minimal_win32_dialog.exe" "$build/bench/windows/minimal_win32_dialog.exe"
  exec "$root/tests/wine/wine-run.sh" --template "$build/wine-template" --script -- "$0" "$build" "$pairs"
fi
mkdir -p /tmp/report
inner() {
  "$WINESERVER" -p
  local stage="Z:${build//\//\\}\\bench-launch" i
  launch() { # NAME EXE
    "$WINE" "$build/tests/windows/dialog_driver.exe" --launch "$stage\\$2" 'Z:\tmp\report' |
      tr -d '\r' | sed -n "s/^launch_to_dialog_ms /$1 /p"
  }
  echo "load $(cut -d' ' -f1 /proc/loadavg)"
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2 == 0)); then
      launch baseline minimal_win32_dialog.exe
      launch program sondrik-desktop.exe
    else
      launch program sondrik-desktop.exe
      launch baseline minimal_win32_dialog.exe
    fi
  done
  echo "load $(cut -d' ' -f1 /proc/loadavg)"
}
export -f inner
export build pairs
figures=$("$root/scripts/with-xvfb.sh" bash -c inner)

median() { awk -v name="$1" '$1 == name { print $2 }' <<<"$figures" | sort -g |
  awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { awk -v name="$1" '$1 == name { print $2 }' <<<"$figures" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
# The pairs' ratios, program over baseline, in the order they were taken.
figures+=$'\n'$(paste <(awk '$1 == "program" { print $2 }' <<<"$figures") <(awk '$1 == "baseline" { print $2 }' <<<"$figures") |
  awk '{ printf "ratio %.3f\n", $1 / $2 }')
echo "load average at the start and the end: $(awk '$1 == "load" { printf "%s ", $2 }' <<<"$figures")"
printf '%-40s %10s %14s\n' "launch to dialog shown, $pairs pairs" "median ms" "(range)"
printf '%-40s %10s %14s\n' "  sondrik-desktop.exe (from the .msi)" "$(median program)" "($(range program))"
printf '%-40s %10s %14s\n' "  minimal Win32 dialog, same resource" "$(median baseline)" "($(range baseline))"
printf '%-40s %10s %14s\n' "  ratio of each pair (goal <= 1.5)" "$(median ratio)x" "($(range ratio))"
