#!/usr/bin/env bash
# The lab /24 from the window: Ctrl+R to the discovery summary in the status
# line, beside quorvalan-scan on the same lab in the same run.
#
#   bench/lab/window_bench.sh [BUILD_DIR] [ROUNDS]    (root; default build/release, 5)
#
# Brings up its own lab (in a private state folder), runs the window as nobody
# on a private X display inside it, and takes everything down again.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$repo/build/release}")
rounds=${2:-5}
for t in quorvalan-scanner quorvalan-scan; do
    [ -x "$build/src/app/$t" ] || { echo "build first: cmake --build $build --target $t" >&2; exit 1; }
done
export QV_LAB_STATE=$(mktemp -d /tmp/qvlab-window-bench.XXXXXX)
chmod 755 "$QV_LAB_STATE"
scratch=$QV_LAB_STATE/session
lab=$repo/tests/lab/lab
trap '"$lab" down >/dev/null 2>&1 || true; rm -rf "$QV_LAB_STATE"' EXIT

"$lab" up >/dev/null
"$lab" exec --ping-group on -- /usr/bin/python3 "$repo/bench/lab/window_bench.py" "$build" "$scratch" "$rounds"
