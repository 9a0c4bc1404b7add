#!/usr/bin/env bash
# How long a whole `sondrik --run` takes (settings, hub, firewall, application scan) on a simulated
# LAN (scripts/lan.sh): the fake hub on the program's PC, three fake applications on three others.
# The scan must wait until 5 s pass without a reply, so the program's own cost is the wall time
# minus those 5 s. Goal: a median of at most 30 ms.
#
#   bench/whole_run.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a release tree with the tests built (default build/release;
# `cmake --build build/release --target sondrik portlist fake_hub fake_app` builds what is needed).
# The programs measured are those a user has: the tree is installed (cmake --install) into
# BUILD_DIR/bench-install first, and the installed sondrik and port lister are run;
# RUNS of each kind (default 9). To show where the time goes it also times, in the same rounds:
# the program doing no test at all (start, system log, report file), each test run
# alone, and the port lister alone as the hub test starts it. The applications answer at once, so
# the last reply comes within a millisecond of the request.
#
# The measuring loop runs on the program's PC itself, so entering the PC costs nothing per run.
set -euo pipefail
trap 'exit 130' INT TERM
self=$(realpath "$0")
cd "$(dirname "$self")/.."
source scripts/lan.sh

build=$(realpath -m "${1:-build/release}")
installed=$build/bench-install
runs=${2:-9}
wait_ms=5000

# On PC 1: RUNS rounds of every kind, interleaved; one line "KIND WALL_MS CPU_MS" per run, CPU
# being user and system time of the program and of the port lister it waits for.
measure() {
  local sondrik=$installed/bin/sondrik lister=$installed/libexec/sondrik/portlist
  local -a kinds=(none settings hub firewall apps all portlist)
  local round kind status times
  local TIMEFORMAT='%3R %3U %3S'
  for ((round = 0; round < runs; round++)); do
    for kind in "${kinds[@]}"; do
      rm -f zavtest.html ports.txt
      status=0
      times=$( { time case $kind in
        none) "$sondrik" --run --tests "" >/dev/null 2>err || status=$? ;;
        all) "$sondrik" --run >/dev/null 2>err || status=$? ;;
        portlist) "$lister" /stab ports.txt 2>err || status=$? ;;
        *) "$sondrik" --run --tests "$kind" >/dev/null 2>err || status=$? ;;
      esac
      echo "status $status" >&2; } 2>&1 )
      # "WALL USER SYSTEM", then "status N".
      if [[ $times != *$'\n'"status 0" ]]; then
        echo "${0##*/}: the run '$kind' failed: ${times##*$'\n'}" >&2
        cat err >&2
        exit 1
      fi
      if [[ $kind == all && $(grep -c '>Source: ' zavtest.html) -ne 3 ]]; then
        echo "${0##*/}: a whole run did not list the three applications:" >&2
        cat zavtest.html >&2
        exit 1
      fi
      echo "$kind ${times%%$'\n'*}"
    done
  done | awk '{ printf "%s %.3f %.3f\n", $1, $2 * 1000, ($3 + $4) * 1000 }'
}

if [[ "${SONDRIK_BENCH_MEASURE:-}" == 1 ]]; then
  cd "$SONDRIK_BENCH_WORK"
  measure
  exit 0
fi

if ! lan_inside; then
  for program in bin/sondrik libexec/sondrik/portlist tests/net/fake_hub tests/net/fake_app; do
    [[ -x "$build/$program" ]] || lan_die "$build/$program is missing: build $build first"
  done
  rm -rf "$installed"
  cmake --install "$build" --prefix "$installed" >/dev/null
  lan_enter "$self" "$@"
fi

trap lan_down EXIT
# Scratch files on a tmpfs that only this mount namespace sees, on a folder of the build tree
# rather than over /tmp, which may hold the checkout.
work=$build/bench-scratch
mkdir -p "$work"
mount -t tmpfs -o mode=0755 bench "$work"

lan_write_usual_store "$work/registry.reg"
cp "$build/tests/net/fake_hub" "$work/zavhub"

lan_up 4
lan_start 1 "$work/hub.out" "$work/zavhub"
lan_wait_for_line "$work/hub.out" ready 10
for pc in 2 3 4; do
  address=$(lan_address "$pc")
  lan_start "$pc" "$work/app$pc.out" "$build/tests/net/fake_app" "source=acme-app$pc.bench" "bind=$address" \
    reply=hbeat.app
  lan_wait_for_line "$work/app$pc.out" ready 10
  lan_wait_for_line "$work/hub.out" "datagram ${address//./\\.}:[0-9]+ .*" 10
done
# The hub's log would grow with every run; from here on it only needs to relay.
: > "$work/hub.out"

echo "The installed sondrik (in $installed) --run on a simulated LAN: a hub and the program on PC 1, three applications on PCs 2 to 4;" \
     "$runs runs of each kind, interleaved (this takes about $((runs * 2 * 6 / 60 + 1)) minutes)" >&2
lan_on 1 env SONDRIK_BENCH_MEASURE=1 SONDRIK_BENCH_WORK="$work" ZAV_REGISTRY="$work/registry.reg" \
  bash "$self" "$build" "$runs" > "$work/times"

# Median and quartiles of one kind's wall time in milliseconds, less OFFSET_MS, and its median CPU time.
summary() {
  local kind=$1 offset_ms=$2
  awk -v kind="$kind" -v offset="$offset_ms" '$1 == kind { print $2 - offset }' "$work/times" | sort -g |
    awk '{ v[NR] = $1 } END {
      printf "median %7.2f ms  (quartiles %7.2f .. %7.2f, %d runs)", v[int((NR + 1) / 2)],
             v[int((NR + 3) / 4)], v[int((3 * NR + 1) / 4)], NR }'
  awk -v kind="$kind" '$1 == kind { print $3 }' "$work/times" | sort -g |
    awk '{ v[NR] = $1 } END { printf "   CPU %6.2f ms\n", v[int((NR + 1) / 2)] }'
}
echo
echo "Whole run, wall time minus the scan's ${wait_ms} ms:   $(summary all $wait_ms)"
echo
echo "Where it goes (each on its own, same rounds):"
echo "  no test (start, system log, report file):     $(summary none 0)"
echo "  --tests settings:                             $(summary settings 0)"
echo "  --tests hub:                                  $(summary hub 0)"
echo "    the port lister alone, as the hub test runs it: $(summary portlist 0)"
echo "  --tests firewall:                             $(summary firewall 0)"
echo "  --tests apps, minus ${wait_ms} ms:                 $(summary apps $wait_ms)"
echo "(CPU: user and system time of the program and the port lister. Wall time beyond it is waiting:"
echo " for the network, for the port lister to start, or for a core on a busy machine.)"
