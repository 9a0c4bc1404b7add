#!/usr/bin/env bash
# Installs what is missing, builds sondrik and runs it inside a private network namespace (see
# scripts/isolated.sh), so its broadcasts never leave this machine. Arguments go to sondrik; without
# any, it opens the dialog, or runs the tests in the terminal when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

args=("$@")
if [[ ${#args[@]} -eq 0 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: running the tests in the terminal (sondrik --run)." >&2
  args=(--run)
fi
exec scripts/isolated.sh "$build/bin/sondrik" "${args[@]}"
