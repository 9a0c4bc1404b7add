#!/usr/bin/env bash
# Shows sondrik at work without a Zav network of your own: builds a small simulated LAN inside
# private namespaces (see scripts/lan.sh), with a hub on "this PC" and a few Zav applications on
# other "PCs", runs `sondrik --run` on this PC with the usual settings, prints its findings and
# tears the LAN down, also on Ctrl+C. Nothing it sends can reach this machine's real network.
# Needs root, or a kernel that lets ordinary users create user namespaces.
#
#   scripts/try-it.sh [SONDRIK_OPTION...]     # e.g. --tests firewall,apps
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lan.sh

build=build/try-it

if ! lan_inside; then
  why=$(lan_cannot_run)
  if [[ -n "$why" ]]; then
    echo "${0##*/}: $why" >&2
    exit 1
  fi
  scripts/install-deps.sh
  # A tree of its own without the desktop program: only the terminal run, the port lister and the
  # stand-in hub and applications are needed.
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONDRIK_BUILD_GUI=OFF >/dev/null
  fi
  cmake --build "$build" --target sondrik portlist fake_hub fake_app
  lan_enter "$0" "$@"
fi

# From here on: inside the namespaces, as the first process of the PID namespace.
trap lan_down EXIT
trap 'echo; echo "${0##*/}: interrupted; the simulated LAN is gone." >&2; exit 130' INT TERM

sondrik=$(realpath "$build/bin/sondrik")
fake_hub=$(realpath "$build/tests/net/fake_hub")
fake_app=$(realpath "$build/tests/net/fake_app")
report_dir=$(realpath -m "$build/report")
mkdir -p "$report_dir"

# Scratch files on a tmpfs that only this mount namespace sees: nothing is left behind.
mount -t tmpfs -o mode=0755 try-it /tmp
work=/tmp

# The Zav settings of a freshly installed PC, in a store of our own (the machine's is not read).
cat > "$work/registry.reg" <<'EOF'
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Zav]
"BroadcastAddress"="255.255.255.255"
"ListenOnAddress"="ANY_LOCAL"
"ListenToAddress"="ANY"
"ListenToAddresses"="ANY"
EOF

applications=(
  "acme-lamp.hall"
  "acme-thermostat.kitchen"
  "brightside-blinds.bedroom"
)
lan_up $((1 + ${#applications[@]}))

echo "Simulated LAN on $LAN_SUBNET.0/24:"
echo "  PC 1, $(lan_address 1): a Zav hub, and sondrik"
lan_start 1 "$work/hub.out" "$fake_hub" quiet
lan_wait_for_line "$work/hub.out" ready 10
for i in "${!applications[@]}"; do
  pc=$((i + 2))
  echo "  PC $pc, $(lan_address "$pc"): the Zav application ${applications[i]}"
  lan_start "$pc" "$work/app$pc.out" "$fake_app" "source=${applications[i]}" quiet
  lan_wait_for_line "$work/app$pc.out" ready 10
done
echo

status=0
(cd "$report_dir" && ZAV_REGISTRY="$work/registry.reg" lan_on 1 "$sondrik" --run "$@") || status=$?
echo
echo "(The report above came from a simulated network; it is kept in $report_dir/zavtest.html.)"
exit "$status"
