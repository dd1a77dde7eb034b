#!/usr/bin/env bash
# Runs a test inside network namespaces made for it alone; nothing it sends leaves them.
#
#   netns_run.sh --lo -- CMD [ARGS...]
#       CMD runs in a fresh namespace whose only link is lo (up).
#   netns_run.sh --veth -- CMD [ARGS...]
#       CMD runs in namespace A with one end of a veth pair (hxa, 10.77.0.1/24); a peer namespace B
#       holds the other end (hxb, 10.77.0.2/24) and lo. The test starts the simulated gateway in B
#       with "nsenter --net=$HX_NETNS_PEER ...". Exported to CMD:
#         HX_NETNS_PEER  B's namespace (/proc/PID/ns/net)
#         HX_LOCAL_IF HX_LOCAL_IP HX_LOCAL_MAC   the end in A
#         HX_PEER_IF  HX_PEER_IP  HX_PEER_MAC    the end in B
#
# The namespaces have no name: each goes away with its last process, whatever way the test ends.
# The holder of B is ended on exit (trap) and ends by itself after its bounded sleep in any case.
# Exit status: the command's; 77 (SKIP_RETURN_CODE for ctest) when namespaces are not allowed here.
set -u

skip() {
    echo "SKIP: $*" >&2
    exit 77
}

mode=""
case "${1:-}" in
--lo | --veth) mode=$1 ;;
--inner-lo | --inner-veth) mode=$1 ;;
*) echo "usage: $0 --lo|--veth -- CMD [ARGS...]" >&2; exit 2 ;;
esac
shift
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || { echo "$0: no command" >&2; exit 2; }

if [ "$mode" = "--lo" ] || [ "$mode" = "--veth" ]; then
    command -v unshare >/dev/null && command -v ip >/dev/null && command -v nsenter >/dev/null ||
        skip "unshare, nsenter or ip is missing"
    # Root makes plain namespaces; anyone else tries a user namespace of their own.
    if [ "$(id -u)" = 0 ] && unshare -n -m true 2>/dev/null; then
        flags=(-n -m)
    elif unshare -r -n -m true 2>/dev/null; then
        flags=(-r -n -m)
    else
        skip "this machine does not allow network namespaces"
    fi
    exec unshare "${flags[@]}" --propagation private -- bash "$0" "--inner-${mode#--}" -- "$@"
fi

# Inside namespace A (its own mount namespace too, so that /sys shows this namespace's links).
mount -t sysfs sysfs /sys 2>/dev/null
ip link set lo up || skip "cannot bring lo up in the namespace"
echo 1 >/proc/sys/net/ipv6/conf/all/disable_ipv6 2>/dev/null

if [ "$mode" = "--inner-lo" ]; then
    exec "$@"
fi

holder=""
cleanup() {
    if [ -n "$holder" ]; then
        kill "$holder" 2>/dev/null
        wait "$holder" 2>/dev/null
        holder=""
    fi
}
trap cleanup EXIT
trap 'cleanup; exit 143' TERM
trap 'cleanup; exit 130' INT

# The peer namespace lives as long as this holder (at most one hour).
unshare -n -- sleep 3600 &
holder=$!
own=$(readlink /proc/self/ns/net)
# Each wait below ends as soon as what it waits for is there; its bound is generous, for a busy
# machine.
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
    peer=$(readlink "/proc/$holder/ns/net" 2>/dev/null) || break
    [ "$peer" != "$own" ] && [ "$(readlink "/proc/$holder/exe" 2>/dev/null)" != "$(command -v unshare)" ] && break
    sleep 0.01
done
[ "$(readlink "/proc/$holder/ns/net" 2>/dev/null)" != "$own" ] || skip "the peer namespace did not come up"
peerns=/proc/$holder/ns/net

ip link add hxa type veth peer name hxb || skip "cannot create a veth pair"
ip link set hxb netns "$holder" || skip "cannot move the veth end"
nsenter --net="$peerns" sh -c '
    ip link set lo up &&
    echo 1 >/proc/sys/net/ipv6/conf/all/disable_ipv6 2>/dev/null
    ip link set hxb up && ip addr add 10.77.0.2/24 dev hxb' || skip "cannot set up the peer end"
ip link set hxa up && ip addr add 10.77.0.1/24 dev hxa || skip "cannot set up the local end"

mac_of() { "$@" | sed -n 's/.*link\/ether \([0-9a-f:]*\).*/\1/p' | head -n 1; }
export HX_NETNS_PEER=$peerns
export HX_LOCAL_IF=hxa HX_LOCAL_IP=10.77.0.1
export HX_PEER_IF=hxb HX_PEER_IP=10.77.0.2
HX_LOCAL_MAC=$(mac_of ip -o link show hxa)
HX_PEER_MAC=$(mac_of nsenter --net="$peerns" ip -o link show hxb)
export HX_LOCAL_MAC HX_PEER_MAC

# Wait (bounded) until both ends report carrier.
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
    ip -o link show hxa | grep -q "LOWER_UP" && break
    sleep 0.02
done

"$@"
status=$?
exit $status
