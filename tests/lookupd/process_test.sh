#!/usr/bin/env bash
# The executable as a process: --help, and exit code 2 with a clear message for
# a bad command line or a missing or unreadable file. Nothing here listens.
set -u
bin=$1
ieee=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
printf 'k1\n' >"$tmp/keys"

expect() {  # expect EXIT_CODE STDERR_SUBSTRING ARGS...
    local want_code=$1 want_err=$2
    shift 2
    "$bin" "$@" >"$tmp/out" 2>"$tmp/err"
    local code=$?
    if [ "$code" != "$want_code" ] || ! grep -qF -- "$want_err" "$tmp/err"; then
        echo "FAIL $*: exit $code, stderr [$(cat "$tmp/err")]"
        failures=$((failures + 1))
    fi
}

"$bin" --help >"$tmp/out" 2>&1 || { echo "FAIL --help exit"; failures=$((failures + 1)); }
grep -q -- '--latest-version' "$tmp/out" || { echo "FAIL --help text"; failures=$((failures + 1)); }

expect 2 '--keys FILE is required' --data "$ieee"
expect 2 'unknown flag "--frobnicate"' --keys "$tmp/keys" --frobnicate 1
expect 2 'cannot read key file' --keys "$tmp/missing" --data "$ieee"
expect 2 'cannot open "'"$tmp"'/nodata/oui.txt"' --keys "$tmp/keys" --data "$tmp/nodata"
expect 2 'cannot read TLS file' --keys "$tmp/keys" --data "$ieee" --tls-cert "$tmp/c.pem" --tls-key "$tmp/k.pem"
expect 2 'needs --tls-cert and --tls-key' --keys "$tmp/keys" --data "$ieee" --listen 0.0.0.0:8787
expect 2 'needs --tls-cert and --tls-key' --keys "$tmp/keys" --data "$ieee" --listen 127.attacker.invalid:8787
chmod 644 "$tmp/keys"
expect 2 'can be read by its group or by others' --keys "$tmp/keys" --data "$tmp/nodata"
chmod 600 "$tmp/keys"
"$bin" --keys "$tmp/keys" --data "$tmp/nodata" 2>"$tmp/err"
if grep -q 'can be read' "$tmp/err"; then echo "FAIL warning for a private key file"; failures=$((failures + 1)); fi
expect 2 'cannot open signal database' --keys "$tmp/keys" --data "$ieee" --db "$tmp/no/such/dir/s.db"
if [ "$(id -u)" -ne 0 ]; then  # root reads files whatever their mode
    printf 'k\n' >"$tmp/locked" && chmod 000 "$tmp/locked"
    expect 2 'cannot read key file' --keys "$tmp/locked" --data "$ieee"
fi
exit $((failures > 0))
