# Sourced by the Windows tests that run programs under Wine. `wine_sandbox "$0" "$@"` re-runs the
# calling script in private network and mount namespaces (nothing it sends can leave: only a
# loopback interface, on which the default broadcast address stays), with a tmpfs of its own on
# /tmp. Wine's sockets are made by the wineserver, not by the program, and the wineserver's socket
# lies under /tmp/.wine-UID: with a private /tmp no wineserver from outside can be reached, so the
# one that serves these programs is started in here, in this network namespace.
# `wine_prefix` then makes a fresh Wine prefix under /tmp, `wine_check_isolated` proves that its
# wineserver runs in this network namespace, and the EXIT trap ends that wineserver.

wine_sandbox() {
  local script=$1
  shift
  if [[ ${SONDRIK_IN_WINE_SANDBOX:-} != 1 ]]; then
    if ! unshare --net --mount --propagation private true 2>/dev/null; then
      echo "SKIP: cannot create private network and mount namespaces here (needs root)" >&2
      exit 77
    fi
    exec unshare --net --mount --propagation private env SONDRIK_IN_WINE_SANDBOX=1 bash "$script" "$@"
  fi
  mount -t tmpfs -o mode=1777 sondrik-wine /tmp
  ip link set lo up
  ip route add 255.255.255.255/32 dev lo src 127.0.0.1
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  export WINEPREFIX=/tmp/wineprefix
  WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
  WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
  trap wine_sandbox_end EXIT
}

wine_sandbox_end() {
  local status=$?
  if [[ -d $WINEPREFIX ]]; then
    "$WINESERVER" -k 2>/dev/null || true
  fi
  exit "$status"
}

# A new prefix, made headless; about 10 s. SONDRIK_WINE_PREFIX_TEMPLATE names a prefix to copy
# instead (the copy gets a wineserver of its own all the same: its server socket is keyed by the
# copy's folder, under this private /tmp).
wine_prefix() {
  if [[ -n ${SONDRIK_WINE_PREFIX_TEMPLATE:-} && -d ${SONDRIK_WINE_PREFIX_TEMPLATE} ]]; then
    cp -a "$SONDRIK_WINE_PREFIX_TEMPLATE" "$WINEPREFIX"
  else
    "$WINE" wineboot -i >/dev/null 2>&1 || true
    "$WINESERVER" -w
  fi
  [[ -f $WINEPREFIX/system.reg ]] || { echo "FAIL: no Wine prefix could be made" >&2; exit 1; }
}

# Every wineserver of our prefix runs in this network namespace; there is at least one.
wine_check_isolated() {
  local ours found=0 pid
  ours=$(readlink /proc/self/ns/net)
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == *wineserver* ]] || continue
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    if [[ $(readlink "/proc/$pid/ns/net") != "$ours" ]]; then
      echo "FAIL: the wineserver $pid of $WINEPREFIX runs outside this network namespace" >&2
      exit 1
    fi
    found=1
  done
  [[ $found == 1 ]] || { echo "FAIL: no wineserver of $WINEPREFIX is running" >&2; exit 1; }
  echo "ok the wineserver runs in the test's own network namespace"
}

# A Linux path as Wine's Z: drive names it.
winpath() {
  printf 'Z:%s' "${1//\//\\}"
}

# Starts a fake hub (or app) and waits for its "ready" line.
start_fake() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 100); do
    grep -q ready "$log" 2>/dev/null && { echo "$pid"; return 0; }
    sleep 0.05
  done
  echo "FAIL: $* did not get ready" >&2
  exit 1
}
