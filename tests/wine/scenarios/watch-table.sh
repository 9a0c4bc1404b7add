#!/usr/bin/env bash
# sondrik.exe --watch on a console under Wine, as a user runs it in a terminal window (a
# pseudo-terminal gives Wine a console with input): the live table is drawn, and the key `q` ends
# the watch with its summary, as on Linux. Another key does not end it (then the bound below does).
#
#   watch-table.sh WINE_RUN TEMPLATE SONDRIK_EXE
set -euo pipefail
wine_run=$1 template=$2 sondrik=$3
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# The key waits in the terminal until the watch reads it.
status=0
{ sleep 3; printf q; } | timeout 120 "$here/on-tty.sh" "$wine_run" --template "$template" -- "$sondrik" --watch \
    >"$out" 2>&1 || status=$?
screen=$(tr -d '\r' <"$out")
if [[ $status != 0 ]]; then
    echo "sondrik.exe --watch ended with $status (124: q did not end it)" >&2
    cat -v "$out" >&2
    exit 1
fi
for expected in 'SOURCE ' 'summary sources=0'; do
    if ! grep -qF "$expected" <<<"$screen"; then
        echo "no '$expected' on the console" >&2
        cat -v "$out" >&2
        exit 1
    fi
done
