#!/usr/bin/env bash
# The live watch of the Windows desktop program driven as a person would use it, under Wine on a
# virtual X display, in a private network namespace with a hub and two Zav applications that answer
# heartbeat requests: watch_driver.exe plays a third application, reads the window's rows and
# presses its controls (tests/windows/WatchDriver.cpp); this script checks the file that Save
# wrote: JSON Lines of the watch's events schema, the driver's application appearing, changing,
# ending and coming back, as `sondrik.exe --watch --json` writes them.
#
#   tests/wine/wine-run.sh --template PREFIX --script -- \
#     desktop_watch_test.sh PROGRAM DRIVER FAKE_HUB FAKE_APP SOURCE_DIR
#
# With SONDRIK_SCREENSHOTS=DIR (an absolute path) the driver also saves the window there
# (windows-watch.png), with the window frame that Wine draws itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-helpers.sh"

program=$1 driver=$2 fake_hub=$3 fake_app=$4 source_dir=$5
wine_start_server
shots=()
if [[ -n ${SONDRIK_SCREENSHOTS:-} ]]; then
  # No window manager runs on the virtual display: Wine draws the captions and frames itself.
  "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  # reg.exe started the prefix's desktop process before the virtual display is there; a new server
  # starts it again, on the display.
  "$WINESERVER" -k
  "$WINESERVER" -w
  wine_start_server
  mkdir -p /tmp/shots
  shots=("$(winpath /tmp/shots)")
fi

start_fake /tmp/hub.log "$fake_hub" quiet >/dev/null
start_fake /tmp/app1.log "$fake_app" source=acme-lamp.hall port=41001 version=2.1.0 interval=5 reply=hbeat.app >/dev/null
start_fake /tmp/app2.log "$fake_app" source=brite-blinds.bedroom port=41002 version=0.9 interval=15 \
  reply=hbeat.basic >/dev/null
mkdir -p /tmp/work
saved=/tmp/work/events.jsonl

"$source_dir/scripts/with-xvfb.sh" "$WINE" "$driver" "$(winpath "$program")" "$(winpath /tmp/work)" \
  "$(winpath "$saved")" "${shots[@]}" | tee /tmp/driver.log
tr -d '\r' </tmp/driver.log | grep -qx PASS || fail "the driver did not pass"
if [[ -n ${SONDRIK_SCREENSHOTS:-} ]]; then
  cp /tmp/shots/*.png "$SONDRIK_SCREENSHOTS"/
fi

# What Save wrote: the events so far, every line an event of the schema, none a summary (the watch
# was still running).
[[ -s $saved ]] || fail "Save wrote nothing"
/usr/bin/python3 "$source_dir/tests/support/validate_json.py" --lines "$source_dir/docs/watch-events.schema.json" \
  "$saved" || fail "the saved events are not JSON Lines of the watch's schema: $(cat "$saved")"
echo "ok the saved events are JSON Lines of the watch's events schema"
# The driver's application, event by event, as the terminal watch writes them.
/usr/bin/python3 - "$saved" <<'PYTHON' || fail "the saved events are not the watch's: $(cat "$saved")"
import json, sys
events = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
own = [(e["event"], e.get("version"), e.get("state")) for e in events if e.get("source") == "zav-driver.desk"]
expected = [("appeared", "1.0.0", "alive"), ("changed", "1.1.0", "alive"), ("ended", "1.1.0", "ended"),
            ("returned", "1.1.0", "alive")]
assert own == expected, own
change = next(e for e in events if e["event"] == "changed")
assert change["changes"] == {"version": {"old": "1.0.0", "new": "1.1.0"}}, change
lamp = next(e for e in events if e.get("source") == "acme-lamp.hall")
assert (lamp["event"], lamp["port"], lamp["interval_minutes"], lamp["schema"]) == ("appeared", 41001, 5, "hbeat.app"), lamp
assert all(e["event"] != "summary" for e in events)
# A version with a control character and a byte that is no UTF-8: the text as JSON keeps it, and
# its bytes beside it in hex.
odd = next(e for e in events if e.get("source") == "zav-l\u00fcmen.k\u00fcche")
assert (odd["event"], odd["version"], odd["version_bytes"]) == ("appeared", "2.0\u0007\ufffd", "322e3007ff"), odd
PYTHON
echo "ok the saved events tell what happened: appeared, changed, ended, returned; odd bytes kept"
echo PASS
