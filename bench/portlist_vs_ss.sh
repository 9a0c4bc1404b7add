#!/usr/bin/env bash
# How long our port lister takes next to `ss -tuapn`, both run as whole processes the way sondrik
# runs the lister, while a few hundred sockets are open. Everything happens in a private network
# namespace (scripts/isolated.sh); /proc/*/fd of every process on the machine is scanned as usual.
#
#   bench/portlist_vs_ss.sh [BUILD_DIR] [RUNS] [SOCKETS]
#
# BUILD_DIR is a release tree with the tests built (default build/release, as scripts/run.sh makes
# it; `cmake --build build/release --target portlist socket_holder` builds what is needed); RUNS per program (default 201, interleaved); SOCKETS open during
# the runs (default 400: a quarter each of UDP/IPv4, UDP/IPv6, TCP/IPv4 and TCP/IPv6 listeners).
# Prints the median and quartiles of each program's wall-clock time in milliseconds, and those of
# /bin/true, the cost of starting any process on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
runs=${2:-201}
sockets=${3:-400}
lister=$build/libexec/sondrik/portlist
holder=$build/tests/net/socket_holder
for program in "$lister" "$holder"; do
  [[ -x "$program" ]] || { echo "$0: $program is missing: build $build first" >&2; exit 1; }
done
lister=$(realpath "$lister")
holder=$(realpath "$holder")

if [[ "${SONDRIK_BENCH_ISOLATED:-}" != 1 ]]; then
  exec env SONDRIK_BENCH_ISOLATED=1 scripts/isolated.sh "$0" "$build" "$runs" "$sockets"
fi

quarter=$((sockets / 4))
first=20000
last=$((first + quarter - 1))
work=$(mktemp -d)
coproc HOLDER { exec "$holder" "udp4:$first-$last" "udp6:$first-$last" "tcp4:$first-$last" "tcp6:$first-$last"; }
holder_pid=$HOLDER_PID
trap 'kill "$holder_pid" 2>/dev/null; wait "$holder_pid" 2>/dev/null; rm -rf "$work"' EXIT
read -r ready <&"${HOLDER[0]}"
[[ "$ready" == ready ]] || { echo "$0: the socket holder did not start" >&2; exit 1; }

cd "$work"
microseconds() { local t=${EPOCHREALTIME/./}; echo "${t#0}"; }
: > portlist.times
: > ss.times
: > true.times
for ((i = 0; i < runs; i++)); do
  start=$(microseconds); /bin/true; end=$(microseconds)
  echo $((end - start)) >> true.times
  start=$(microseconds); "$lister" /stab ports.txt; end=$(microseconds)
  echo $((end - start)) >> portlist.times
  start=$(microseconds); ss -tuapn > ss.txt; end=$(microseconds)
  echo $((end - start)) >> ss.times
done

summary() {
  sort -n "$1" | awk '{ v[NR] = $1 } END {
    printf "median %.2f ms  (quartiles %.2f .. %.2f ms, %d runs)\n", v[int((NR + 1) / 2)] / 1000,
           v[int((NR + 3) / 4)] / 1000, v[int((3 * NR + 1) / 4)] / 1000, NR }'
}
echo "sockets open: $(($(wc -l < ports.txt))) listed by portlist, $(($(wc -l < ss.txt) - 1)) by ss;" \
     "processes on the machine: $(ls -d /proc/[0-9]* | wc -l)"
echo "portlist /stab ports.txt: $(summary portlist.times)"
echo "ss -tuapn:                $(summary ss.times)"
echo "/bin/true (starting any process costs this much): $(summary true.times)"
