#!/usr/bin/env bash
# An interface whose second address carries a label (d0:1) is still known by
# its own name: quorvalan-scan --interface d0 scans its first subnet. Runs in a
# private network namespace holding only a veth pair, so nothing leaves it.
set -u
bin=$1
[ "$(id -u)" = 0 ] || { echo "SKIPPED: needs root for a private network namespace"; exit 77; }
unshare --net true 2>/dev/null || { echo "SKIPPED: network namespaces are not available"; exit 77; }

# Without IPv6 the labelled address is the interface's last entry, which is
# where a wrong name would stick.
out=$(unshare --net bash -c '
    sysctl -qw net.ipv6.conf.default.disable_ipv6=1 &&
    ip link add d0 type veth peer name d1 &&
    ip addr add 192.0.2.1/30 dev d0 &&
    ip addr add 198.51.100.1/30 dev d0 label d0:1 &&
    ip link set d1 up && ip link set d0 up || exit 3
    exec "$0" --json --interface d0' "$bin" 2>&1)
code=$?
last=$(printf '%s\n' "$out" | tail -n 1)
case $last in
    '{"done":true,"subnet":"192.0.2.1/30",'*) ;;
    *) echo "FAIL: exit $code, output: $out"; exit 1 ;;
esac
[ "$code" = 0 ] || { echo "FAIL: exit $code"; exit 1; }
echo "d0 found by its name"
