#!/usr/bin/env bash
# What a hostile mDNS flood costs a scan: for each quorvalan-scan given
# (default: the Release build's), RUNS scans of the lab without and with a
# host (FLOOD_IP) that answers every mDNS query with RATE datagrams a second
# of never-seen PTR records (120 each) for 20 s. Prints per scan the wall
# time, the CPU time and the peak RSS (bench/lab/measure.py). Timing figures
# mean something only on a quiet machine: say how loaded it was.
#
#   bench/lab/mdns_flood_bench.sh [SCAN_BINARY...]     (root; ~30 s per binary)
#   env: RUNS (3), RATE (200), FLOOD_IP (10.77.0.18)
#
# Brings up its own lab (in a private state folder) and takes it down again.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
runs=${RUNS:-3} rate=${RATE:-200} flood_ip=${FLOOD_IP:-10.77.0.18}
[ $# -gt 0 ] || set -- "$repo/build/release/src/app/quorvalan-scan"
for scan in "$@"; do [ -x "$scan" ] || { echo "not an executable: $scan" >&2; exit 1; }; done

export QV_LAB_STATE=$(mktemp -d /tmp/qvlab-flood.XXXXXX)
chmod 755 "$QV_LAB_STATE"
lab=$repo/tests/lab/lab
flood_pid=
stop_flood() {
    if [ -n "$flood_pid" ]; then touch "$QV_LAB_STATE/flood.stop"; wait "$flood_pid" || true; fi
    flood_pid=
}
cleanup() {
    stop_flood
    "$lab" down >/dev/null 2>&1 || true
    rm -rf "$QV_LAB_STATE"
}
trap cleanup EXIT

"$lab" up >/dev/null
eval "$("$lab" env)"
flood_ns=$(/usr/bin/python3 -c "import json,sys; t=json.load(open(sys.argv[1]));
print(next(h['namespace'] for h in t['hosts'] if h['ip'] == sys.argv[2]))" "$QV_LAB_TRUTH" "$flood_ip")

# scan_once LABEL SCAN: one scan; prints its figures.
scan_once() {
    "$lab" exec --user root -- /usr/bin/python3 "$repo/bench/lab/measure.py" "$QV_LAB_STATE/stats" \
        "$2" --json >"$QV_LAB_STATE/scan.out" 2>/dev/null || true
    read -r wall cpu rss _ <"$QV_LAB_STATE/stats"
    devices=$(grep -c '"ip"' "$QV_LAB_STATE/scan.out" || true)
    printf '  %-10s wall %6.1f s  cpu %6.1f s  peak RSS %7.1f MB  devices %s\n' "$1" "$wall" "$cpu" "$rss" "$devices"
}

echo "flood: $flood_ip, $rate datagrams/s of 120 unique PTR records, 20 s per query; $runs runs each"
for scan in "$@"; do
    echo "$scan"
    for _ in $(seq "$runs"); do scan_once "quiet" "$scan"; done
    for _ in $(seq "$runs"); do
        rm -f "$QV_LAB_STATE/flood.ready" "$QV_LAB_STATE/flood.stop"
        nsenter --net="/run/netns/$flood_ns" /usr/bin/python3 "$repo/tests/lab/ptr_flood.py" "$flood_ip" "$rate" \
            "$QV_LAB_STATE/flood.ready" "$QV_LAB_STATE/flood.stop" "$QV_LAB_STATE/flood.count" &
        flood_pid=$!
        for _ in $(seq 100); do [ -e "$QV_LAB_STATE/flood.ready" ] && break; sleep 0.05; done
        scan_once "flooded" "$scan"
        stop_flood
        echo "             (the flooder sent $(cat "$QV_LAB_STATE/flood.count") datagrams)"
    done
done
