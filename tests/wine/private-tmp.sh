# Sourced by the Wine scripts, inside their private mount namespace.
#
# mount_private_tmp PATH...: mounts an empty /tmp of our own, so that no wineserver running outside
# is found through its socket under /tmp/.wine-UID, and keeps visible the folders of the old /tmp that
# hold the given paths: a checkout or a build tree under /tmp stays reachable.
mount_private_tmp() {
    local keep=() path rest top old_tmp
    for path in "$@"; do
        [[ $path == /tmp/?* ]] || continue
        rest=${path#/tmp/}
        top=${rest%%/*}
        [[ $top == .wine-* ]] || keep+=("$top")
    done
    exec {old_tmp}</tmp
    mount -t tmpfs -o mode=1777 wine-tmp /tmp
    for top in "${keep[@]}"; do
        [[ -e /tmp/$top ]] && continue
        if [[ -d /proc/$$/fd/$old_tmp/$top ]]; then mkdir "/tmp/$top"; else : >"/tmp/$top"; fi
        # Through the descriptor of the old /tmp: without --no-canonicalize mount would resolve the
        # source to the new, empty folder.
        mount --no-canonicalize --bind "/proc/$$/fd/$old_tmp/$top" "/tmp/$top"
    done
    exec {old_tmp}<&-
}
