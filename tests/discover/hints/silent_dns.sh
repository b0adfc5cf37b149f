#!/bin/sh
# Runs a command (in the lab's scanner namespace) with a resolver
# configuration whose only name server is an absent lab address, so that
# every lookup can only time out. Needs root for its own mount namespace.
set -eu
absent=$(/usr/bin/python3 -c 'import json, os; print(json.load(open(os.environ["QV_LAB_TRUTH"]))["absent"][0])')
conf=$(mktemp)
trap 'rm -f "$conf"' EXIT
printf 'nameserver %s\n' "$absent" >"$conf"
unshare --mount sh -c 'mount --bind "$0" /etc/resolv.conf && exec "$@"' "$conf" "$@"
