# A simulated Zav LAN for scripts: several "PCs" on one Ethernet segment, built inside namespaces
# that the script makes for itself, so nothing it sends can reach this machine's real network.
# Source it from bash:
#
#   source scripts/lan.sh
#   lan_enter "$(realpath "$0")" "$@"   # re-runs this script inside its own namespaces; returns there
#   lan_up 4                   # PCs 1..4 at 10.77.0.1..4, joined by a bridge
#   lan_start 1 hub.out fake_hub quiet      # in the background on PC 1, its output to hub.out
#   lan_wait_for_line hub.out ready 10      # wait (at most 10 s) for a line that says it is ready
#   lan_on 1 sondrik --run     # in the foreground on PC 1
#
# The layout: the script runs as the first process of a new PID namespace, with a network and a
# mount namespace of its own (plus a user namespace when not root). Its own network namespace
# holds only a bridge; each PC is a nested network namespace, held open by a sleeping process,
# with a veth pair whose one end ("eth0" in the PC) carries 10.77.0.N/24 and whose other end
# ("lanN") is a port of the bridge. Nothing routes out: there is no uplink. Each PC routes
# 255.255.255.255 to its eth0, as a real PC with one network card does; without that route a
# send to the default broadcast address fails with "network unreachable".
#
# Teardown needs no care: when the script ends, however it ends (Ctrl+C, kill -9), the kernel
# kills every process of its PID namespace, and the namespaces with their links vanish with the
# last of them. No name is registered under /run/netns, so nothing is left behind on the host.

LAN_SUBNET=10.77.0
LAN_BRIDGE=zavlan
declare -a LAN_PC_PIDS=()

lan_die() {
  echo "${0##*/}: $*" >&2
  exit 1
}

# True inside the namespaces that lan_enter made (the marker alone is not trusted: the script must
# also be the first process of its PID namespace).
lan_inside() {
  [[ "${SONDRIK_LAN_INSIDE:-}" == 1 && $$ -eq 1 ]]
}

lan_namespace_options() {
  local options=(--pid --fork --kill-child --mount-proc --net --mount --propagation private)
  [[ $(id -u) -eq 0 ]] || options=(--user --map-root-user "${options[@]}")
  printf '%s\n' "${options[@]}"
}

# Says why the simulated LAN cannot be built here, or nothing when it can.
lan_cannot_run() {
  local tool
  for tool in unshare nsenter ip; do
    command -v "$tool" >/dev/null || { echo "the program '$tool' is missing (Debian: apt-get install util-linux iproute2)"; return; }
  done
  local options
  mapfile -t options < <(lan_namespace_options)
  local why
  if ! why=$(unshare "${options[@]}" sh -c 'ip link add lanprobe type bridge' 2>&1); then
    if [[ $(id -u) -eq 0 ]]; then
      echo "cannot create network namespaces with a bridge here (${why:-unshare failed})."
      echo "It needs a kernel with network namespaces, veth and bridge support, and the right to use them"
      echo "(inside a container: CAP_SYS_ADMIN and CAP_NET_ADMIN)."
    else
      echo "cannot create a private network namespace as an ordinary user here (${why:-unshare failed})."
      echo "Run it as root (sudo $0), or allow unprivileged user namespaces:"
      echo "  sudo sysctl kernel.unprivileged_userns_clone=1   # Debian"
      echo "  sudo sysctl user.max_user_namespaces=15000"
    fi
  fi
}

# Ends the script with the explanation of lan_cannot_run, if there is one.
lan_check() {
  local why
  why=$(lan_cannot_run)
  [[ -z "$why" ]] || lan_die "$why"
  LAN_CHECKED=1
}

# Re-runs SCRIPT ARGS... inside fresh namespaces and never returns, unless already inside. SCRIPT
# is the script's absolute path: the working directory may have changed since it started.
lan_enter() {
  lan_inside && return 0
  local script=$1
  shift
  [[ "$script" == /* ]] || lan_die "lan_enter needs the script's absolute path, not '$script'"
  [[ "${LAN_CHECKED:-}" == 1 ]] || lan_check
  local options
  mapfile -t options < <(lan_namespace_options)
  exec unshare "${options[@]}" env SONDRIK_LAN_INSIDE=1 bash "$script" "$@"
}

lan_address() {
  echo "$LAN_SUBNET.$1"
}

# Builds the bridge and PCs 1..COUNT. Refuses to run anywhere but in the namespaces of lan_enter,
# and only while this network namespace holds nothing but its loopback interface.
lan_up() {
  local count=$1
  lan_inside || lan_die "lan_up runs only inside the namespaces that lan_enter makes"
  [[ "$count" =~ ^[0-9]+$ && $count -ge 1 && $count -le 200 ]] || lan_die "lan_up: between 1 and 200 PCs, not '$count'"
  [[ $(ip -o link show | grep -vc ': lo:') -eq 0 ]] || lan_die "lan_up: this network namespace is not a fresh one"
  ip link add "$LAN_BRIDGE" type bridge
  ip link set "$LAN_BRIDGE" up
  local pc
  for ((pc = 1; pc <= count; pc++)); do
    lan_add_pc "$pc"
  done
}

lan_add_pc() {
  local pc=$1
  local own
  own=$(readlink /proc/self/ns/net)
  unshare --net sleep infinity &
  local holder=$!
  # The holder enters its namespace a moment after it starts: wait until it is in one of its own.
  local deadline=$((${EPOCHREALTIME/./} + 5000000))
  while ((${EPOCHREALTIME/./} < deadline)); do
    [[ $(readlink "/proc/$holder/ns/net" 2>/dev/null) != "$own" ]] && break
    sleep 0.01
  done
  [[ $(readlink "/proc/$holder/ns/net" 2>/dev/null) != "$own" ]] || lan_die "PC $pc: its namespace did not appear"
  LAN_PC_PIDS[pc]=$holder
  ip link add "lan$pc" type veth peer name eth0 netns "$holder"
  ip link set "lan$pc" master "$LAN_BRIDGE" up
  lan_on "$pc" ip link set lo up
  lan_on "$pc" ip address add "$(lan_address "$pc")/24" dev eth0
  lan_on "$pc" ip link set eth0 up
  lan_on "$pc" ip route add 255.255.255.255/32 dev eth0
}

# Runs COMMAND... on PC N, in the foreground.
lan_on() {
  local pc=$1
  shift
  [[ -n "${LAN_PC_PIDS[pc]:-}" ]] || lan_die "there is no PC $pc"
  nsenter --net="/proc/${LAN_PC_PIDS[pc]}/ns/net" -- "$@"
}

# Starts COMMAND... on PC N in the background, its standard output and error to FILE.
lan_start() {
  local pc=$1 file=$2
  shift 2
  [[ -n "${LAN_PC_PIDS[pc]:-}" ]] || lan_die "there is no PC $pc"
  # nsenter becomes the command, so the job's process is the command itself.
  nsenter --net="/proc/${LAN_PC_PIDS[pc]}/ns/net" -- "$@" >"$file" 2>&1 </dev/null &
}

# Waits until a line of FILE matches the extended regular expression PATTERN as a whole, for at
# most SECONDS; fails with what the file holds.
lan_wait_for_line() {
  local file=$1 pattern=$2 seconds=$3
  # A deadline on the clock, not a count of tries: on a busy machine each try takes longer.
  local deadline=$((${EPOCHREALTIME/./} + seconds * 1000000))
  while ((${EPOCHREALTIME/./} < deadline)); do
    grep -qxE -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.01
  done
  grep -qxE -- "$pattern" "$file" 2>/dev/null && return 0
  echo "${0##*/}: no line '$pattern' within $seconds s in $file:" >&2
  cat "$file" >&2 2>/dev/null
  return 1
}

# Writes a registry store holding the Zav settings of a freshly installed PC to FILE, for programs
# run with ZAV_REGISTRY=FILE (the machine's own store is never read).
lan_write_usual_store() {
  cat > "$1" <<'STORE'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Zav]
"BroadcastAddress"="255.255.255.255"
"ListenOnAddress"="ANY_LOCAL"
"ListenToAddress"="ANY"
"ListenToAddresses"="ANY"
STORE
}

# Stops what lan_start started and the PC holders. Optional: the end of the script does it anyway.
lan_down() {
  local pids
  pids=$(jobs -p)
  [[ -z "$pids" ]] || kill $pids 2>/dev/null || true
  wait 2>/dev/null || true
}
