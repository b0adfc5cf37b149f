#!/usr/bin/env bash
# A normal scan in the lab as nobody, with what it put on the wire. For each
# quorvalan-scan given (default: the Release build's), RUNS scans per phase:
#   - cold table: the scanner's neighbour table emptied before each scan;
#   - warm table: as a previous scan left it once the kernel's reachable time
#     is over (that scan's REACHABLE entries turned STALE, its failures kept);
#   - warm table, one ping host gone (its link down after that scan);
#   - quick rescan: a scan seconds after another, whose entries the kernel
#     still holds REACHABLE (what nobody cannot check is reported, marked);
#   - cold table with LOSS % of the echo replies and of the ARP replies dropped;
# and, in the same run, RUNS ICMP sweeps of the peer tool (cold table, two
# echo requests per address as ours). Per phase:
#   - duration (the scan's own figure; the peer's wall time);
#   - hosts found, of those that answer ping and of all that answer ARP;
#   - how often the host that leaves was reported (never in that phase);
#   - ARP requests on the wire (the kernel's and our own, captured until the
#     resolutions the scan started have ended);
#   - echo requests as they leave the IP layer: in all, and the most that
#     one address got (never more than two).
#
#   bench/lab/witness_bench.sh [SCAN_BINARY...]    (root; ~5 min per binary)
#   env: RUNS (10), LOSS (15), SCAN_USER (nobody; or root)
#
# Brings up its own lab (in a private state folder) and takes it down again.
# Time only on a quiet machine.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
runs=${RUNS:-10} loss=${LOSS:-15} scan_user=${SCAN_USER:-nobody}
[ $# -gt 0 ] || set -- "$repo/build/release/src/app/quorvalan-scan"
for scan in "$@"; do [ -x "$scan" ] || { echo "not an executable: $scan" >&2; exit 1; }; done

export QV_LAB_STATE=$(mktemp -d /tmp/qvlab-witness.XXXXXX)
chmod 755 "$QV_LAB_STATE"
lab=$repo/tests/lab/lab
trap '"$lab" down >/dev/null 2>&1 || true; rm -rf "$QV_LAB_STATE"' EXIT

"$lab" up >/dev/null
eval "$("$lab" env)"
truth=$QV_LAB_TRUTH
iface=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["scanner"]["interface"])' "$truth")
# The host that leaves, and its port at the switch.
gone_ip=10.77.0.29
gone_port=$(/usr/bin/python3 -c 'import json,sys; t=json.load(open(sys.argv[1]))
h=next(h for h in t["hosts"] if h["ip"]==sys.argv[2]); print("p-"+h["namespace"][len(t["namespaces"]["prefix"]):])' \
    "$truth" "$gone_ip")

cat >"$QV_LAB_STATE/loss.nft" <<EOF2
table inet loss {
  chain in { type filter hook input priority 0; icmp type echo-reply numgen random mod 100 < $loss drop; }
}
table arp loss {
  chain in { type filter hook input priority 0; arp operation reply numgen random mod 100 < $loss drop; }
}
EOF2
# One counter per address that an echo request left for.
cat >"$QV_LAB_STATE/count.nft" <<'EOF2'
table inet qvcount {
  set echo { type ipv4_addr; size 65536; flags dynamic; counter; }
  chain out { type filter hook output priority 0; icmp type echo-request update @echo { ip daddr counter }; }
}
EOF2

# prepare_table SCAN cold|warm|gone|quick: the neighbour table the scan starts from.
prepare_table() {
    "$lab" exec --user root -- ip neigh flush dev "$iface"
    [ "$2" = cold ] && return 0
    "$lab" exec --user "$scan_user" --ping-group on -- "$1" --json >/dev/null 2>&1 || true
    sleep 3.5  # the kernel's resolutions started by that scan end
    [ "$2" = quick ] && return 0
    # What the kernel does once the reachable time (15-45 s) is over.
    "$lab" exec --user root -- /bin/sh -c 'ip -4 neigh show dev "$1" nud reachable |
        while read -r ip _ mac _; do ip neigh change "$ip" lladdr "$mac" dev "$1" nud stale; done' sh "$iface"
    [ "$2" = gone ] && ip -n "$QV_LAB_NS_SWITCH" link set "$gone_port" down
    return 0
}

# scan_once SCAN TABLE: one scan; prints "PING_FOUND ARP_FOUND DURATION_MS ARP_REQUESTS ECHO_TOTAL ECHO_MAX GONE_SEEN UNCHECKED".
scan_once() {
    local arp=$QV_LAB_STATE/arp.count
    prepare_table "$1" "$2"
    "$lab" exec --user root -- nft -f "$QV_LAB_STATE/count.nft"
    rm -f "$arp" "$arp.ready" "$arp.stop"
    "$lab" exec --user root -- /usr/bin/python3 "$repo/bench/lab/arp_count.py" "$iface" "$arp" &
    local capture=$!
    for _ in $(seq 100); do [ -e "$arp.ready" ] && break; sleep 0.05; done
    "$lab" exec --user "$scan_user" --ping-group on -- "$1" --json >"$QV_LAB_STATE/scan.out" 2>/dev/null || true
    sleep 3.5  # the kernel's resolutions started by the scan end within about 3 s
    touch "$arp.stop"
    wait "$capture" || true
    [ "$2" = gone ] && ip -n "$QV_LAB_NS_SWITCH" link set "$gone_port" up
    "$lab" exec --user root -- nft -j list set inet qvcount echo >"$QV_LAB_STATE/echo.json"
    "$lab" exec --user root -- nft delete table inet qvcount
    /usr/bin/python3 - "$truth" "$QV_LAB_STATE/scan.out" "$QV_LAB_STATE/echo.json" "$(cat "$arp")" "$gone_ip" <<'PY'
import json, sys
truth, out, echo, arp, gone = sys.argv[1:]
t = json.load(open(truth))
ping = {h["ip"] for h in t["hosts"] if h["answers_ping"]}
arp_hosts = {h["ip"] for h in t["hosts"] if h["answers_arp"]}
lines = [json.loads(l) for l in open(out) if l.strip()]
seen = {l["ip"] for l in lines if "ip" in l}
duration = next((l["duration_ms"] for l in lines if l.get("done")), -1)
counts = []
for item in json.load(open(echo))["nftables"]:
    for element in item.get("set", {}).get("elem", []):
        counts.append(element["elem"]["counter"]["packets"])
print(len((ping - {gone}) & seen), len((arp_hosts - {gone}) & seen), duration, arp, sum(counts),
      max(counts, default=0), int(gone in seen), sum(l.get("rechecked") is False for l in lines))
PY
}

# peer_once: one ICMP sweep of the peer tool on an emptied table; prints "PING_FOUND DURATION_MS".
peer_once() {
    "$lab" exec --user root -- ip neigh flush dev "$iface"
    local start end
    start=$(date +%s%N)
    "$lab" exec --user root --ping-group on -- fping -a -q -r 1 -t 800 -g "$QV_LAB_SUBNET" \
        >"$QV_LAB_STATE/peer.out" 2>/dev/null || true
    end=$(date +%s%N)
    sleep 3.5
    /usr/bin/python3 - "$truth" "$QV_LAB_STATE/peer.out" "$(( (end - start) / 1000000 ))" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))
ping = {h["ip"] for h in t["hosts"] if h["answers_ping"]}
seen = {line.strip() for line in open(sys.argv[2])}
print(len(ping & seen), sys.argv[3])
PY
}

# phase NAME SCAN TABLE: RUNS scans, then one line of figures.
phase() {
    local name=$1 scan=$2 table=$3 rows=()
    for _ in $(seq "$runs"); do rows+=("$(scan_once "$scan" "$table")"); done
    /usr/bin/python3 - "$truth" "$name" "${rows[@]}" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))
name, rows = sys.argv[2], [list(map(int, r.split())) for r in sys.argv[3:]]
# The host that leaves in one phase is counted in none.
ping = sum(h["answers_ping"] for h in t["hosts"]) - 1
arp = sum(h["answers_arp"] for h in t["hosts"]) - 1
col = lambda i: [r[i] for r in rows]
avg = lambda xs: sum(xs) / len(xs)
print(f"  {name}")
print(f"    ping hosts found  {' '.join(map(str, col(0)))} of {ping} (avg {avg(col(0)):.2f})")
print(f"    ARP hosts found   {' '.join(map(str, col(1)))} of {arp} (avg {avg(col(1)):.2f})")
print(f"    duration ms       {' '.join(map(str, col(2)))} (avg {avg(col(2)):.0f})")
print(f"    ARP requests      avg {avg(col(3)):.0f}; echo requests avg {avg(col(4)):.0f},"
      f" most to one address {max(col(5))}")
print(f"    10.77.0.29        reported in {sum(col(6))} of {len(rows)} (it is gone only in the phase that says so)")
print(f"    not re-checked    {' '.join(map(str, col(7)))} (reported from an entry nothing could check)")
PY
}

peer_phase() {
    local rows=()
    for _ in $(seq "$runs"); do rows+=("$(peer_once)"); done
    /usr/bin/python3 - "$truth" "${rows[@]}" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))
rows = [list(map(int, r.split())) for r in sys.argv[2:]]
ping = sum(h["answers_ping"] for h in t["hosts"])
print("fping -a -q -r 1 -t 800 -g (ICMP only, cold table)")
print(f"    ping hosts found  {' '.join(str(r[0]) for r in rows)} of {ping}")
print(f"    duration ms       {' '.join(str(r[1]) for r in rows)} (avg {sum(r[1] for r in rows) / len(rows):.0f})")
PY
}

echo "lab $(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["subnet"])' "$truth"):" \
     "$runs runs per phase, loss $loss %, scans as $scan_user; load: $(cut -d' ' -f1-3 /proc/loadavg)"
peer_phase
for scan in "$@"; do
    echo "$scan"
    phase "cold table" "$scan" cold
    phase "warm table (STALE entries)" "$scan" warm
    phase "warm table, $gone_ip gone" "$scan" gone
    phase "quick rescan (REACHABLE entries)" "$scan" quick
    "$lab" exec --user root -- nft -f "$QV_LAB_STATE/loss.nft"
    phase "cold table, loss $loss %" "$scan" cold
    "$lab" exec --user root -- nft delete table inet loss
    "$lab" exec --user root -- nft delete table arp loss
done
