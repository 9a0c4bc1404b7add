# The peers of a scenario (hub, applications), started in the background and ended with it.
# Sourced by the scenarios; `start FILE COMMAND...` starts one with its output in FILE and waits for
# its "ready" line (Wine's programs end it with a carriage return).
pids=()
finish() {
    [[ ${#pids[@]} -eq 0 ]] || kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap finish EXIT

start() {
    local file=$1
    shift
    "$@" >"$file" 2>&1 &
    pids+=($!)
    for _ in $(seq 300); do
        grep -qx $'ready\r\\?' "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "not ready: $*" >&2
    cat "$file" >&2
    return 1
}
