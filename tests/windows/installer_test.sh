#!/usr/bin/env bash
# The .msi as a user gets it: installed under Wine (msiexec /i /qn), the installed sondrik.exe --run
# started as the Start-menu shortcut starts the program (in %LOCALAPPDATA%\sondrik) against a hub in
# a private network namespace, then uninstalled (msiexec /x /qn): nothing of ours may be left in
# Program Files, the Start menu or the registry, and the Zav settings stay as they were.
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
workdir=$(strings -el "$shortcut" | grep -o 'C:\\users\\[^\\]*\\AppData\\Local\\sondrik\\\?$' || true)
[[ -n $workdir ]] || fail "the shortcut does not start the program in %LOCALAPPDATA%\\sondrik"
echo "ok the Start-menu shortcut starts sondrik-desktop.exe in $workdir"
user_folder=$c/users/$(id -un)/AppData/Local/sondrik
[[ -d $user_folder ]] || fail "the installer did not make the user's folder $user_folder"

events=$(reg_query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\sondrik')
grep -Eq 'EventMessageFile +REG_EXPAND_SZ +C:\\Program Files\\sondrik\\sondrik\.exe$' <<<"$events" ||
  fail "the event source's EventMessageFile is not registered: $events"
grep -Eq 'TypesSupported +REG_DWORD +0x17$' <<<"$events" || fail "TypesSupported is not 23: $events"
echo "ok the event source is registered"

# The installed program, run where the shortcut runs it, against a hub.
hub=$(start_fake /tmp/hub.log "$fake_hub" quiet)
status=0
(cd "$user_folder" && "$WINE" "$installed/sondrik.exe" --run --tests firewall) >/tmp/run.log 2>&1 || status=$?
kill "$hub" 2>/dev/null || true
cat /tmp/run.log
[[ $status == 0 ]] || fail "sondrik.exe --run ended with $status"
grep -qF 'A heartbeat message was broadcast and received back from the hub.' "$user_folder/zavtest.html" ||
  fail "the installed program's report has no echo from the hub"
echo "ok the installed sondrik.exe --run wrote its report in the user's folder"

"$WINE" msiexec /x "$(winpath /tmp/sondrik.msi)" /qn || fail "msiexec /x failed with $?"
[[ ! -e $installed ]] || fail "Program Files\\sondrik is still there: $(find "$installed")"
[[ ! -e $shortcut ]] || fail "the Start-menu shortcut is still there"
left=$(reg_query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\sondrik')
[[ -z $left ]] || fail "the event source's registration is still there: $left"
[[ -z $(reg_query 'HKCU\Software\sondrik') ]] || fail "HKCU\\Software\\sondrik is still there"
[[ -z $(reg_query 'HKLM\SOFTWARE\sondrik') ]] || fail "HKLM\\SOFTWARE\\sondrik is there"
[[ $(reg_query 'HKLM\SOFTWARE\Zav') == "$settings_before" ]] || fail "the Zav settings changed"
[[ -f $user_folder/zavtest.html ]] || fail "the user's report went with the uninstall"
echo "ok uninstalled: nothing of ours in Program Files, the Start menu or the registry; the Zav settings and the user's report stay"
echo PASS
