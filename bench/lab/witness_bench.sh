#!/usr/bin/env bash
# A normal scan in the lab as nobody, with what it put on the wire. For each
# quorvalan-scan given (default: the Release build's), RUNS first scans (the
# scanner's neighbour table emptied before each) without loss and RUNS with
# LOSS % of the echo replies and of the ARP replies dropped; per phase:
#   - duration (the scan's own figure);
#   - hosts found, of those that answer ping and of all that answer ARP;
#   - ARP requests on the wire (the kernel's and our own, captured until the
#     resolutions the scan started have ended);
#   - echo requests as they leave the IP layer: in all, and the most that
#     one address got (never more than two).
#
#   bench/lab/witness_bench.sh [SCAN_BINARY...]    (root; ~2 min per binary)
#   env: RUNS (10), LOSS (15)
#
# Brings up its own lab (in a private state folder) and takes it down again.
# Time only on a quiet machine.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
runs=${RUNS:-10} loss=${LOSS:-15}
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

# scan_once SCAN: one first scan; prints "PING_FOUND ARP_FOUND DURATION_MS ARP_REQUESTS ECHO_TOTAL ECHO_MAX".
scan_once() {
    local arp=$QV_LAB_STATE/arp.count
    "$lab" exec --user root -- ip neigh flush dev "$iface"
    "$lab" exec --user root -- nft -f "$QV_LAB_STATE/count.nft"
    rm -f "$arp" "$arp.ready" "$arp.stop"
    "$lab" exec --user root -- /usr/bin/python3 "$repo/bench/lab/arp_count.py" "$iface" "$arp" &
    local capture=$!
    for _ in $(seq 100); do [ -e "$arp.ready" ] && break; sleep 0.05; done
    "$lab" exec --user nobody --ping-group on -- "$1" --json >"$QV_LAB_STATE/scan.out" 2>/dev/null || true
    sleep 3.5  # the kernel's resolutions started by the scan end within about 3 s
    touch "$arp.stop"
    wait "$capture" || true
    "$lab" exec --user root -- nft -j list set inet qvcount echo >"$QV_LAB_STATE/echo.json"
    "$lab" exec --user root -- nft delete table inet qvcount
    /usr/bin/python3 - "$truth" "$QV_LAB_STATE/scan.out" "$QV_LAB_STATE/echo.json" "$(cat "$arp")" <<'PY'
import json, sys
truth, out, echo, arp = sys.argv[1:]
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
print(len(ping & seen), len(arp_hosts & seen), duration, arp, sum(counts), max(counts, default=0))
PY
}

# phase NAME SCAN: RUNS scans, then one line of figures.
phase() {
    local name=$1 scan=$2 rows=()
    for _ in $(seq "$runs"); do rows+=("$(scan_once "$scan")"); done
    /usr/bin/python3 - "$truth" "$name" "${rows[@]}" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))
name, rows = sys.argv[2], [list(map(int, r.split())) for r in sys.argv[3:]]
ping = sum(h["answers_ping"] for h in t["hosts"])
arp = sum(h["answers_arp"] for h in t["hosts"])
col = lambda i: [r[i] for r in rows]
avg = lambda xs: sum(xs) / len(xs)
print(f"  {name}")
print(f"    ping hosts found  {' '.join(map(str, col(0)))} of {ping} (avg {avg(col(0)):.2f})")
print(f"    ARP hosts found   {' '.join(map(str, col(1)))} of {arp} (avg {avg(col(1)):.2f})")
print(f"    duration ms       {' '.join(map(str, col(2)))} (avg {avg(col(2)):.0f})")
print(f"    ARP requests      avg {avg(col(3)):.0f}; echo requests avg {avg(col(4)):.0f},"
      f" most to one address {max(col(5))}")
PY
}

echo "lab $(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["subnet"])' "$truth"):" \
     "$runs runs per phase, loss $loss %, scans as nobody"
for scan in "$@"; do
    echo "$scan"
    phase "no loss" "$scan"
    "$lab" exec --user root -- nft -f "$QV_LAB_STATE/loss.nft"
    phase "loss $loss %" "$scan"
    "$lab" exec --user root -- nft delete table inet loss
    "$lab" exec --user root -- nft delete table arp loss
done
