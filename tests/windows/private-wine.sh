#!/usr/bin/env bash
# Runs a Windows program under Wine in a private network namespace, on a private view of a Wine
# prefix, with a wineserver of its own.
#
#   private-wine.sh PREFIX PROGRAM.exe [ARG...]
#
# Wine's sockets belong to the wineserver, not to the program: a wineserver already running for
# the prefix outside the namespace would be reused, and the program's packets would go out on the
# real network. So the namespace gets a private /tmp/.wine-UID (where wineservers are found) and an
# overlay of the prefix (its own folder, so its own server, and the prefix itself stays as made).
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: $0 PREFIX PROGRAM.exe [ARG...]" >&2
  exit 2
fi
if [[ ! -f $1/system.reg ]]; then
  echo "$0: no Wine prefix at $1 (make-wine-prefix.sh makes one)" >&2
  exit 1
fi
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

inner='
set -euo pipefail
base=$1; shift
ip link set lo up
ip route add 255.255.255.255/32 dev lo src 127.0.0.1
mkdir -p "/tmp/.wine-$(id -u)"
mount -t tmpfs -o mode=700 tmpfs "/tmp/.wine-$(id -u)"
view=$(mktemp -d)
mount -t tmpfs tmpfs "$view"
mkdir "$view/upper" "$view/work" "$view/prefix"
mount -t overlay overlay -o "lowerdir=$base,upperdir=$view/upper,workdir=$view/work" "$view/prefix"
export WINEPREFIX=$view/prefix WINEDEBUG=${WINEDEBUG:--all}
status=0
"$@" || status=$?
wineserver -k 2>/dev/null || true
exit $status
'
if [[ $(id -u) -eq 0 ]]; then
  namespaces=(--net --mount --propagation private)
else
  namespaces=(--user --map-root-user --net --mount --propagation private)
fi
exec unshare "${namespaces[@]}" bash -c "$inner" private-wine "$1" "$wine" "${@:2}"
