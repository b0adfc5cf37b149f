#!/usr/bin/env bash
# quorvalan-scan over a /16 lab (one bulk host holding many addresses) under
# the scan's 90 s deadline: how far the sweep gets, peak threads and RSS.
#
#   bench/lab/wide_bench.sh [BUILD_DIR] [ADDRESSES]   (root; default build/release, 4000)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$repo/build/release}
export QV_LAB_STATE=$(mktemp -d /tmp/qvlab-wide-bench.XXXXXX)
chmod 755 "$QV_LAB_STATE"
lab=$repo/tests/lab/lab
trap '"$lab" down >/dev/null 2>&1 || true; rm -rf "$QV_LAB_STATE"' EXIT

"$lab" up --wide "${2:-4000}" >/dev/null
eval "$("$lab" env)"
stats=$QV_LAB_STATE/stats
: >"$stats"
chmod 666 "$stats"
"$lab" exec --user nobody --ping-group on -- /usr/bin/python3 "$repo/bench/lab/measure.py" "$stats" \
    "$build/src/app/quorvalan-scan" --json >"$QV_LAB_STATE/out" 2>/dev/null || true
read -r wall cpu rss threads <"$stats"
/usr/bin/python3 - "$QV_LAB_TRUTH" "$QV_LAB_STATE/out" "$wall" "$cpu" "$rss" "$threads" <<'PY'
import json, sys
truth, out, wall, cpu, rss, threads = sys.argv[1:]
t = json.load(open(truth))
live = {h["ip"] for h in t["hosts"]}
lines = [json.loads(l) for l in open(out) if l.strip()]
found = {l["ip"] for l in lines if "ip" in l} & live
done = lines[-1] if lines and lines[-1].get("done") else {}
print(f"/16 lab, {len(live)} live addresses: wall {float(wall):.1f} s, cpu {float(cpu):.1f} s, "
      f"peak RSS {float(rss):.1f} MB, peak threads {threads}; found {len(found)}, "
      f"highest found {max(found, key=lambda ip: tuple(map(int, ip.split('.'))), default='none')}; "
      f"closing line {done}")
PY
