#!/usr/bin/python3
"""The ARP sweep worker over the /16 lab: the 30 s deadline ends the sweep
(within one probe's time, not after all 65534 addresses), the output is still
well formed with the closing line last, which says how many addresses were
probed, and the exit code is 0."""
import json
import os
import subprocess
import sys
import time

DEADLINE_S = 30
LONGEST_PROBE_S = 5  # the kernel's resolution, waited for with some margin
SLACK_S = 3          # process start and exit, a loaded machine

binary = sys.argv[1]
truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
iface, cidr = truth["scanner"]["interface"], truth["cidr"]

start = time.monotonic()
run = subprocess.run([binary, "--raw-scan-worker", iface, cidr], capture_output=True, text=True, timeout=120)
elapsed = time.monotonic() - start

failures = []
if run.returncode != 0 or run.stderr:
    failures.append(f"exit {run.returncode}, stderr {run.stderr!r}")
if elapsed > DEADLINE_S + LONGEST_PROBE_S + SLACK_S:
    failures.append(f"took {elapsed:.1f} s, past the {DEADLINE_S} s deadline plus one probe")
lines = run.stdout.splitlines()
closing = json.loads(lines[-1]) if lines else {}
if list(closing)[:3] != ["ip", "mac", "done"] or closing.get("done") is not True or closing.get("ip") != "":
    failures.append(f"last line is not the closing line: {lines[-1:]}")
# The closing line says how far the sweep got: part of the range, not all of it.
hosts = 2 ** (32 - int(cidr.split("/")[1])) - 2
if closing.get("total") != hosts or not 0 < closing.get("probed", 0) < hosts:
    failures.append(f"closing line does not tell the cut: {lines[-1:]}")
live = {h["ip"]: h["mac"] for h in truth["hosts"]}
found = [json.loads(line) for line in lines[:-1]]
wrong = [f for f in found if f["ip"] != truth["scanner"]["ip"] and live.get(f["ip"]) != f["mac"]]
if wrong:
    failures.append(f"reported with a wrong MAC or not in the lab: {wrong[:5]}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"stopped after {elapsed:.1f} s with {len(found)} hosts found")
