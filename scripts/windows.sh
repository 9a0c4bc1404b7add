#!/usr/bin/env bash
# The Windows build: installs what is missing (mingw-w64 with POSIX threads, wine64, GoogleTest's
# source; msitools, wixl and Xvfb for the desktop program's installer and tests;
# scripts/install-deps.sh windows windesk), cross-builds the core, sondrik.exe and the port lister
# into build/windows, and with --test runs the Windows suite under Wine, each test in private
# network and mount namespaces with a Wine prefix and a wineserver of its own (tests/wine/).
#
#   scripts/windows.sh [--test] [CTEST ARGUMENTS...]
#
# The programs: build/windows/bin/sondrik.exe and build/windows/bin/portlist.exe. A Release build
# without sanitizers (none exist for this target), through ccache when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

test=0
if [[ "${1:-}" == "--test" ]]; then
  test=1
  shift
fi

scripts/install-deps.sh windows windesk
build=build/windows
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DSONDRIK_WERROR=ON -DBUILD_TESTING=ON "${launcher[@]}"
cmake --build "$build"
if [[ $test == 1 ]]; then
  # The first test makes the Wine prefix that the others start from (about 20 s, once).
  ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)" "$@"
fi
