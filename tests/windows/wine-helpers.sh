# Sourced by the scenario scripts of the Windows desktop tests, which tests/wine/wine-run.sh runs
# (--script) in private network and mount namespaces with a Wine prefix and a wineserver of their
# own; it exports WINEPREFIX, WINE and WINESERVER.

# The fakes go with the scenario, however it ends.
trap 'kill $(cat /tmp/fakes.pids 2>/dev/null) 2>/dev/null || true' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A Linux path as Wine's Z: drive names it.
winpath() {
  printf 'Z:%s' "${1//\//\\}"
}

# Starts a fake hub or application (Linux programs: Wine's sockets are the host's) and waits for
# its "ready" line; gives its process id.
start_fake() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  local pid=$!
  echo "$pid" >>/tmp/fakes.pids
  for _ in $(seq 100); do
    grep -q ready "$log" 2>/dev/null && { echo "$pid"; return 0; }
    sleep 0.05
  done
  fail "$* did not get ready: $(cat "$log")"
}

# Starts this prefix's wineserver here and keeps it until the run ends (wine-run.sh ends it), so
# that every program of the scenario is served by it, and checks where it runs.
wine_start_server() {
  "$WINESERVER" -p
  wine_check_isolated
}

# Every wineserver that our programs can reach runs in this network namespace, and there is one:
# the programs' sockets, which the wineserver makes, cannot reach the machine's network. A program
# reaches a wineserver through its socket under /tmp, so the servers that count are those that see
# our private /tmp: the ones in this mount namespace.
wine_check_isolated() {
  local net mnt found=0 pid
  net=$(readlink /proc/self/ns/net)
  mnt=$(readlink /proc/self/ns/mnt)
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == *wineserver* ]] || continue
    [[ $(readlink "/proc/$pid/ns/mnt" 2>/dev/null) == "$mnt" ]] || continue
    [[ $(readlink "/proc/$pid/ns/net") == "$net" ]] ||
      fail "the wineserver $pid, which this run's programs use, runs outside its network namespace"
    found=1
  done
  [[ $found == 1 ]] || fail "no wineserver runs for this run"
  echo "ok the wineserver runs in the test's own network namespace"
}
