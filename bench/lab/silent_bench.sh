#!/usr/bin/env bash
# How many of the lab's ping-answering hosts a normal scan finds on a lossy
# link, whether it finds a host that answers ping late, and how long a scan
# takes without loss. For each quorvalan-scan given (default: the Release
# build's), RUNS runs of each of:
#   - no loss: duration of the scan (its own figure) and hosts found;
#   - loss: LOSS % of the echo replies and of the ARP replies that reach the
#     scanner dropped by nftables in its namespace; hosts found;
#   - slow host: SLOW_IP answers each echo SLOW_DELAY s late, no loss.
# Every run is a first scan: the scanner's neighbour table starts empty. The
# scan runs as nobody with ICMP datagram sockets allowed, as on a desktop.
#
#   bench/lab/silent_bench.sh [SCAN_BINARY...]     (root; slow: ~1 min per binary)
#   env: RUNS (5), LOSS (15), SLOW_IP (10.77.0.12), SLOW_DELAY (1.2)
#
# Brings up its own lab (in a private state folder) and takes it down again.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
runs=${RUNS:-5} loss=${LOSS:-15} slow_ip=${SLOW_IP:-10.77.0.12} slow_delay=${SLOW_DELAY:-1.2}
[ $# -gt 0 ] || set -- "$repo/build/release/src/app/quorvalan-scan"
for scan in "$@"; do [ -x "$scan" ] || { echo "not an executable: $scan" >&2; exit 1; }; done

export QV_LAB_STATE=$(mktemp -d /tmp/qvlab-silent.XXXXXX)
chmod 755 "$QV_LAB_STATE"
lab=$repo/tests/lab/lab
slow_pid=
cleanup() {
    if [ -n "$slow_pid" ]; then touch "$QV_LAB_STATE/slow.stop"; wait "$slow_pid" || true; fi
    "$lab" down >/dev/null 2>&1 || true
    rm -rf "$QV_LAB_STATE"
}
trap cleanup EXIT

"$lab" up >/dev/null
eval "$("$lab" env)"
truth=$QV_LAB_TRUTH
field() { /usr/bin/python3 -c "import json,sys; t=json.load(open(sys.argv[1])); print($1)" "$truth"; }
iface=$(field 't["scanner"]["interface"]')
ping_hosts=$(field 'sum(h["answers_ping"] for h in t["hosts"])')
slow_ns=$(field "next(h['namespace'] for h in t['hosts'] if h['ip'] == '$slow_ip' and h['answers_ping'])")

cat >"$QV_LAB_STATE/loss.nft" <<EOF
table inet loss {
  chain in { type filter hook input priority 0; icmp type echo-reply numgen random mod 100 < $loss drop; }
}
table arp loss {
  chain in { type filter hook input priority 0; arp operation reply numgen random mod 100 < $loss drop; }
}
EOF

# scan_once SCAN: one first scan; prints "FOUND SLOW_FOUND DURATION_MS".
scan_once() {
    "$lab" exec --user root -- ip neigh flush dev "$iface"
    "$lab" exec --user nobody --ping-group on -- "$1" --json >"$QV_LAB_STATE/scan.out" 2>/dev/null
    /usr/bin/python3 - "$truth" "$QV_LAB_STATE/scan.out" "$slow_ip" <<'PY'
import json, sys
truth, out, slow = sys.argv[1:]
t = json.load(open(truth))
ping = {h["ip"] for h in t["hosts"] if h["answers_ping"]}
lines = [json.loads(l) for l in open(out) if l.strip()]
seen = {l["ip"] for l in lines if "ip" in l}
duration = next(l["duration_ms"] for l in lines if l.get("done"))
print(len(ping & seen), int(slow in seen), duration)
PY
}

# phase NAME SCAN COLUMN: RUNS scans, then one line of figures.
phase() {
    local name=$1 scan=$2 found=() slow=() ms=() f s d
    for _ in $(seq "$runs"); do
        read -r f s d < <(scan_once "$scan")
        found+=("$f") slow+=("$s") ms+=("$d")
    done
    /usr/bin/python3 - "$name" "$ping_hosts" "${found[*]}" "${slow[*]}" "${ms[*]}" <<'PY'
import sys
name, total, found, slow, ms = sys.argv[1], int(sys.argv[2]), *(list(map(int, a.split())) for a in sys.argv[3:])
avg = lambda xs: sum(xs) / len(xs)
print(f"  {name:<22} found {' '.join(map(str, found))} of {total} (avg {avg(found):.1f});"
      f" slow host found {sum(slow)}/{len(slow)}; duration ms {' '.join(map(str, ms))} (avg {avg(ms):.0f})")
PY
}

echo "lab $(field 't["subnet"]'): $ping_hosts hosts answer ping; $runs runs each; loss $loss %;" \
     "slow host $slow_ip answers after $slow_delay s"
for scan in "$@"; do
    echo "$scan"
    phase "no loss" "$scan"
    "$lab" exec --user root -- nft -f "$QV_LAB_STATE/loss.nft"
    phase "loss $loss %" "$scan"
    "$lab" exec --user root -- nft delete table inet loss
    "$lab" exec --user root -- nft delete table arp loss
    rm -f "$QV_LAB_STATE/slow.ready" "$QV_LAB_STATE/slow.stop"
    nsenter --net="/run/netns/$slow_ns" /usr/bin/python3 "$repo/tests/lab/slow_echo.py" "$slow_delay" \
        "$QV_LAB_STATE/slow.ready" "$QV_LAB_STATE/slow.stop" &
    slow_pid=$!
    for _ in $(seq 100); do [ -e "$QV_LAB_STATE/slow.ready" ] && break; sleep 0.05; done
    phase "slow host, no loss" "$scan"
    touch "$QV_LAB_STATE/slow.stop"
    wait "$slow_pid" || true
    slow_pid=
done
