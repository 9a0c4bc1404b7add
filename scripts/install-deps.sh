#!/usr/bin/env bash
# Installs the Debian packages that sondrik needs, by group; only the missing ones, so a second call
# costs nothing. Uses sudo when not run as root.
#
#   scripts/install-deps.sh [GROUP...]     # no group: all of them but xvfb
#
#   build    building the terminal program, the port lister and their manual pages
#   desktop  building the desktop program (Qt 6 with Qt WebEngine)
#   run      running the program cut off from the network (scripts/isolated.sh, scripts/try-it.sh)
#   test     the test suite, the benchmarks and the fuzz targets' replay
#   fuzz     the libFuzzer targets (clang)
#   format   clang-format, for the code's layout (.clang-format)
#   package  the .deb packages and their checks (man-db renders the manual pages)
#   xvfb     a real X display, for screenshots and the desktop figures, with xdotool to click
#            (also: --with-xvfb)
#   windows  cross-building for Windows and testing under Wine (scripts/windows.sh)
#   windesk  the Windows desktop program's installer (msitools: wixl) and its tests under Wine on
#            a virtual display (Xvfb); needs the windows group too
set -euo pipefail

declare -A group=(
  [build]="cmake ninja-build g++ pkg-config nlohmann-json3-dev scdoc gzip"
  [desktop]="qt6-base-dev qt6-webengine-dev fonts-liberation"
  [run]="iproute2 util-linux"
  [test]="libgtest-dev libgmock-dev libbenchmark-dev python3-jsonschema desktop-file-utils libxml2-utils w3c-sgml-lib"
  [fuzz]="clang libclang-rt-14-dev"
  [format]="clang-format"
  [package]="scdoc man-db gzip dpkg-dev lintian appstream"
  [xvfb]="xvfb xauth xdotool"
  [windows]="cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 googletest nlohmann-json3-dev iproute2 util-linux bsdutils python3"
  [windesk]="msitools wixl xvfb xauth binutils python3-jsonschema"
)
# fonts-liberation: Arial in the report renders as Liberation Sans. desktop-file-utils checks the
# desktop entry; xmllint with the XHTML DTDs of w3c-sgml-lib validates the help pages.
# bsdutils' script gives a Wine program a console; python3 reads its JSON findings (tests/wine).
# python3-jsonschema checks the events that the Windows watch window saves (tests/windows).

chosen=()
for argument in "$@"; do
  case $argument in
    --with-xvfb) chosen+=(build desktop run test fuzz format package xvfb) ;;
    -h | --help) sed -n '2,17s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *)
      [[ -n "${group[$argument]:-}" ]] || { echo "${0##*/}: no group '$argument' (${!group[*]})" >&2; exit 2; }
      chosen+=("$argument")
      ;;
  esac
done
[[ ${#chosen[@]} -gt 0 ]] || chosen=(build desktop run test fuzz format package)

packages=()
for name in "${chosen[@]}"; do
  read -ra members <<<"${group[$name]}"
  packages+=("${members[@]}")
done

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
