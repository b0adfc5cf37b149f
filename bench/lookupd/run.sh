#!/usr/bin/env bash
# Load figures for quorvalan-lookupd on loopback with wrk: single lookups,
# batches of 100, and 200 concurrent connections; RSS before and after.
# Usage: run.sh BINARY   (env: SHORT=seconds per phase, LONG=seconds of the
# 200-connection phase, THREADS=server threads (default: the server's own),
# DATA=registry folder)
set -euo pipefail
bin=$1
short=${SHORT:-10}
long=${LONG:-30}
threads=${THREADS:+--threads $THREADS}
data=${DATA:-/usr/share/ieee-data}
here=$(cd "$(dirname "$0")" && pwd)
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }

tmp=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
echo bench-key >"$tmp/keys"
chmod 600 "$tmp/keys"

"$bin" --listen 127.0.0.1:0 --keys "$tmp/keys" --data "$data" --db "$tmp/signals.db" \
    --rate-limit 0 $threads --max-connections-per-address 256 2>"$tmp/server.log" &
pid=$!
port=
for _ in $(seq 100); do
    port=$(sed -n "s/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p" "$tmp/server.log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "server did not start:" >&2; cat "$tmp/server.log" >&2; exit 1; }
url=http://127.0.0.1:$port
rss() { awk '/VmRSS/ {print $2 " kB"}' "/proc/$pid/status"; }

head -1 "$tmp/server.log"
echo "server threads: $(ls /proc/$pid/task | wc -l) in all; RSS after start: $(rss)"

phase() {  # phase NAME WRK_ARGS...
    local name=$1
    shift
    local logged
    logged=$(wc -l <"$tmp/server.log")
    wrk --latency "$@" >"$tmp/wrk.out"
    local rps p99 errors non2xx served
    rps=$(awk '/Requests\/sec/ {print $2}' "$tmp/wrk.out")
    p99=$(awk '$1 == "99%" {print $2}' "$tmp/wrk.out")
    errors=$(awk '/Socket errors/ {print}' "$tmp/wrk.out")
    non2xx=$(awk '/Non-2xx/ {print $NF}' "$tmp/wrk.out")
    # The server's own handling time per request, from its log: what the
    # service costs without the client's and the scheduler's share.
    served=$(tail -n +"$((logged + 1))" "$tmp/server.log" | awk '$NF ~ /ms$/ {sub("ms", "", $NF); print $NF}' |
        sort -n | awk '{t[NR] = $1} END {if (NR) printf "%.3fms", t[int(NR * 0.99) + (NR * 0.99 > int(NR * 0.99))]}')
    printf '%-34s %10s req/s  p99 %-9s (server p99 %s)  non-2xx %-6s %s\n' "$name" "$rps" "$p99" "$served" \
        "${non2xx:-0}" "${errors:-socket errors: none}"
}

phase "single lookups, 32 connections" -t2 -c32 -d"${short}s" -s "$here/lookup.lua" "$url"
phase "batch of 100, 8 connections" -t2 -c8 -d"${short}s" -s "$here/batch.lua" "$url/v1/mac/batch"
phase "single lookups, 200 connections" -t2 -c200 -d"${long}s" --timeout 5s -s "$here/lookup.lua" "$url"
echo "RSS after load: $(rss)"
phase "single lookups, 200 connections" -t2 -c200 -d"${short}s" --timeout 5s -s "$here/lookup.lua" "$url"
echo "RSS after a further run: $(rss)"
echo "request log lines: $(wc -l <"$tmp/server.log")"
