#!/usr/bin/env bash
# Makes a Wine prefix for the Windows tests, headless, unless it is there already. Its wineserver
# runs in a namespace of its own and is gone when this ends, so none is left for the tests to reuse.
#
#   make-wine-prefix.sh PREFIX
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 PREFIX" >&2
  exit 2
fi
prefix=$(realpath -m "$1")
[[ -f $prefix/system.reg ]] && exit 0
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
mkdir -p "$(dirname "$prefix")"
if [[ $(id -u) -eq 0 ]]; then
  namespaces=(--net --mount --propagation private)
else
  namespaces=(--user --map-root-user --net --mount --propagation private)
fi
# Made under a temporary name and renamed, so that a prefix cut off half-way is never taken for one.
unshare "${namespaces[@]}" bash -c '
set -euo pipefail
mkdir -p "/tmp/.wine-$(id -u)"
mount -t tmpfs -o mode=700 tmpfs "/tmp/.wine-$(id -u)"
export WINEPREFIX=$1.making WINEDEBUG=-all
rm -rf "$WINEPREFIX"
"$2" wineboot -i >/dev/null 2>&1
wineserver -w
' make-wine-prefix "$prefix" "$wine"
mv "$prefix.making" "$prefix"
