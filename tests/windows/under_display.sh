# Runs a Windows program under Wine on a virtual X display (Wine makes real windows there):
# tests/wine/wine-run.sh --template PREFIX --script -- under_display.sh SOURCE_DIR PROGRAM [ARG...]
set -euo pipefail
source_dir=$1
shift
"$source_dir/scripts/with-xvfb.sh" "$WINE" "$@"
