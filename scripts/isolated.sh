#!/usr/bin/env bash
# Runs a command in a private network namespace, cut off from this machine's real network: only a
# loopback interface, on which the default broadcast address 255.255.255.255 stays. sondrik
# broadcasts to that address, so this is how it runs on a machine whose network must not see it.
# Works as root, or as a user where unprivileged user namespaces are allowed.
set -euo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

inner='ip link set lo up && ip route add 255.255.255.255/32 dev lo src 127.0.0.1 && exec "$@"'
if [[ $(id -u) -eq 0 ]]; then
  namespaces=(--net --mount --propagation private)
else
  namespaces=(--user --map-root-user --net --mount --propagation private)
fi
if ! unshare "${namespaces[@]}" true 2>/dev/null; then
  echo "$0: cannot create a private network namespace here." >&2
  echo "Run as root, or allow user namespaces (sysctl kernel.unprivileged_userns_clone=1)." >&2
  exit 1
fi
exec unshare "${namespaces[@]}" bash -c "$inner" isolated "$@"
