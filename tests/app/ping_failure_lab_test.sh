#!/usr/bin/env bash
# quorvalan-scan BIN, as nobody in the lab with no ICMP socket allowed, so the
# sweep falls back to the ping command: a ping that fails on every address
# (exit 2, as when it cannot bind to the interface) makes the scan fail with
# a reason, not end as a complete scan that found only this computer.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '#!/bin/sh\necho "ping: SO_BINDTODEVICE: Operation not permitted" >&2\nexit 2\n' >"$dir/ping"
chmod 755 "$dir/ping"
out=$(PATH="$dir:$PATH" timeout 60 "$bin" --json --no-vendor 2>"$dir/err")
code=$?
err=$(cat "$dir/err")
case "$err" in
*"the ping command failed"*) ;;
*) echo "FAIL: standard error: $err"; exit 1 ;;
esac
if [ "$code" = 0 ] || printf '%s' "$out" | grep -q '"done"'; then
    echo "FAIL: exit $code, output: $out"
    exit 1
fi
echo "a failing ping command fails the scan: exit $code, $err"
