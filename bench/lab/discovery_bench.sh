#!/usr/bin/env bash
# Discovery in the LAN lab, ours beside the usual tools, with wall time, CPU
# time, peak RSS, the ARP requests put on the wire and found/missed hosts
# against the lab's truth. Every run starts with an empty neighbour table; the
# ARP count includes the kernel's resolutions that the run started.
#
#   bench/lab/discovery_bench.sh [BUILD_DIR]     (root; default build/release)
#
# Brings up its own lab (in a private state folder) and takes it down again.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$repo/build/release}
export QV_LAB_STATE=$(mktemp -d /tmp/qvlab-bench.XXXXXX)
chmod 755 "$QV_LAB_STATE"
lab=$repo/tests/lab/lab
trap '"$lab" down >/dev/null 2>&1 || true; rm -rf "$QV_LAB_STATE"' EXIT

[ -x "$build/src/app/quorvalan-scanner" ] || { echo "build first: cmake --build $build" >&2; exit 1; }
"$lab" up >/dev/null
eval "$("$lab" env)"
truth=$QV_LAB_TRUTH
iface=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["scanner"]["interface"])' "$truth")
cidr=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["cidr"])' "$truth")
subnet=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["subnet"])' "$truth")

# run NAME WHAT-IT-SHOULD-FIND USER PING-GROUP COMMAND... : one row of the table.
run() {
    local name=$1 want=$2 user=$3 pg=$4
    shift 4
    local out=$QV_LAB_STATE/run.out stats=$QV_LAB_STATE/run.stats arp=$QV_LAB_STATE/arp.count
    : >"$stats"
    chmod 666 "$stats"  # written by the measured command, possibly as nobody
    "$lab" exec --user root -- ip neigh flush dev "$iface"
    rm -f "$arp" "$arp.ready" "$arp.stop"
    "$lab" exec --user root -- /usr/bin/python3 "$repo/bench/lab/arp_count.py" "$iface" "$arp" &
    local capture=$!
    for _ in $(seq 100); do [ -e "$arp.ready" ] && break; sleep 0.05; done
    "$lab" exec --user "$user" --ping-group "$pg" -- /usr/bin/python3 "$repo/bench/lab/measure.py" "$stats" "$@" \
        >"$out" 2>/dev/null || true
    sleep 3.5  # the kernel's resolutions started by the run end within about 3 s
    touch "$arp.stop"
    wait "$capture" || true
    read -r wall cpu rss threads <"$stats"
    /usr/bin/python3 - "$truth" "$out" "$want" "$name" "$wall" "$cpu" "$rss" "$threads" "$(cat "$arp")" <<'PY'
import json, re, sys
truth, out, want, name, wall, cpu, rss, threads, arp = sys.argv[1:]
t = json.load(open(truth))
hosts = {h["ip"] for h in t["hosts"] if (h["answers_ping"] if want == "ping" else h["answers_arp"])}
text = open(out).read()
seen = set(re.findall(r"\b10\.\d+\.\d+\.\d+\b", text)) - {t["scanner"]["ip"]}
found, missed, extra = len(hosts & seen), len(hosts - seen), len(seen - hosts)
print(f"{name:<34} {float(wall):>7.2f} s {float(cpu):>7.2f} s {float(rss):>7.1f} MB {threads:>7} {arp:>7}"
      f"   found {found}/{len(hosts)}, missed {missed}, extra {extra}")
PY
}

echo "lab $subnet: $(/usr/bin/python3 -c 'import json,sys; t=json.load(open(sys.argv[1])); print(sum(h["answers_ping"] for h in t["hosts"]), "answer ping,", sum(h["answers_arp"] for h in t["hosts"]), "answer ARP")' "$truth")"
printf '%-34s %9s %9s %10s %7s %7s\n' "" "wall" "cpu" "peak RSS" "threads" "ARP req"
echo "-- ARP sweep"
run "worker (raw ARP, root)" arp root on "$build/src/app/quorvalan-scanner" --raw-scan-worker "$iface" "$cidr"
run "worker (neighbour table, nobody)" arp nobody on "$build/src/app/quorvalan-scanner" --raw-scan-worker "$iface" "$cidr"
run "arp-scan --localnet" arp root on arp-scan --interface "$iface" --localnet
echo "-- liveness scan"
if [ -x "$build/src/app/quorvalan-scan" ]; then
    run "quorvalan-scan (ICMP datagram)" ping nobody on "$build/src/app/quorvalan-scan" --json
    run "quorvalan-scan (raw ICMP, root)" ping root off "$build/src/app/quorvalan-scan" --json
    run "quorvalan-scan --advanced" arp nobody on "$build/src/app/quorvalan-scan" --json --advanced
fi
run "nmap -sn" ping root on nmap -sn -n "$subnet"
run "fping -a -g" ping root on fping -a -q -r 1 -t 800 -g "$subnet"
