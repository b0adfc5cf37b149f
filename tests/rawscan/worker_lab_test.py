#!/usr/bin/python3
"""The ARP sweep worker against the lab: every ARP-answering host with its
true MAC (ICMP-dropping hosts included), this computer itself, nothing for
absent addresses, well-formed lines that never interleave, the closing line
last with every address probed."""
import json
import os
import subprocess
import sys

binary = sys.argv[1]
truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
iface, cidr = truth["scanner"]["interface"], truth["cidr"]

run = subprocess.run([binary, "--raw-scan-worker", iface, cidr], capture_output=True, text=True, timeout=60)
failures = []
if run.returncode != 0 or run.stderr:
    failures.append(f"exit {run.returncode}, stderr {run.stderr!r}")

lines = run.stdout.split("\n")
if lines[-1] != "":
    failures.append("output does not end with a line feed")
lines = lines[:-1]
hosts = 2 ** (32 - int(cidr.split("/")[1])) - 2
closing = '{"ip":"","mac":"","done":true,"probed":%d,"total":%d}' % (hosts, hosts)
if not lines or lines[-1] != closing:
    failures.append(f"last line is not the closing line: {lines[-1:]}")

found = {}
for line in lines[:-1]:
    try:
        entry = json.loads(line)
    except ValueError:
        failures.append(f"not a JSON line: {line!r}")
        continue
    if list(entry) != ["ip", "mac"] or line != json.dumps(entry, separators=(",", ":")):
        failures.append(f"not a compact ip/mac line: {line!r}")
    if entry.get("ip") in found:
        failures.append(f"{entry['ip']} reported twice")
    found[entry.get("ip")] = entry.get("mac")

expected = {h["ip"]: h["mac"] for h in truth["hosts"] if h["answers_arp"]}
expected[truth["scanner"]["ip"]] = truth["scanner"]["mac"]
for ip, mac in sorted(expected.items()):
    if found.get(ip) != mac:
        failures.append(f"{ip}: expected {mac}, got {found.get(ip)}")
for ip in sorted(set(found) - set(expected)):
    failures.append(f"{ip} reported but is not in the lab ({found[ip]})")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(found)} hosts, all with their true MACs")
