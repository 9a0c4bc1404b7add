#!/usr/bin/env bash
# Builds the .deb packages of a build tree with CPack and checks them as a distribution would:
# lintian finds no error; both install with dpkg into a throwaway root made here (the libraries the
# programs need, copied from this system, and an empty dpkg database); the terminal program runs
# there, cut off from any network; both packages remove cleanly, leaving nothing of ours.
#   check_packages.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps lintian unshare ldd; do
  command -v "$tool" >/dev/null || { echo "SKIP: '$tool' is missing (scripts/install-deps.sh package run)"; exit 77; }
done
# dpkg installs as root; elsewhere a user namespace makes us root over the throwaway tree.
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(unshare --map-root-user)

# The packages. CPack's own log goes to a file, shown only when it fails.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the packages" >&2
  exit 1
fi
terminal_deb=$(ls "$work"/packages/sondrik_*.deb 2>/dev/null | head -1 || true)
desktop_deb=$(ls "$work"/packages/sondrik-desktop_*.deb 2>/dev/null | head -1 || true)
[[ -f "$terminal_deb" ]] || { echo "FAIL: no sondrik package was built" >&2; exit 1; }
debs=("$terminal_deb")
[[ -f "$desktop_deb" ]] && debs+=("$desktop_deb")
for deb in "${debs[@]}"; do
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $(dpkg-deb -f "$deb" Depends)"
done

# What each package holds.
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
terminal_files=$(contents "$terminal_deb")
# The help pages that the terminal's findings name are in the terminal program's package.
for path in /usr/bin/sondrik /usr/libexec/sondrik/portlist /usr/share/man/man1/sondrik.1.gz \
            /usr/share/man/man8/portlist.8.gz /usr/share/bash-completion/completions/sondrik \
            /usr/share/doc/sondrik/copyright /usr/share/sondrik/help/broadcast.html \
            /usr/share/sondrik/help/listenon.html /usr/share/sondrik/help/listento.html \
            /usr/share/sondrik/help/hub.html /usr/share/sondrik/help/firewall.html \
            /usr/share/sondrik/help/apps.html; do
  grep -qx "$path" <<<"$terminal_files" || fail "the sondrik package lacks $path"
done
grep -q "sondrik-desktop\|/applications/" <<<"$terminal_files" && fail "the sondrik package holds desktop files"
# The terminal package must not pull in Qt, not even through its dependencies' names.
dpkg-deb -f "$terminal_deb" Depends | grep -qi "qt" && fail "the sondrik package depends on Qt"
if [[ -f "$desktop_deb" ]]; then
  desktop_files=$(contents "$desktop_deb")
  for path in /usr/bin/sondrik-desktop /usr/share/applications/sondrik.desktop \
              /usr/share/icons/hicolor/scalable/apps/sondrik.svg /usr/share/metainfo/org.example.sondrik.metainfo.xml \
              /usr/share/applications/sondrik-watch.desktop /usr/share/icons/hicolor/scalable/apps/sondrik-watch.svg \
              /usr/share/doc/sondrik-desktop/copyright; do
    grep -qx "$path" <<<"$desktop_files" || fail "the sondrik-desktop package lacks $path"
  done
  # The report window, which the program loads from its library folder when it prepares a report.
  grep -qE "^/usr/lib/([^/]+/)?sondrik/modules/sondrik-report-window\.so$" <<<"$desktop_files" ||
    fail "the sondrik-desktop package lacks the report window module"
  # The help pages come with sondrik, on which this package depends: two packages holding one
  # file would not install side by side.
  grep -q "/usr/share/sondrik/help/" <<<"$desktop_files" && fail "sondrik-desktop holds help pages too"
  dpkg-deb -f "$desktop_deb" Depends | grep -q "sondrik (= " || fail "sondrik-desktop does not depend on sondrik"
fi

# lintian: no errors. Its warnings are listed; the ones we accept are overridden in the packages
# (packaging/*.lintian-overrides), with the reason.
if ! lintian --fail-on error --tag-display-limit 0 "${debs[@]}" >"$work/lintian.log" 2>&1; then
  fail "lintian finds errors"
fi
sed 's/^/lintian: /' "$work/lintian.log"

# The throwaway root: the shared libraries of the terminal package's programs, and dpkg's database.
root=$work/root
mkdir -p "$root"/var/lib/dpkg/{info,updates,triggers} "$root"/tmp "$root"/etc "$root"/proc
touch "$root"/var/lib/dpkg/{status,available}
dpkg-deb -x "$terminal_deb" "$work/extracted"
for program in "$work"/extracted/usr/bin/sondrik "$work"/extracted/usr/libexec/sondrik/portlist; do
  ldd "$program" | grep -q "libQt" && fail "$(basename "$program") links Qt"
  ldd "$program" | grep -o '/[^ ]*' | while read -r library; do
    cp --parents -L -n "$library" "$root"
  done
done
before=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o -path ./tmp -prune -o -print | sort)

dpkg_root() { "${as_root[@]}" dpkg --root="$root" --log=/dev/null --force-not-root --force-depends "$@"; }
if ! dpkg_root -i "${debs[@]}" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "the packages do not install"
fi

# Inside the root, in a network namespace of its own, with a /proc of its own (the program finds
# its port lister through it, and a sanitizer build reads its options there): the version, and a
# run without tests.
in_root() {
  env -i PATH=/usr/bin:/bin ZAV_REGISTRY=/tmp/registry.reg ASAN_OPTIONS=detect_leaks=0 \
    "${as_root[@]}" unshare --net --mount --pid --fork --mount-proc=/proc --root="$root" --wd=/tmp "$@"
}
version=$(in_root /usr/bin/sondrik --version 2>&1) || fail "sondrik --version fails in the root: $version"
[[ "$version" == "sondrik "* ]] || fail "sondrik --version says '$version'"
run_status=0
run_output=$(in_root /usr/bin/sondrik --run --tests "" 2>&1) || run_status=$?
[[ $run_status -eq 0 ]] || fail "sondrik --run --tests \"\" exits with $run_status in the root: $run_output"
grep -q "^Report written to /tmp/zavtest.html" <<<"$run_output" || fail "the run in the root says: $run_output"
[[ -f "$root/tmp/zavtest.html" ]] || fail "the run in the root wrote no report"
echo "in the root: $version; sondrik --run --tests \"\": status $run_status"

# Removal: nothing of ours is left, neither files nor dpkg's records of them.
if ! dpkg_root --purge sondrik-desktop sondrik >"$work/remove.log" 2>&1; then
  cat "$work/remove.log" >&2
  fail "the packages do not remove"
fi
after=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o -path ./tmp -prune -o -print | sort)
left=$(comm -13 <(echo "$before") <(echo "$after"))
[[ -z "$left" ]] || fail "left behind after removal: $left"
ls "$root"/var/lib/dpkg/info | grep -q "^sondrik" && fail "dpkg still has records of sondrik: $(ls "$root"/var/lib/dpkg/info)"
grep -q "^Package: sondrik" "$root/var/lib/dpkg/status" && fail "dpkg's status still lists sondrik"

exit $((failures > 0))
