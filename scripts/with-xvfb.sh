#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb, 1024x768, 24-bit colour, not listening on
# the network), which goes when the command ends. `scripts/install-deps.sh --with-xvfb` installs Xvfb.
set -euo pipefail

if [[ $# -eq 0 ]]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "$0: Xvfb is missing; scripts/install-deps.sh --with-xvfb installs it." >&2
  exit 1
fi

scratch=$(mktemp -d)
xvfb=
finish() {
  if [[ -n "$xvfb" ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap finish EXIT

# Xvfb picks a free display and writes its number to descriptor 3 once it takes clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [[ -s "$scratch/display" ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -s "$scratch/display" ]]; then
  echo "$0: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi

status=0
DISPLAY=":$(head -n1 "$scratch/display")" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
