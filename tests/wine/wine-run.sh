#!/usr/bin/env bash
# Runs a Windows program (or a scenario script) under Wine, isolated as every test of ours is:
#
#   wine-run.sh --template PREFIX [--reg FILE] [--reg32 FILE] [--script] -- PROGRAM [ARGS...]
#
# - A private network namespace (loopback up, the default broadcast address routed to it, nothing
#   else), and a private mount namespace with a /tmp of its own.
# - A Wine prefix of its own: the template PREFIX (made once by make-prefix.sh) seen through an
#   overlay whose changes live in the private /tmp and vanish with the run. So the registry a test
#   imports is its own, and parallel tests never share one.
# - Above all a wineserver of its own. Wine's sockets are made by the wineserver, so a program is
#   isolated only when its wineserver was started inside the same network namespace. Wine finds a
#   running server through a socket under /tmp/.wine-UID named after the prefix; with a private /tmp
#   and a new prefix folder no server from outside can be found, and the one started here lives and
#   dies inside the namespace (it is ended with wineserver -k before the run returns).
#
# --reg FILE imports a .reg file into the 64-bit view, --reg32 FILE into the 32-bit view (the one
# KEY_WOW64_32KEY opens), both with `reg import` before the program starts. --script runs PROGRAM
# as a bash script instead, with WINEPREFIX, WINE (the wine64 loader) and WINESERVER exported.
# The program's exit status is the script's.
set -euo pipefail

if [[ "${SONDRIK_WINE_INSIDE:-}" != 1 ]]; then
    if [[ $(id -u) != 0 ]] && ! unshare --user --map-root-user true 2>/dev/null; then
        echo "wine-run.sh: cannot make private namespaces here" >&2
        exit 77
    fi
    userns=()
    [[ $(id -u) == 0 ]] || userns=(--user --map-root-user)
    SONDRIK_WINE_INSIDE=1 exec unshare "${userns[@]}" --net --mount --propagation private -- "$0" "$@"
fi

template=""
regs=()
script=0
while [[ $# -gt 0 ]]; do
    case "$1" in
        --template) template=$2; shift 2 ;;
        --reg) regs+=("64:$2"); shift 2 ;;
        --reg32) regs+=("32:$2"); shift 2 ;;
        --script) script=1; shift ;;
        --) shift; break ;;
        *) echo "wine-run.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ -n "$template" && -d "$template/drive_c" ]] || { echo "wine-run.sh: no Wine prefix at '$template'" >&2; exit 2; }
[[ $# -gt 0 ]] || { echo "wine-run.sh: no program" >&2; exit 2; }
template=$(realpath "$template")

ip link set lo up
ip route add 255.255.255.255/32 dev lo src 127.0.0.1

source "$(dirname "$(realpath "$0")")/private-tmp.sh"
kept=("$template" "$PWD" "$(realpath "$0")")
for argument in "$@"; do
    [[ $argument == /* ]] && kept+=("$argument")
done
mount_private_tmp "${kept[@]}"
mkdir -p /tmp/wine/upper /tmp/wine/work /tmp/wine/prefix
mount -t overlay wine-prefix -o "lowerdir=$template,upperdir=/tmp/wine/upper,workdir=/tmp/wine/work" /tmp/wine/prefix

export WINEPREFIX=/tmp/wine/prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export WINE=${SONDRIK_WINE:-/usr/lib/wine/wine64}
export WINESERVER=${SONDRIK_WINESERVER:-/usr/lib/wine/wineserver}
cleanup() { "$WINESERVER" -k 2>/dev/null || true; }
trap cleanup EXIT

for entry in "${regs[@]}"; do
    view=${entry%%:*}
    file=${entry#*:}
    "$WINE" reg import "$(realpath "$file")" "/reg:$view" >/dev/null 2>&1 ||
        { echo "wine-run.sh: reg import $file /reg:$view failed" >&2; exit 2; }
done

status=0
if [[ $script == 1 ]]; then
    bash "$@" || status=$?
else
    "$WINE" "$@" || status=$?
fi
exit "$status"
