#!/usr/bin/env bash
# Run inside "netns_run.sh --veth": adds a second veth pair between the same two namespaces
# (hxc here, 10.78.0.1/24; hxd in the peer namespace, 10.78.0.2/24) and runs the command with
#   HX_SECOND_IF HX_SECOND_MAC       the second end here
#   HX_SECOND_PEER_IF                the second end in the peer namespace
# Exit status: the command's; 77 (skip) when the second pair cannot be made.
set -u
skip() {
    echo "SKIP: $*" >&2
    exit 77
}
[ -n "${HX_NETNS_PEER:-}" ] || skip "not inside the veth harness"
holder=${HX_NETNS_PEER#/proc/}
holder=${holder%%/*}
ip link add hxc type veth peer name hxd || skip "cannot create a second veth pair"
ip link set hxd netns "$holder" || skip "cannot move the second veth end"
nsenter --net="$HX_NETNS_PEER" sh -c 'ip link set hxd up && ip addr add 10.78.0.2/24 dev hxd' ||
    skip "cannot set up the second peer end"
ip link set hxc up && ip addr add 10.78.0.1/24 dev hxc || skip "cannot set up the second local end"
HX_SECOND_MAC=$(ip -o link show hxc | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p' | head -n 1)
export HX_SECOND_IF=hxc HX_SECOND_PEER_IF=hxd HX_SECOND_MAC
for _ in $(seq 1 100); do
    ip -o link show hxc | grep -q "LOWER_UP" && break
    sleep 0.02
done
exec "$@"
