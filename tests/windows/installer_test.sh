#!/usr/bin/env bash
# The .msi as a user gets it: installed under Wine (msiexec /i /qn), with its folder on the system's
# PATH, its two Start-menu shortcuts (the dialog and the live watch) and one product name; the
# installed sondrik.exe /run started where the Start-menu shortcuts start the programs (the
# installation folder, from where they move to the user's own %LOCALAPPDATA%\sondrik) against a
# hub in a private network namespace; then uninstalled (msiexec /x /qn): nothing of ours may be
# left in Program Files, the Start menu, the PATH or the registry, and the Zav settings stay as
# they were.
#
#   tests/wine/wine-run.sh --template PREFIX --script -- installer_test.sh MSI FAKE_HUB SOURCE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-helpers.sh"

msi=$1 fake_hub=$2 source_dir=$3
wine_start_server
# A key's values as `reg query` lists them; nothing for a key that is not there (reg then says so
# on standard output).
reg_query() {
  local out
  out=$("$WINE" reg query "$@" 2>/dev/null) || return 0
  tr -d '\r' <<<"$out"
}

# The Zav network's settings, which are not ours to touch.
"$WINE" reg add 'HKLM\SOFTWARE\Zav' /v BroadcastAddress /d 255.255.255.255 /f >/dev/null 2>&1
"$WINE" reg add 'HKLM\SOFTWARE\Zav' /v ListenToAddresses /d ANY /f >/dev/null 2>&1
settings_before=$(reg_query 'HKLM\SOFTWARE\Zav')
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
path_value() { reg_query "$environment" /v PATH | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'; }
path_before=$(path_value)

cp "$msi" /tmp/sondrik.msi
"$WINE" msiexec /i "$(winpath /tmp/sondrik.msi)" /qn || fail "msiexec /i failed with $?"
c=$WINEPREFIX/drive_c
installed="$c/Program Files/sondrik"
for file in sondrik.exe sondrik-desktop.exe help/broadcast.html help/listenon.html help/listento.html \
            help/hub.html help/firewall.html help/apps.html; do
  [[ -f $installed/$file ]] || fail "$file is not installed"
done
echo "ok the programs and the help pages are in Program Files\\sondrik"
[[ -f $installed/portlist.exe ]] && echo "ok the port lister is installed" ||
  echo "note: this build has no port lister for Windows; the installer was made without it"

shortcut=$(find "$c/ProgramData/Microsoft/Windows/Start Menu" "$c/users" -name 'Zav Network Diagnostics.lnk' 2>/dev/null | head -n1)
[[ -n $shortcut ]] || fail "no Start-menu shortcut"
# The link's target as its ASCII path; its working folder as a UTF-16 string.
strings "$shortcut" | grep -qx 'C:\\Program Files\\sondrik\\sondrik-desktop.exe' ||
  fail "the shortcut does not start sondrik-desktop.exe"
# Its working folder: the installation's, the same for every user; not the installing user's own.
strings -el "$shortcut" | grep -q 'AppData' && fail "the shortcut names the installing user's folder"
strings -el "$shortcut" | grep -qx 'C:\\Program Files\\sondrik\\\?' ||
  fail "the shortcut does not start the program in its installation folder"
echo "ok the Start-menu shortcut starts sondrik-desktop.exe in the installation folder"
# The live watch's shortcut: the same program, in the same folder, with --watch.
watch_shortcut=$(find "$c/ProgramData/Microsoft/Windows/Start Menu" "$c/users" -name 'Zav Network Watch.lnk' 2>/dev/null | head -n1)
[[ -n $watch_shortcut ]] || fail "no Start-menu shortcut 'Zav Network Watch'"
strings "$watch_shortcut" | grep -qx 'C:\\Program Files\\sondrik\\sondrik-desktop.exe' ||
  fail "the watch's shortcut does not start sondrik-desktop.exe"
strings -el "$watch_shortcut" | grep -qx -- '--watch' || fail "the watch's shortcut does not give --watch"
strings -el "$watch_shortcut" | grep -qx 'C:\\Program Files\\sondrik\\\?' ||
  fail "the watch's shortcut does not start the program in its installation folder"
strings -el "$shortcut" | grep -q -- '--watch' && fail "the dialog's shortcut gives --watch too"
echo "ok the Start-menu shortcut 'Zav Network Watch' starts sondrik-desktop.exe --watch in the installation folder"
user_folder=$c/users/$(id -un)/AppData/Local/sondrik
[[ ! -e $user_folder ]] || fail "the installer made the installing user's folder $user_folder"

# One name for the product in "Programs and Features" and the Start menu.
names=$(reg_query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s | sed -n 's/^ *DisplayName *REG_SZ *//p')
grep -qx 'Zav Network Diagnostics' <<<"$names" || fail "Programs and Features does not list 'Zav Network Diagnostics': $names"
grep -qx 'sondrik' <<<"$names" && fail "Programs and Features lists 'sondrik' too"
echo "ok Programs and Features lists it as the Start menu does: Zav Network Diagnostics"

# The installation folder on the system's PATH, after what was there.
path_installed=$(path_value)
[[ $path_installed == "$path_before;"'C:\Program Files\sondrik\' ]] ||
  fail "PATH is not the old one with the installation folder after it: '$path_installed' (before: '$path_before')"
echo "ok the installation folder is on the system's PATH"

events=$(reg_query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\sondrik')
grep -Eq 'EventMessageFile +REG_EXPAND_SZ +C:\\Program Files\\sondrik\\sondrik\.exe$' <<<"$events" ||
  fail "the event source's EventMessageFile is not registered: $events"
grep -Eq 'TypesSupported +REG_DWORD +0x17$' <<<"$events" || fail "TypesSupported is not 23: $events"
echo "ok the event source is registered"

# The installed program, run where the shortcut runs the programs, against a hub, with the
# options a Windows user types.
help=$(cd "$installed" && "$WINE" "$installed/sondrik.exe" '/?' 2>&1 | tr -d '\r') || fail "sondrik.exe /? fails"
grep -q '^Usage: sondrik ' <<<"$help" || fail "sondrik.exe /? gives no help: $help"
grep -q '^  /?, /run       the same as --help and --run$' <<<"$help" || fail "the help does not name /? and /run"
echo "ok sondrik.exe /? prints the help"
hub=$(start_fake /tmp/hub.log "$fake_hub" quiet)
status=0
(cd "$installed" && "$WINE" "$installed/sondrik.exe" /run --tests firewall) >/tmp/run.log 2>&1 || status=$?
kill "$hub" 2>/dev/null || true
cat /tmp/run.log
[[ $status == 0 ]] || fail "sondrik.exe /run ended with $status"
grep -qF 'A heartbeat message was broadcast and received back from the hub.' "$user_folder/zavtest.html" ||
  fail "the installed program's report has no echo from the hub in the user's folder"
grep -qF 'AppData\Local\sondrik\zavtest.html' /tmp/run.log || fail "the program does not say where the report went"
[[ ! -e $installed/zavtest.html ]] || fail "a report was written in the installation folder"
echo "ok the installed sondrik.exe /run, started in the installation folder, made the user's folder and wrote its report there"

"$WINE" msiexec /x "$(winpath /tmp/sondrik.msi)" /qn || fail "msiexec /x failed with $?"
[[ ! -e $installed ]] || fail "Program Files\\sondrik is still there: $(find "$installed")"
[[ ! -e $shortcut ]] || fail "the Start-menu shortcut is still there"
[[ ! -e $watch_shortcut ]] || fail "the watch's Start-menu shortcut is still there"
left=$(reg_query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\sondrik')
[[ -z $left ]] || fail "the event source's registration is still there: $left"
[[ -z $(reg_query 'HKCU\Software\sondrik') ]] || fail "HKCU\\Software\\sondrik is still there"
[[ -z $(reg_query 'HKLM\SOFTWARE\sondrik') ]] || fail "HKLM\\SOFTWARE\\sondrik is there"
[[ $(reg_query 'HKLM\SOFTWARE\Zav') == "$settings_before" ]] || fail "the Zav settings changed"
# Our entry is gone; Wine's msiexec leaves behind the separator that joined it to the rest.
path_after=$(path_value)
[[ ${path_after%;} == "${path_before%;}" ]] || fail "PATH is not as before the install: '$path_after' (before: '$path_before')"
[[ -f $user_folder/zavtest.html ]] || fail "the user's report went with the uninstall"
echo "ok uninstalled: nothing of ours in Program Files, the Start menu, the PATH or the registry; the Zav settings and the user's report stay"
echo PASS
