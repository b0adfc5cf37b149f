#!/usr/bin/python3
"""worker_lab_test.py QUORVALAN_SCANNER USER: run as root in the lab's scanner
namespace; runs the ARP sweep worker as USER (root or nobody) against the lab:
every ARP-answering host with its true MAC (ICMP-dropping hosts included),
this computer itself, nothing for absent addresses, well-formed lines that
never interleave, the closing line last with every address probed.

The scanner's neighbour table is set up first, as an exchange seconds before
the run leaves it: REACHABLE entries for the hosts that answer ping, and one
for a host whose link is down since. Root asks that host itself and leaves it
out; nobody cannot ask it (the kernel does not check a REACHABLE entry), so it
is reported with its entry's MAC and "rechecked": false, the only such line."""
import json
import os
import subprocess
import sys
import time

GONE_IP = "10.77.0.29"

binary, user = sys.argv[1], sys.argv[2]
truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
iface, cidr = truth["scanner"]["interface"], truth["cidr"]
hosts = {h["ip"]: h for h in truth["hosts"]}
switch_ns = truth["namespaces"]["switch"]
gone_port = "p-" + hosts[GONE_IP]["namespace"][len(truth["namespaces"]["prefix"]):]

command = [binary, "--raw-scan-worker", iface, cidr]
if user != "root":
    command = ["setpriv", f"--reuid={user}", "--regid=nogroup", "--clear-groups", "--"] + command

reachable = [ip for ip, h in hosts.items() if h["answers_ping"] and h["answers_arp"] and ip != GONE_IP]
try:
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "down"], check=True)
    subprocess.run(["ip", "neigh", "flush", "dev", iface], check=True)
    for ip in reachable + [GONE_IP]:
        subprocess.run(["ip", "neigh", "replace", ip, "lladdr", hosts[ip]["mac"], "dev", iface, "nud", "reachable"],
                       check=True)
    started = time.monotonic()
    run = subprocess.run(command, capture_output=True, text=True, timeout=60)
    took = time.monotonic() - started
finally:
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "up"])
    subprocess.run(["ip", "neigh", "flush", "dev", iface])

failures = []
if run.returncode != 0 or run.stderr:
    failures.append(f"exit {run.returncode}, stderr {run.stderr!r}")

lines = run.stdout.split("\n")
if lines[-1] != "":
    failures.append("output does not end with a line feed")
lines = lines[:-1]
addresses = 2 ** (32 - int(cidr.split("/")[1])) - 2
closing = '{"ip":"","mac":"","done":true,"probed":%d,"total":%d}' % (addresses, addresses)
if not lines or lines[-1] != closing:
    failures.append(f"last line is not the closing line: {lines[-1:]}")

found = {}
for line in lines[:-1]:
    try:
        entry = json.loads(line)
    except ValueError:
        failures.append(f"not a JSON line: {line!r}")
        continue
    if list(entry) != ["ip", "mac", "rechecked"] or line != json.dumps(entry, separators=(",", ":")):
        failures.append(f"not a compact ip/mac/rechecked line: {line!r}")
    if entry.get("ip") in found:
        failures.append(f"{entry['ip']} reported twice")
    found[entry.get("ip")] = entry.get("mac")
    if entry.get("rechecked") is not (user == "root" or entry.get("ip") != GONE_IP):
        failures.append(f"{entry.get('ip')}: rechecked {entry.get('rechecked')} as {user}")

expected = {ip: h["mac"] for ip, h in hosts.items() if h["answers_arp"] and ip != GONE_IP}
expected[truth["scanner"]["ip"]] = truth["scanner"]["mac"]
if user != "root":
    expected[GONE_IP] = hosts[GONE_IP]["mac"]
for ip, mac in sorted(expected.items()):
    if found.get(ip) != mac:
        note = " (REACHABLE entry from before the run)" if ip in reachable else ""
        failures.append(f"{ip}{note}: expected {mac}, got {found.get(ip)}")
for ip in sorted(set(found) - set(expected)):
    failures.append(f"{ip} reported but is not in the lab ({found[ip]})")

print(f"worker as {user}, {len(reachable) + 1} REACHABLE entries from before the run: {took:.1f} s")
if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(found)} hosts, all with their true MACs")
