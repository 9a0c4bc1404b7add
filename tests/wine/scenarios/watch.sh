#!/usr/bin/env bash
# sondrik.exe --watch --json as a user runs it under Wine, against the hub built for Windows and two
# Linux applications that answer its heartbeat request: both appear with their fields, the stream is
# valid JSON Lines with a summary at the end, and the hub hears the end heartbeat that the watch
# sends when --for has passed.
#
#   watch.sh SONDRIK_EXE ZAVHUB_EXE FAKE_APP      (run by wine-run.sh --script)
set -euo pipefail
sondrik=$1 hub=$2 app=$3

source "$(dirname "${BASH_SOURCE[0]}")/peers.sh"

work=/tmp/watch
mkdir -p "$work"
cd "$work"

start hub.out "$WINE" "$hub"
start app1.out "$app" source=acme-lamp.hall port=41001 version=2.1.0 interval=5 reply=hbeat.app
start app2.out "$app" source=brite-blinds.bedroom port=41002 version=0.9 interval=15 reply=hbeat.basic

status=0
"$WINE" "$sondrik" --watch --json --for 6 >out.jsonl 2>err.txt || status=$?
if [[ $status != 0 ]]; then
    echo "sondrik.exe --watch ended with $status" >&2
    cat out.jsonl err.txt >&2
    exit 1
fi
tr -d '\r' <out.jsonl >events.jsonl
expect() {
    if ! grep -qF "$1" events.jsonl; then
        echo "no line with: $1" >&2
        cat events.jsonl >&2
        exit 1
    fi
}
expect '"event":"appeared","time":'
expect '"source":"acme-lamp.hall","address":"127.0.0.1","port":41001,"interval_minutes":5,"version":"2.1.0","schema":"hbeat.app","state":"alive","messages":1}'
expect '"source":"brite-blinds.bedroom","address":"127.0.0.1","port":41002,"interval_minutes":15,"version":"0.9","schema":"hbeat.basic","state":"alive","messages":1}'
expect '"event":"summary"'
expect '"sources":2,"alive":2,'
expect '"system_drops":null'
# Every line is JSON.
python3 -c 'import json, sys; [json.loads(line) for line in open(sys.argv[1])]' events.jsonl
# The end heartbeat, as the hub printed it in hex: "hbeat.end" and our source.
ended=0
for _ in $(seq 50); do
    if grep -q '68626561742e656e64' hub.out && grep -q '7a69622d736f6e6472696b2e6f6e65' hub.out; then
        ended=1
        break
    fi
    sleep 0.1
done
if [[ $ended != 1 ]]; then
    echo "the hub never heard the end heartbeat" >&2
    exit 1
fi
echo "both applications appeared; the hub heard the end heartbeat"
