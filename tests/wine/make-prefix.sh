#!/usr/bin/env bash
# Makes the Wine prefix that every Windows test starts from, headless, once: `wineboot -i`, then a
# wait for the wineserver to save the registry. The runs themselves see it read-only through an
# overlay (wine-run.sh). Made in private namespaces, like every Wine run of ours.
#
#   make-prefix.sh DIR
set -euo pipefail
dir=$1
if [[ -f "$dir/system.reg" && -d "$dir/drive_c/windows/system32" ]]; then
    exit 0
fi
if [[ "${SONDRIK_WINE_INSIDE:-}" != 1 ]]; then
    userns=()
    [[ $(id -u) == 0 ]] || userns=(--user --map-root-user)
    SONDRIK_WINE_INSIDE=1 exec unshare "${userns[@]}" --net --mount --propagation private -- "$0" "$@"
fi
source "$(dirname "$(realpath "$0")")/private-tmp.sh"
mount_private_tmp "$(realpath -m "$dir")" "$(realpath "$0")"
rm -rf "$dir.partial"
mkdir -p "$dir.partial"
export WINEPREFIX=$(realpath "$dir.partial") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=${SONDRIK_WINE:-/usr/lib/wine/wine64}
"$wine" wineboot -i >/dev/null 2>&1
"${SONDRIK_WINESERVER:-/usr/lib/wine/wineserver}" -w
rm -rf "$dir"
mv "$dir.partial" "$dir"
