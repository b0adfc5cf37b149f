#!/usr/bin/python3
"""scan_watch_lab_test.py QUORVALAN_SCAN: quorvalan-scan --watch 10s in the
lab. A damaged state file is kept aside and the watch starts a new baseline;
the first pass lists the devices. Then a host joins (a namespace of the
test's own with a veth into the lab's switch) and one host is taken away (an
nftables table in its namespace drops everything it receives): the next pass
prints "new" for the one that joined, and "gone" comes only after three
passes without the other. Ctrl-C during the wait between passes ends the
watch at once with its summary and exit status 0; the state file then holds
both devices as the watch saw them."""
import json
import os
import queue
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab"))
from labdata import truth_of_this_lab  # noqa: E402

truth = truth_of_this_lab()
binary = sys.argv[1]
switch = os.environ["QV_LAB_NS_SWITCH"]
prefix = truth["prefix_len"]
JOINER_IP, JOINER_MAC = "10.77.0.77", "00:1b:21:25:00:77"
leaver = next(h for h in truth["hosts"] if h["ip"] == "10.77.0.17")
# Hosts that drop ping may or may not be found by a normal pass, so they may
# come and go between passes; the test does not judge them.
unsteady = {h["mac"] for h in truth["hosts"] if not h["answers_ping"]}
DROP_ALL = """table inet qvwatch {
  chain in { type filter hook input priority -10; policy drop; }
}
table arp qvwatch {
  chain in { type filter hook input priority -10; policy drop; }
}
"""
failures = []


def in_leaver(*cmd, **kw):
    return subprocess.run(["nsenter", f"--net=/run/netns/{leaver['namespace']}", *cmd], **kw)


def read_lines(stream, into):
    for line in stream:
        into.put(line)
    into.put(None)


def next_line(lines, deadline):
    try:
        return lines.get(timeout=max(0.0, deadline - time.monotonic()))
    except queue.Empty:
        return None


workdir = tempfile.mkdtemp(prefix="qv-watch-")
state = os.path.join(workdir, "state.json")
with open(state, "w") as f:
    f.write('{"version":1,"baseline":')
joiner = watch = None
taken_away = False
try:
    watch = subprocess.Popen([binary, "--json", "--watch", "10s", "--state", state],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = queue.Queue()
    threading.Thread(target=read_lines, args=(watch.stdout, lines), daemon=True).start()

    first, started = [], time.monotonic()
    while True:
        line = next_line(lines, started + 100)
        if line is None:
            raise RuntimeError(f"the first pass did not end: {first}")
        first.append(json.loads(line))
        if first[-1].get("done"):
            break
    devices = {d["mac"] for d in first if "mac" in d and not d.get("update")}
    print(f"first pass: {len(devices)} devices in {time.monotonic() - started:.1f} s")
    if leaver["mac"] not in devices or JOINER_MAC in devices:
        failures.append(f"first pass: {sorted(devices)}")

    # The joiner: a namespace that lives as long as its sleeping process.
    joiner = subprocess.Popen(["unshare", "--net", "sleep", "150"])
    ns = f"--net=/proc/{joiner.pid}/ns/net"
    for cmd in (["ip", "-n", switch, "link", "add", "p-watch", "type", "veth", "peer", "name", "eth0",
                 "address", JOINER_MAC, "netns", str(joiner.pid)],
                ["ip", "-n", switch, "link", "set", "p-watch", "master", "br0", "up"],
                ["nsenter", ns, "ip", "addr", "add", f"{JOINER_IP}/{prefix}", "dev", "eth0"],
                ["nsenter", ns, "ip", "link", "set", "eth0", "up"]):
        subprocess.run(cmd, check=True)
    in_leaver("nft", "-f", "-", input=DROP_ALL, text=True, check=True)
    taken_away = True
    changed = time.monotonic()

    changes, deadline = [], changed + 75
    while not any(c["change"] == "gone" and c["mac"] == leaver["mac"] for c in changes):
        line = next_line(lines, deadline)
        if line is None:
            raise RuntimeError(f"no gone within 75 s: {changes}")
        changes.append(json.loads(line))
        print(f"{time.monotonic() - changed:5.1f} s: {line.strip()}")
    judged = [c for c in changes if c["mac"] not in unsteady]
    kinds = [(c["change"], c["mac"], c["ip"]) for c in judged]
    if kinds != [("new", JOINER_MAC, JOINER_IP), ("gone", leaver["mac"], leaver["ip"])]:
        failures.append(f"changes: {kinds}")
    if set(judged[0]) != {"change", "time", "ip", "mac", "vendor", "randomized"}:
        failures.append(f"members of a change: {sorted(judged[0])}")
    # Missed by the passes that found the joiner and by two more, 10 s apart.
    if time.monotonic() - changed < 20:
        failures.append(f"gone after {time.monotonic() - changed:.1f} s, before three missed passes")

    # Ctrl-C while the watch waits for its next pass.
    time.sleep(1)
    interrupted = time.monotonic()
    watch.send_signal(signal.SIGINT)
    code = watch.wait(timeout=20)
    took = time.monotonic() - interrupted
    rest = []
    while (line := next_line(lines, time.monotonic() + 5)) is not None:
        rest.append(json.loads(line))
    print(f"Ctrl-C: exit {code} after {took:.1f} s, then {rest}")
    if code != 0 or took > 5:
        failures.append(f"Ctrl-C: exit {code} after {took:.1f} s")
    summary = rest[-1] if rest else {}
    if summary.get("watch_done") is not True or summary.get("passes", 0) < 4 or summary.get("new", 0) < 1 or \
            summary.get("gone", 0) < 1:
        failures.append(f"summary: {rest}")

    err = watch.stderr.read()
    kept = [name for name in os.listdir(workdir) if name.startswith("state.json.damaged-")]
    if "does not read" not in err or "new baseline" not in err or len(kept) != 1:
        failures.append(f"damaged state: {kept}, standard error {err!r}")
    saved = json.load(open(state))["devices"]
    if saved.get(JOINER_MAC, {}).get("gone") is not False or saved.get(leaver["mac"], {}).get("gone") is not True:
        failures.append(f"state file: {saved.get(JOINER_MAC)}, {saved.get(leaver['mac'])}")
finally:
    if watch and watch.poll() is None:
        watch.kill()
        watch.wait()
    if taken_away:
        in_leaver("nft", "delete", "table", "inet", "qvwatch")
        in_leaver("nft", "delete", "table", "arp", "qvwatch")
    subprocess.run(["ip", "-n", switch, "link", "del", "p-watch"], stderr=subprocess.DEVNULL)
    if joiner:
        joiner.kill()
        joiner.wait()
    # This computer's neighbour table still holds the joiner (gone with its
    # namespace) and a fresh failure for the host that was taken away: the
    # next lab test would see the one and miss the other.
    for ip in (JOINER_IP, leaver["ip"]):
        subprocess.run(["ip", "neigh", "flush", "to", ip], stderr=subprocess.DEVNULL)
    for name in os.listdir(workdir):
        os.remove(os.path.join(workdir, name))
    os.rmdir(workdir)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
