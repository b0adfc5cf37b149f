#!/usr/bin/env bash
# Brings a lab of its own (QV_LAB_STATE) up and down in every order that has
# gone wrong before, and checks that each down leaves nothing behind.
set -uo pipefail

lab=$(dirname "$(readlink -f "$0")")/lab
: "${QV_LAB_STATE:?set QV_LAB_STATE to a directory of this test}"
"$lab" check >/dev/null || exit $?

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Remembered while up, since down removes the state files.
snapshot() {
    prefix=$(cat "$QV_LAB_STATE/prefix")
    pids=$(cut -d' ' -f1,2 "$QV_LAB_STATE/pids")
}

alive() {  # pid start: is that same process still running?
    local s
    s=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    s=${s##*) }
    # shellcheck disable=SC2086
    set -- "$2" $s
    [[ $2 != Z && ${21} == "$1" ]]
}

assert_gone() {  # what: the lab of $prefix and $pids has left nothing
    local pid start
    ip netns list | grep -q "^$prefix" && fail "$1: namespaces of $prefix remain: $(ip netns list | grep "^$prefix" | head -3)"
    compgen -G "/etc/netns/$prefix*" >/dev/null && fail "$1: /etc/netns entries of $prefix remain"
    while read -r pid start; do
        [[ -n $pid ]] && alive "$pid" "$start" && fail "$1: recorded process $pid still runs"
    done <<<"$pids"
}

assert_clean() {  # what: no lab at all in this state directory
    assert_gone "$1"
    [[ ! -e $QV_LAB_STATE/prefix ]] || fail "$1: state still names a lab"
    # Every lab process names the state directory on its command line.
    local f
    for f in $(grep -laF -- "$QV_LAB_STATE/" /proc/[0-9]*/cmdline 2>/dev/null); do
        [[ $f == /proc/$$/* || $f == /proc/self/* ]] && continue
        fail "$1: ${f%/cmdline} still runs: $(tr '\0' ' ' <"$f" 2>/dev/null)"
    done
}

step() {  # expected-rc description command...
    local want=$1 what=$2 rc
    shift 2
    "$@" >"$QV_LAB_STATE.out" 2>&1
    rc=$?
    [[ $rc == "$want" ]] || { fail "$what: exit $rc, want $want"; sed 's/^/    /' "$QV_LAB_STATE.out"; }
}

step 0 "first up" "$lab" up
snapshot
first_prefix=$prefix first_pids=$pids
step 0 "up over a running lab" "$lab" up
prefix=$first_prefix pids=$first_pids
assert_gone "up over a running lab"
snapshot
step 0 "down" "$lab" down
assert_clean "down"
step 0 "second down" "$lab" down

QV_LAB_FAIL_AT=processes step 1 "up failing after its processes started" "$lab" up
prefix=$(sed -n 's/.*prefix \(qvlab-[0-9a-f]*-\).*/\1/p' "$QV_LAB_STATE.out" | tail -n 1)
pids=""
[[ -n $prefix ]] || fail "failed up did not name its prefix"
assert_clean "failed up"

step 0 "up after a failed up" "$lab" up
snapshot
"$lab" status >/dev/null || fail "status after up: $("$lab" status)"
step 0 "final down" "$lab" down
assert_clean "final down"

rm -f "$QV_LAB_STATE.out"
((failed)) && exit 1
echo "lifecycle ok"
