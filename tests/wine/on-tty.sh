#!/usr/bin/env bash
# Runs a command on a pseudo-terminal of its own (script(1)), so that a Windows program under Wine
# has a console with input, as in a terminal window, and gives its exit status.
#   on-tty.sh COMMAND [ARGS...]
set -euo pipefail
exec script -qec "$(printf '%q ' "$@")" /dev/null
