#!/usr/bin/env bash
# Takes the screenshots that the README shows: the selection dialog, the progress window of a run
# that waits, the report window, a help page that the report links to, and the watch window, as PNG files in
# docs/screenshots/. The program runs on a virtual X display (Xvfb) inside a private network
# namespace (scripts/isolated.sh); the tour it takes (tests/gui/DesktopTour.cpp) builds a small LAN
# with a hub in a namespace of its own within.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-xvfb
build=${SONDRIK_BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDRIK_BUILD_GUI=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target desktop_tour watch_tour

out=docs/screenshots
mkdir -p "$out"
scripts/isolated.sh scripts/with-xvfb.sh "$build/tests/gui/desktop_tour" --screenshots "$out"
# The watch window on a hub and five applications (tests/gui/WatchTour.cpp).
scripts/isolated.sh scripts/with-xvfb.sh "$build/tests/gui/watch_tour" --screenshot "$out/watch.png"
echo "Screenshots in $out:" >&2
ls -1 "$out" >&2

# The Windows desktop program under Wine (its look is Wine's), when a Windows build is there
# (scripts/windows.sh makes build/windows): the dialog, the progress window, the error box, the
# report window and the live watch, driven by tests/windows/dialog_driver.exe and watch_driver.exe
# on a virtual display in a private network namespace; then the report that its complete run showed, as a Chromium-based browser draws it (Qt
# WebEngine: Wine has no browser engine here, and its report window stands empty).
windows=${SONDRIK_WINDOWS_BUILD_DIR:-build/windows}
if [[ -f $windows/bin/sondrik-desktop.exe && -f $windows/tests/windows/dialog_driver.exe ]]; then
  cmake --build "$windows" --target sondrik-desktop dialog_driver windows_linux_fakes
  tests/wine/make-prefix.sh "$windows/wine-template"
  SONDRIK_SCREENSHOTS=$PWD/$out tests/wine/wine-run.sh --template "$windows/wine-template" --script -- \
    tests/windows/desktop_dialog_test.sh "$windows/bin/sondrik-desktop.exe" "$windows/tests/windows/dialog_driver.exe" \
    "$windows/tests/windows/fake_hub" "$windows/tests/windows/fake_app" "$PWD"
  # The live watch's window: three applications, one of them ended, another selected.
  cmake --build "$windows" --target watch_driver
  SONDRIK_SCREENSHOTS=$PWD/$out tests/wine/wine-run.sh --template "$windows/wine-template" --script -- \
    tests/windows/desktop_watch_test.sh "$windows/bin/sondrik-desktop.exe" "$windows/tests/windows/watch_driver.exe" \
    "$windows/tests/windows/fake_hub" "$windows/tests/windows/fake_app" "$PWD"
  cmake --build "$build" --target page_snapshot
  QTWEBENGINE_DISABLE_SANDBOX=1 scripts/with-xvfb.sh "$build/tests/gui/page_snapshot" \
    "$out/windows-report/zavtest.html" "$out/windows-report.png"
  rm -rf "$out/windows-report"
  ls -1 "$out"/windows-*.png >&2
else
  echo "No Windows build in $windows (scripts/windows.sh makes one): no Windows screenshots." >&2
fi
