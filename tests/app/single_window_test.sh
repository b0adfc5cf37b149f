#!/usr/bin/env bash
# One window per user session, with real processes: a second start brings the
# running window forward and ends at once; quitting and starting again at once
# ends in a window; the worker still runs beside it; a copy killed without
# cleaning up leaves nothing that stops the next start; without a private
# runtime folder a second copy is refused and leaves what the first copy
# stored alone. Offscreen, with the lookup service pointed at a closed
# loopback port and no session bus, so nothing leaves the machine. Every wait
# has a generous bound that only a fault reaches.
set -u
bin=$1
tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -m 0700 "$tmp/run"
prefs=$tmp/config/com.quorvalan.scanner/preferences.json
mkdir -p "$(dirname "$prefs")"
seed() {  # what a user stored earlier: a theme and one saved scan
    printf '%s' '{"quorvalan.baseURL":"http://127.0.0.1:9","quorvalan.communityReporting":false,' \
        '"quorvalan.theme":"dark","quorvalan.scanHistory":"[{\"id\":\"seeded-scan\"}]"}' >"$prefs"
}
seed
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run QT_QPA_PLATFORM=offscreen \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus
lock=$tmp/config/com.quorvalan.scanner/instance.lock

listening() {  # a socket that a live copy accepts on, not one a killed copy left
    # The socket's name carries a tag of the lock's folder: any one of ours.
    /usr/bin/python3 -c 'import glob, socket, sys; socket.socket(socket.AF_UNIX).connect(glob.glob(sys.argv[1])[0])' \
        "$tmp/run/com.quorvalan.scanner-*.socket" 2>/dev/null
}
locked() { [ -e "$lock" ] && ! flock -n "$lock" true; }
gone() { local state; state=$(ps -o stat= -p "$1"); [ -z "$state" ] || [[ $state == Z* ]]; }
ready_within() {  # ready_within TENTHS CHECK...: polls CHECK every 0.1 s, bounded
    local tenths=$1; shift
    for _ in $(seq 1 "$tenths"); do "$@" && return 0; sleep 0.1; done
    return 1
}

start_first() {  # start_first NAME [READY]: starts a copy and waits until READY (listening) holds
    local ready=${2:-listening}
    "$bin" >"$tmp/$1.log" 2>&1 &
    pids+=($!)
    first=$!
    ready_within 600 "$ready" && kill -0 "$first" 2>/dev/null && return 0
    fail "$1 did not start"; cat "$tmp/$1.log"; return 1
}

later_start() {  # later_start NAME STATUS: a later start must end with STATUS
    timeout 60 "$bin" >"$tmp/$1.log" 2>&1
    local code=$?
    [ "$code" = "$2" ] || { fail "$1 exited $code, not $2"; cat "$tmp/$1.log"; }
    kill -0 "$first" 2>/dev/null || fail "the first copy ended when $1 started"
}

quit() {  # quit PID: a termination request closes the window; the copy must end by itself with 0
    kill -TERM "$1"
    ready_within 300 gone "$1" || { fail "copy $1 did not end after a termination request"; return; }
    wait "$1"; local code=$?
    [ "$code" = 0 ] || fail "copy $1 exited $code after a termination request"
}

if start_first first; then
    later_start second 0
    later_start third 0
    out=$("$bin" --raw-scan-worker lo 10.0.0.8/31 2>&1)
    [ "$out" = '{"ip":"","mac":"","done":true,"probed":0,"total":0}' ] || fail "the worker beside the window printed [$out]"

    # Quit and start again at once: the new start waits for the closing copy
    # and then shows its own window.
    closing=$first
    kill -TERM "$closing"
    "$bin" >"$tmp/restarted.log" 2>&1 &
    pids+=($!)
    first=$!
    if ready_within 300 gone "$closing"; then
        wait "$closing"; code=$?
        [ "$code" = 0 ] || fail "the closing copy exited $code"
    else
        fail "the closing copy did not end"
    fi
    # Only now can the copy that listens be the new one.
    if ready_within 600 listening && kill -0 "$first" 2>/dev/null; then
        later_start after-restart 0
    else
        fail "the start during the wind-down did not end in a window"; cat "$tmp/restarted.log"
    fi

    # Killed without a chance to remove its socket: the next start takes over
    # (a copy that wrongly took itself for a second one would end at once).
    kill -KILL "$first"
    wait "$first" 2>/dev/null
    if start_first after-kill; then
        later_start fourth 0
        quit "$first"
    fi
fi

# No private runtime folder: the lock beside the preferences still keeps a
# second copy out. It says so and ends with 1; what the first copy stores
# stays as it left it.
seed
unset XDG_RUNTIME_DIR
if start_first unguarded locked; then
    later_start refused 1
    grep -q "already running" "$tmp/refused.log" || { fail "the refused start did not say why"; cat "$tmp/refused.log"; }
    quit "$first"
    /usr/bin/python3 - "$prefs" <<'PY' || fail "the stored theme or history changed: $(cat "$prefs")"
import json, sys
stored = json.load(open(sys.argv[1]))
assert stored["quorvalan.theme"] == "dark", stored
assert "seeded-scan" in stored["quorvalan.scanHistory"], stored
assert stored.get("quorvalan.windowWidth", 0) > 0, stored  # the first copy wrote on closing
PY
fi
exit $((failures > 0))
