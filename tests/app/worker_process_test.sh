#!/usr/bin/env bash
# The worker as a process: rejected ranges exit 1 with the message on standard
# error and nothing on standard output; a /31 writes only the closing line.
set -u
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

expect() {  # expect CIDR EXIT_CODE STDOUT STDERR
    local cidr=$1 want_code=$2 want_out=$3 want_err=$4
    "$bin" --raw-scan-worker lo "$cidr" >"$tmp/out" 2>"$tmp/err"
    local code=$?
    if [ "$code" != "$want_code" ] || [ "$(cat "$tmp/out")" != "$want_out" ] || [ "$(cat "$tmp/err")" != "$want_err" ]; then
        echo "FAIL $cidr: exit $code, stdout [$(cat "$tmp/out")], stderr [$(cat "$tmp/err")]"
        failures=$((failures + 1))
    fi
}

expect 10.0.0.8/31 0 '{"ip":"","mac":"","done":true,"probed":0,"total":0}' ''
expect 10.0.0.0/15 1 '' 'raw scan worker: rawscan: "10.0.0.0/15" has an unreasonable host range (17 host bits)'
expect 10.0.0.1/32 1 '' 'raw scan worker: rawscan: "10.0.0.1/32" has an unreasonable host range (0 host bits)'
expect fd00::/120 1 '' 'raw scan worker: rawscan: "fd00::/120" is not an IPv4 CIDR'
expect 'not a range' 1 '' 'raw scan worker: rawscan: invalid CIDR "not a range": invalid CIDR address: not a range'
exit $((failures > 0))
