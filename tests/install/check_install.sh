#!/usr/bin/env bash
# Installs a build tree into a scratch prefix, as a user or a package would, and checks what lands
# there: the program and its port lister where the program looks for it, the help pages that the
# report links to, the desktop entry (valid, starting the installed program, naming the installed
# icon and the windows' class) and the icon.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null

[[ -x "$prefix/bin/sondrik" ]] || fail "bin/sondrik is missing"
[[ -x "$prefix/libexec/sondrik/portlist" ]] || fail "libexec/sondrik/portlist is missing"
version=$("$prefix/bin/sondrik" --version) || fail "the installed program does not run"
[[ "$version" == sondrik\ * ]] || fail "the installed program says '$version'"

"$(dirname "$0")/../help/check_pages.sh" "$prefix/share/sondrik/help" || fail "the help pages are not installed whole"

# A desktop entry: valid, starting the installed program with `exec`, naming an installed icon and
# the windows' class.
check_entry() {
  local entry="$prefix/share/applications/$1" exec=$2
  if [[ ! -f "$entry" ]]; then
    fail "share/applications/$1 is missing"
    return
  fi
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop-file-validate finds fault with $1"
  else
    echo "note: desktop-file-validate is missing (scripts/install-deps.sh installs it); not validated" >&2
  fi
  value() { sed -n "s/^$1=//p" "$entry"; }
  [[ "$(value Exec)" == "$exec" ]] || fail "$1: Exec is '$(value Exec)', not '$exec'"
  [[ -x "$prefix/bin/${exec%% *}" ]] || fail "$1: Exec names no installed program"
  icon=$(value Icon)
  [[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "$1: Icon '$icon' is not installed"
  # Qt names a window's class after the program file.
  [[ "$(value StartupWMClass)" == "sondrik" ]] || fail "$1: StartupWMClass is '$(value StartupWMClass)'"
  [[ "$(value Terminal)" == "false" ]] || fail "$1: the window needs no terminal"
}
check_entry sondrik.desktop sondrik
check_entry sondrik-watch.desktop "sondrik-desktop --watch"
svg="$prefix/share/icons/hicolor/scalable/apps/sondrik.svg"
if [[ -f "$svg" ]]; then
  grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "the icon is no SVG image"
fi

exit $((failures > 0))
