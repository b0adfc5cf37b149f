#!/usr/bin/env bash
# One window per user session, with real processes: a second start brings the
# running window forward and ends at once; the worker still runs beside it; a
# copy killed without cleaning up leaves nothing that stops the next start.
# Offscreen, with the lookup service pointed at a closed loopback port and no
# session bus, so nothing leaves the machine.
set -u
bin=$1
tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -m 0700 "$tmp/run"
mkdir -p "$tmp/config/com.quorvalan.scanner"
printf '{"quorvalan.baseURL":"http://127.0.0.1:9","quorvalan.communityReporting":false}' \
    >"$tmp/config/com.quorvalan.scanner/preferences.json"
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run QT_QPA_PLATFORM=offscreen \
    DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus
socket=$tmp/run/com.quorvalan.scanner.socket

listening() {  # a socket that a live copy accepts on, not one a killed copy left
    /usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).connect(sys.argv[1])' "$socket" 2>/dev/null
}

start_first() {  # start_first NAME: starts a copy and waits until it listens
    "$bin" >"$tmp/$1.log" 2>&1 &
    pids+=($!)
    first=$!
    for _ in $(seq 1 200); do
        listening && return 0
        kill -0 "$first" 2>/dev/null || break
        sleep 0.1
    done
    fail "$1 did not start listening"; cat "$tmp/$1.log"; return 1
}

second_start() {  # second_start NAME: a later start must end at once with 0
    local began=$SECONDS
    timeout 20 "$bin" >"$tmp/$1.log" 2>&1
    local code=$?
    [ "$code" = 0 ] || { fail "$1 exited $code"; cat "$tmp/$1.log"; }
    [ $((SECONDS - began)) -le 12 ] || fail "$1 took $((SECONDS - began)) s"
    kill -0 "$first" 2>/dev/null || fail "the first copy ended when $1 started"
}

if start_first first; then
    second_start second
    second_start third
    out=$("$bin" --raw-scan-worker lo 10.0.0.8/31 2>&1)
    [ "$out" = '{"ip":"","mac":"","done":true,"probed":0,"total":0}' ] || fail "the worker beside the window printed [$out]"

    # Killed without a chance to remove its socket: the next start takes over
    # (a copy that wrongly took itself for a second one would end at once).
    kill -KILL "$first"
    wait "$first" 2>/dev/null
    if start_first after-kill; then
        second_start fourth
        kill "$first"
    fi
fi
exit $((failures > 0))
