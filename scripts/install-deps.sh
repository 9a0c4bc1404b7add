#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running sondrik need; only the missing
# ones, so a second call costs nothing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config            # the build
  qt6-base-dev qt6-webengine-dev               # the desktop program
  libsystemd-dev                               # events to the journal
  libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
  clang libclang-rt-14-dev                     # libFuzzer targets
  iproute2 util-linux                          # private network namespaces (ip, unshare, setpriv)
  fonts-liberation                             # Arial in the report renders as Liberation Sans
  desktop-file-utils                           # checks the desktop entry
  libxml2-utils w3c-sgml-lib                   # validates the help pages (xmllint, the XHTML DTDs)
)
if [[ "${1:-}" == "--with-xvfb" ]]; then
  packages+=(xvfb xauth)                       # a real X display, for screenshots
fi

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
