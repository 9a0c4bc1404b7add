#!/usr/bin/env bash
# Figures of the desktop program as users run it: the default (Release) build installed with
# `cmake --install` into a scratch prefix, on a real X server (Xvfb), timed from outside by
# bench/desktop/WindowWatch.cpp, which changes nothing in the program.
#
#   launch   from just before the program starts to its dialog's first pixels on the screen, in
#            interleaved pairs with a minimal Qt Widgets dialog of the same layout built and
#            installed the same way (bench/desktop/MinimalDialog.cpp), the order swapped every pair;
#            each side's median and range, and the median of the pairs' ratios. Goal: at most 1.5x.
#   report   from the report file in place (the kernel tells the watcher of the folder) to the report
#            window painted with the report (the last change of its pixels before they keep still
#            for 1.5 s), after a quick run (Network Settings alone: the run takes milliseconds) and
#            after a full run (every test, the scan's 5 s included), taken in turns.
#            Goal: at most 100 ms after either.
#
# The runs take place in a private network namespace (scripts/isolated.sh) holding the Xvfb, with a
# registry store of a freshly installed PC and no hub. The machine's load average is printed at the
# start and the end: the figures are only as quiet as the machine.
#
#   bench/desktop_figures.sh [BUILD_DIR] [PAIRS] [REPORT_RUNS]   default build/release, 15, 7
#   bench/desktop_figures.sh --measure PROGRAM BASELINE WATCHER PAIRS REPORT_RUNS
#       the measuring part alone, for programs installed elsewhere (an older build, say); it must
#       run on an X display inside a private network namespace, as the first form arranges.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

median() { # NAME FILE: the median of the values of the lines "NAME VALUE"
  awk -v name="$1" '$1 == name { print $2 }' "$2" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

range() { # NAME FILE: the smallest and the largest
  awk -v name="$1" '$1 == name { print $2 }' "$2" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'
}

measure() { # PROGRAM BASELINE WATCHER PAIRS REPORT_RUNS
  local program=$1 baseline=$2 watcher=$3 pairs=$4 runs=$5
  local work figures
  work=$(mktemp -d)
  figures=$work/figures
  # shellcheck source=scripts/lan.sh
  source scripts/lan.sh
  lan_write_usual_store "$work/registry.reg"
  export ZAV_REGISTRY=$work/registry.reg
  mkdir "$work/reports"
  cd "$work/reports"
  echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

  # One sample; nothing when the watcher fails or takes longer than a minute (what it and the program
  # say on standard error goes to a log in the scratch folder), so that one bad sample costs the
  # figures no more than itself.
  sample() {
    timeout 60 "$watcher" "$@" 2>>"$work/watcher.log" || { echo "(a sample failed: $*)" >&2; true; }
  }
  local i program_ms baseline_ms
  for ((i = 0; i < pairs; i++)); do
    if ((i % 2 == 0)); then
      baseline_ms=$(sample launch "$baseline" | awk '{ print $2 }')
      program_ms=$(sample launch "$program" | awk '{ print $2 }')
    else
      program_ms=$(sample launch "$program" | awk '{ print $2 }')
      baseline_ms=$(sample launch "$baseline" | awk '{ print $2 }')
    fi
    [[ -n $program_ms && -n $baseline_ms ]] || continue
    echo "program $program_ms" >>"$figures"
    echo "baseline $baseline_ms" >>"$figures"
    awk -v p="$program_ms" -v b="$baseline_ms" 'BEGIN { printf "ratio %.3f\n", p / b }' >>"$figures"
  done

  local kind line
  for ((i = 0; i < runs; i++)); do
    for kind in quick full; do
      rm -f zavtest.html
      sample report "$kind" "$program" | while read -r line; do echo "${kind}_$line"; done >>"$figures"
    done
  done
  echo "load average at the end:   $(cut -d' ' -f1-3 /proc/loadavg)"

  echo
  printf '%-44s %10s %17s\n' "launch to dialog painted, $(grep -c '^ratio' "$figures") pairs" "median ms" "(range)"
  printf '%-44s %10s %17s\n' "  $(basename "$program")" "$(median program "$figures")" "($(range program "$figures"))"
  printf '%-44s %10s %17s\n' "  minimal Qt dialog, same layout" "$(median baseline "$figures")" "($(range baseline "$figures"))"
  printf '%-44s %10s %17s\n' "  ratio of each pair (goal <= 1.5)" "$(median ratio "$figures")x" "($(range ratio "$figures"))"
  echo
  printf '%-44s %10s %17s\n' "report file in place to window, $runs runs each" "median ms" "(range)"
  for kind in quick full; do
    printf '%-44s %10s %17s\n' "  $kind run: window first drawn" "$(median "${kind}_written_to_window_ms" "$figures")" \
      "($(range "${kind}_written_to_window_ms" "$figures"))"
    printf '%-44s %10s %17s\n' "  $kind run: report painted (goal <= 100)" "$(median "${kind}_written_to_painted_ms" "$figures")" \
      "($(range "${kind}_written_to_painted_ms" "$figures"))"
  done
  cd /
  rm -rf "$work"
}

if [[ ${1:-} == --measure ]]; then
  shift
  measure "$@"
  exit 0
fi

build=$(realpath -m "${1:-build/release}")
pairs=${2:-15}
runs=${3:-7}
scripts/install-deps.sh --with-xvfb
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONDRIK_BUILD_GUI=ON -DSONDRIK_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target sondrik sondrik-desktop sondrik-report-window portlist window_watch minimal_dialog
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake --install "$build" --prefix "$prefix" --component bench >/dev/null
bench=$prefix/libexec/sondrik-bench
scripts/isolated.sh scripts/with-xvfb.sh "$self" --measure "$prefix/bin/sondrik-desktop" "$bench/minimal_dialog" \
  "$bench/window_watch" "$pairs" "$runs"
