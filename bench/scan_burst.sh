#!/usr/bin/env bash
# How the application scan copes with many applications answering at once, on a simulated LAN
# (scripts/lan.sh): the fake hub and the program on PC 1, ten fake applications on PCs 2 to 11,
# each answering our heartbeat request as a tenth of the applications (fake_app sources=N), all at
# once. The hub gets a 4 MB receive buffer, so that what the hub drops does not count against us. For 10, 100 and 1,000 applications it prints how many the report lists (goal: all) and the
# wall time of `sondrik --run --tests apps` minus the 5 s that the scan must wait after the last
# answer (goal at 1,000: at most 100 ms) with the program's CPU time, and whether the scan warned of
# answers the system dropped.
#
# The wall time also holds what is not the program: entering the PC's namespace and starting the
# process (the same command with `true` in place of the program, timed in the same rounds and
# printed apart), and the pace at which the fake applications and the one fake hub, which passes
# every answer on to all eleven programs, get the answers out. With SCAN_TRACE=1 every run of the
# program goes through `strace --seccomp-bpf` (stopping at four system calls only), and the
# summary splits the program's time into start-up (start to the request sent), the answers coming
# in (request to the last datagram read), and the end (the last read to the exit, minus the 5 s).
#
#   bench/scan_burst.sh [BUILD_DIR] [RUNS]
#   SCAN_TRACE=1 bench/scan_burst.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a release tree with the tests built (default build/release;
# `cmake --build build/release --target sondrik fake_hub fake_app` builds what is needed); RUNS of
# each size (default 5), the sizes taking turns. Every run starts the hub and the applications
# afresh, so that the hub relays to the live ones only.
set -euo pipefail
trap 'exit 130' INT TERM
self=$(realpath "$0")
cd "$(dirname "$self")/.."
source scripts/lan.sh

build=$(realpath -m "${1:-build/release}")
runs=${2:-5}
wait_ms=5000
sizes=(10 100 1000)
app_pcs=10

trace=${SCAN_TRACE:-0}

if ! lan_inside; then
  for program in bin/sondrik tests/net/fake_hub tests/net/fake_app; do
    [[ -x "$build/$program" ]] || lan_die "$build/$program is missing: build $build first"
  done
  [[ "$trace" != 1 ]] || command -v strace >/dev/null || lan_die "SCAN_TRACE=1 needs strace (apt-get install strace)"
  lan_enter "$self" "$@"
fi

trap lan_down EXIT
mount -t tmpfs -o mode=0755 bench /tmp
work=/tmp
lan_write_usual_store "$work/registry.reg"
lan_up $((app_pcs + 1))

# What entering PC 1 and starting a process cost without the program: "harness WALL_MS".
harness_once() {
  local TIMEFORMAT='%3R' wall
  wall=$( { time lan_on 1 env -C "$work" ZAV_REGISTRY="$work/registry.reg" true; } 2>&1 )
  awk -v wall="$wall" 'BEGIN { printf "harness %.1f\n", wall * 1000 }'
}

# One run with SIZE applications: "SIZE WALL_MS LISTED DROP_WARNINGS CPU_MS", and with SCAN_TRACE=1
# a line "trace SIZE START_MS ANSWERS_MS END_MS" before it.
run_once() {
  local size=$1 pc pids=()
  lan_start 1 "$work/hub.out" "$build/tests/net/fake_hub" buffer=4194304 quiet
  pids+=($!)
  lan_wait_for_line "$work/hub.out" ready 10
  for ((pc = 2; pc <= app_pcs + 1; pc++)); do
    lan_start "$pc" "$work/app$pc.out" "$build/tests/net/fake_app" "source=acme-app$pc.n" \
      "bind=$(lan_address "$pc")" "sources=$((size / app_pcs))" reply=hbeat.app
    pids+=($!)
  done
  for ((pc = 2; pc <= app_pcs + 1; pc++)); do
    lan_wait_for_line "$work/app$pc.out" ready 10
  done
  rm -f "$work/zavtest.html"
  local TIMEFORMAT='%3R %3U %3S' wall tracer=()
  [[ "$trace" != 1 ]] ||
    tracer=(strace --seccomp-bpf -f -ttt -e trace=execve,sendto,recvmmsg,exit_group -o "$work/trace")
  wall=$( { time lan_on 1 env -C "$work" ZAV_REGISTRY="$work/registry.reg" "${tracer[@]}" "$build/bin/sondrik" --run --tests apps \
    >/dev/null 2>"$work/err"; } 2>&1 ) || { cat "$work/err" >&2; lan_die "the scan failed"; }
  if [[ "$trace" == 1 ]]; then
    # The first exec, the request, the last read that brought datagrams, the exit.
    awk -v size="$size" -v offset="$wait_ms" '
      /execve\(/ && !start { start = $2 }
      /sendto\(.*zav-cmnd/ { request = $2 }
      /recvmmsg\(/ && !/EAGAIN/ { last = $2 }
      /exit_group/ { end = $2 }
      END { printf "trace %d %.1f %.1f %.1f\n", size, (request - start) * 1000, (last - request) * 1000,
                   (end - last) * 1000 - offset }' "$work/trace"
  fi
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  local listed warned
  listed=$(grep -c '>Source: ' "$work/zavtest.html" || true)
  warned=$(grep -c 'The system dropped Zav messages' "$work/zavtest.html" || true)
  set -- $wall
  awk -v size="$size" -v wall="$1" -v cpu="$(awk -v u="$2" -v s="$3" 'BEGIN { print u + s }')" \
    -v listed="$listed" -v warned="$warned" -v offset="$wait_ms" \
    'BEGIN { printf "%d %.1f %d %d %.1f\n", size, wall * 1000 - offset, listed, warned, cpu * 1000 }'
}

echo "The application scan on a simulated LAN: the hub and the program on PC 1, applications on PCs 2 to" \
     "$((app_pcs + 1)), all answering at once; $runs runs of each size, taking turns" >&2
for ((round = 0; round < runs; round++)); do
  harness_once
  for size in "${sizes[@]}"; do
    run_once "$size"
  done
done > "$work/runs"

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

echo
printf '%-14s %-40s %-16s %s\n' "applications" "wall time minus ${wait_ms} ms (median, min..max)" "CPU (median)" \
  "listed (min..max), drop warnings"
for size in "${sizes[@]}"; do
  awk -v size="$size" '$1 == size { print $2 }' "$work/runs" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%s %s %s\n", v[int((NR + 1) / 2)], v[1], v[NR] }' > "$work/wall"
  awk -v size="$size" '$1 == size { print $3 }' "$work/runs" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%s %s\n", v[1], v[NR] }' > "$work/listed"
  cpu=$(awk -v size="$size" '$1 == size { print $5 }' "$work/runs" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  warnings=$(awk -v size="$size" '$1 == size { n += $4 } END { print n + 0 }' "$work/runs")
  read -r median low high < "$work/wall"
  read -r fewest most < "$work/listed"
  printf '%-14s %8.1f ms  (%.1f .. %.1f)%14s %8.1f ms      %d .. %d of %d, %d\n' "$size" "$median" "$low" "$high" "" \
    "$cpu" "$fewest" "$most" "$size" "$warnings"
done
harness=$(awk '$1 == "harness" { print $2 }' "$work/runs" | median)
printf '\nof which the harness alone (entering PC 1, starting a process): %.1f ms (median)\n' "$harness"
if [[ "$trace" == 1 ]]; then
  printf '\n%-14s %-18s %-36s %s\n' "applications" "start to request" "request to the last answer read" \
    "last read to exit minus ${wait_ms} ms (medians)"
  for size in "${sizes[@]}"; do
    start=$(awk -v size="$size" '$1 == "trace" && $2 == size { print $3 }' "$work/runs" | median)
    answers=$(awk -v size="$size" '$1 == "trace" && $2 == size { print $4 }' "$work/runs" | median)
    end=$(awk -v size="$size" '$1 == "trace" && $2 == size { print $5 }' "$work/runs" | median)
    printf '%-14s %8.1f ms %9s %8.1f ms %27s %8.1f ms\n' "$size" "$start" "" "$answers" "" "$end"
  done
fi
