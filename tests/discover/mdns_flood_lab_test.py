#!/usr/bin/python3
"""mdns_flood_lab_test.py QUORVALAN_SCAN: a lab host floods every mDNS query
with never-ending unique PTR records (200 datagrams a second, 120 records
each, for 20 s). The scan must still end in about its normal time, with about
its normal memory, and find every host that answers ping. Asserts orders of
magnitude (a flood used to hold the scan to its 90 s deadline and take
hundreds of MB), not figures: bench/lab/mdns_flood_bench.sh measures those."""
import json
import os
import subprocess
import sys
import tempfile
import time

LAB_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab")
FLOODER_IP = "10.77.0.18"
RATE = 200
MOST_SECONDS = 20      # a normal scan of the lab takes about 4 s
MOST_MEGABYTES = 200   # under the sanitizers; a normal scan stays far below

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab"))
from labdata import truth_of_this_lab  # noqa: E402

truth = truth_of_this_lab()
binary = sys.argv[1]
flooder_ns = next(h["namespace"] for h in truth["hosts"] if h["ip"] == FLOODER_IP)
failures = []

state = tempfile.mkdtemp(prefix="qv-mdns-flood.")
ready, stop, count = (os.path.join(state, n) for n in ("ready", "stop", "count"))
flooder = subprocess.Popen(["nsenter", f"--net=/run/netns/{flooder_ns}", "/usr/bin/python3",
                            os.path.join(LAB_DIR, "ptr_flood.py"), FLOODER_IP, str(RATE), ready, stop, count])
try:
    for _ in range(100):
        if os.path.exists(ready) or flooder.poll() is not None:
            break
        time.sleep(0.05)
    if not os.path.exists(ready):
        raise SystemExit("FAIL: the flooder did not start")

    start = time.monotonic()
    # Without the vendor registry: its memory (about 60 MB under the sanitizers)
    # has its own benchmark and would hide what the flood costs.
    scan = subprocess.Popen([binary, "--json", "--no-vendor"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    # wait4 gives this child's own peak RSS (the flooder's is not mixed in).
    _, status, usage = os.wait4(scan.pid, 0)
    took = time.monotonic() - start
    out = scan.stdout.read().decode()
    megabytes = usage.ru_maxrss / 1024
    open(stop, "w").close()
    flooder.wait(timeout=10)
    sent = int(open(count).read())

    lines = [json.loads(line) for line in out.splitlines()]
    found = {line["ip"] for line in lines if "ip" in line}
    pingers = {h["ip"] for h in truth["hosts"] if h["answers_ping"]}
    print(f"flooded with {sent} datagrams: scan took {took:.1f} s, "
          f"{usage.ru_utime + usage.ru_stime:.1f} CPU-s, peak RSS {megabytes:.0f} MB, {len(found)} devices")
    if os.waitstatus_to_exitcode(status) != 0:
        failures.append(f"scan exit {os.waitstatus_to_exitcode(status)}: {scan.stderr.read().decode()}")
    if sent < RATE // 2:
        failures.append(f"the flood did not happen: {sent} datagrams")
    if took > MOST_SECONDS:
        failures.append(f"the scan took {took:.1f} s")
    if megabytes > MOST_MEGABYTES:
        failures.append(f"the scan peaked at {megabytes:.0f} MB")
    if not pingers <= found:
        failures.append(f"ping hosts not found: {sorted(pingers - found)}")
finally:
    open(stop, "w").close()
    try:
        flooder.wait(timeout=10)
    except subprocess.TimeoutExpired:
        flooder.kill()
        flooder.wait()
    for path in (ready, stop, count):
        if os.path.exists(path):
            os.remove(path)
    os.rmdir(state)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
