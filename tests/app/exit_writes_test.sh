#!/usr/bin/env bash
# What the window queues for the disk as it closes reaches the disk before the
# process ends, even behind a preference file made slow to write by a full
# history (20 scans of 2000 devices, 11 MB, which takes seconds to rewrite):
# the real program, offscreen, closed by a termination request as a logout
# closes it. The lookup service points at a closed loopback port and there is
# no session bus, so nothing leaves the machine. Prints how long the
# wind-down took; every wait is bounded.
set -u
bin=$1
tmp=$(mktemp -d)
app=
cleanup() {
    [ -n "$app" ] && kill -KILL "$app" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -m 0700 "$tmp/run"
folder=$tmp/config/com.quorvalan.scanner
prefs=$folder/preferences.json
mkdir -p "$folder"
/usr/bin/python3 - "$prefs" <<'PY'
import json, sys
def device(scan, i):
    return {"ip": f"10.1.{i // 250}.{i % 250 + 1}", "mac": f"02:00:00:{scan:02x}:{i // 256:02x}:{i % 256:02x}",
            "hostname": f"host-{scan}-{i}.lan", "enriched": True, "organization": "Example Devices Ltd",
            "device_label": "computer (high)", "vendor_known": True,
            "explanation": "Registered vendor prefix; the host name reads like a computer."}
history = [{"time": f"2026-12-{15 - scan // 2:02d}T0{scan % 10}:00:00Z", "subnet": "10.1.0.0/22",
            "devices": [device(scan, i) for i in range(2000)]} for scan in range(20)]
json.dump({"quorvalan.baseURL": "http://127.0.0.1:9", "quorvalan.communityReporting": False,
           "quorvalan.theme": "dark", "quorvalan.scanHistory": json.dumps(history, separators=(",", ":"))},
          open(sys.argv[1], "w"))
PY
cp "$prefs" "$tmp/seeded.json"
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run QT_QPA_PLATFORM=offscreen \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus

listening() {
    /usr/bin/python3 -c 'import glob, socket, sys; socket.socket(socket.AF_UNIX).connect(glob.glob(sys.argv[1])[0])' \
        "$tmp/run/com.quorvalan.scanner-*.socket" 2>/dev/null
}
gone() { local state; state=$(ps -o stat= -p "$1"); [ -z "$state" ] || [[ $state == Z* ]]; }
ready_within() {  # ready_within TENTHS CHECK...: polls CHECK every 0.1 s, bounded
    local tenths=$1; shift
    for _ in $(seq 1 "$tenths"); do "$@" && return 0; sleep 0.1; done
    return 1
}

"$bin" >"$tmp/app.log" 2>&1 &
app=$!
if ! ready_within 600 listening; then
    fail "the window did not start"; cat "$tmp/app.log"; exit 1
fi
started=$(date +%s%N)
kill -TERM "$app"
if ready_within 1200 gone "$app"; then
    wait "$app"; code=$?
    [ "$code" = 0 ] || fail "the program exited $code after a termination request"
else
    fail "the program did not end within 120 s of a termination request"
fi
app=
echo "wind-down with a $(($(stat -c %s "$tmp/seeded.json") / 1024)) KiB preference file:" \
    "$(( ($(date +%s%N) - started) / 1000000 )) ms"
grep -q "not written" "$tmp/app.log" && fail "a write was reported unwritten: $(cat "$tmp/app.log")"
leftovers=$(find "$folder" -name '*.tmp-*' | wc -l)
[ "$leftovers" = 0 ] || fail "$leftovers temporary files were left beside the preferences"
/usr/bin/python3 - "$prefs" "$tmp/seeded.json" <<'PY' || fail "the preferences after closing: $(head -c 300 "$prefs")"
import json, sys
stored, seeded = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
assert stored.get("quorvalan.windowWidth", 0) > 0 and stored.get("quorvalan.windowHeight", 0) > 0, "no window size"
for key in seeded:
    assert stored[key] == seeded[key], f"{key} changed"
PY
exit $((failures > 0))
