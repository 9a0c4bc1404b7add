#!/usr/bin/env bash
# The whole run of the Windows build against a hub and two applications, as
# tests/net/SondrikRunTest.cpp runs the Linux build: the same settings (imported into the 32-bit
# view by wine-run.sh --reg32), a hub named zavhub that relays, and the same two applications. The
# report must be the Linux build's report for this scenario, byte for byte (golden file), and the
# program must name the Windows process that holds the hub port, and add no line of Linux advice.
#
#   whole-run.sh SONDRIK_EXE ZAVHUB_EXE FAKE_APP GOLDEN      (run by wine-run.sh --script)
#
# The hub is the fake hub built for Windows (zavhub.exe), run under Wine: the port lister can only
# name a Windows process. The applications are the Linux fake applications, across the namespace's
# loopback. Exit 77 (skipped) when the build has no port lister beside sondrik.exe.
set -euo pipefail
sondrik=$1 hub=$2 app=$3 golden=$4

if [[ ! -f "$(dirname "$sondrik")/portlist.exe" ]]; then
    echo "no portlist.exe beside $sondrik: this build has no port lister for Windows; skipped"
    exit 77
fi

source "$(dirname "${BASH_SOURCE[0]}")/peers.sh"

work=/tmp/run
mkdir -p "$work"
cd "$work"

start hub.out "$WINE" "$hub" quiet
# The hub's socket shows in this namespace: the wineserver that made it runs here.
if ! ss -uanp | grep -q '0.0.0.0:3865'; then
    echo "the hub's socket is not in this network namespace" >&2
    ss -uanp >&2
    exit 1
fi
start app1.out "$app" source=acme-lamp.hall port=41001 version=2.1.0 interval=5 reply=hbeat.app pause=200 \
    reply=config.app,version=9.9,interval=7,port=1,remote-ip=10.0.0.9
start app2.out "$app" source=brite-blinds.bedroom port=41002 version=0.9 interval=15 pause=700 reply=hbeat.basic

status=0
"$WINE" "$sondrik" --run >out.txt 2>err.txt || status=$?
if [[ $status != 0 ]]; then
    echo "sondrik.exe --run ended with $status" >&2
    cat out.txt err.txt >&2
    exit 1
fi
if ! cmp zavtest.html "$golden"; then
    diff <(tr -d '\r' <zavtest.html) <(tr -d '\r' <"$golden") >&2 || true
    exit 1
fi
if ! grep -q "is zavhub" out.txt; then
    echo "the hub's program is not named:" >&2
    cat out.txt >&2
    exit 1
fi
# The advice names Windows' places, which are right here: no Linux line follows it.
if ! grep -q "Merrow Manager" out.txt || grep -q "On Linux" out.txt; then
    echo "the Windows build's findings are not the report's own, or carry Linux advice:" >&2
    cat out.txt >&2
    exit 1
fi
echo "same report as the Linux build; hub named zavhub; no Linux advice"
