#!/usr/bin/env bash
# Runs a Windows test program under Wine on a virtual X display, in the private namespaces and with
# the fresh prefix of wine-sandbox.sh, and gives its exit status.
#
#   run_under_wine.sh SOURCE_DIR PROGRAM [ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-sandbox.sh"
wine_sandbox "$0" "$@"
source_dir=$1
shift
wine_prefix
"$source_dir/scripts/with-xvfb.sh" "$WINE" "$@"
