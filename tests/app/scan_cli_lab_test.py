#!/usr/bin/python3
"""quorvalan-scan against the lab: JSON lines with "This device" first and a
closing summary; every registered MAC with its vendor from the IEEE registry
on this computer, no placeholder taken for a vendor, and the names the lab's
devices announce, late ones included; the hosts that drop ICMP are found by
their ARP answer, also by a scan run right after another one, whose entries
nobody can check again (those are marked "rechecked": false); Ctrl-C (SIGINT)
stops the scan, still prints what was found and says it was stopped; a range
off the lab's link is refused and one without host addresses ends non-zero."""
import json
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab"))
from expectations import ANNOUNCED, ieee_organizations  # noqa: E402

binary = sys.argv[1]
truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
failures = []


def scan(*args, code=0):
    run = subprocess.run([binary, "--json", *args], capture_output=True, text=True, timeout=120)
    if run.returncode != code:
        failures.append(f"{args}: exit {run.returncode}: {run.stderr}")
    return [json.loads(line) for line in run.stdout.splitlines()]


def check(lines, expected_ips, label, also_ips=frozenset()):
    # Update lines improve a hint of a device already reported.
    devices = [line for line in lines[:-1] if not line.get("update")]
    done = lines[-1] if lines else {}
    if (done.get("done") is not True or done.get("subnet") != truth["cidr"] or done.get("devices") != len(devices)
            or done.get("stopped") is not False or done.get("probed") != 254 or done.get("total") != 254):
        failures.append(f"{label}: bad closing line {done}")
    if not devices or {k: v for k, v in devices[0].items() if k != "vendor"} != {
            "ip": truth["scanner"]["ip"], "mac": truth["scanner"]["mac"], "hostname": "", "local_hint": "This device",
            "rechecked": True}:
        failures.append(f"{label}: first device is not this computer: {devices[:1]}")
    # A host that answered ping answered through its entry: checked.
    unchecked = {d["ip"] for d in devices if d.get("rechecked") is not True}
    if unchecked & pinging:
        failures.append(f"{label}: ping hosts marked as not re-checked: {sorted(unchecked & pinging)}")
    macs = {d["ip"]: d["mac"] for d in devices}
    if len(macs) != len(devices):
        failures.append(f"{label}: an address was reported twice")
    want = {h["ip"]: h["mac"] for h in truth["hosts"] if h["ip"] in expected_ips}
    want[truth["scanner"]["ip"]] = truth["scanner"]["mac"]
    # Hosts that may be found as well, each with its own MAC.
    extra = {ip: mac for ip, mac in macs.items() if ip in also_ips}
    if {ip: mac for ip, mac in macs.items() if ip not in extra} != want or any(
            mac != arp_answering[ip] for ip, mac in extra.items()):
        failures.append(f"{label}: found {sorted(macs.items())}, expected {sorted(want.items())}"
                        f" and any of {sorted(also_ips)}")
    check_vendors(devices, label)
    check_announced(lines, label)


def check_vendors(devices, label):
    """A registered MAC carries the registry's organisation; any other one null, never a placeholder text."""
    organizations = ieee_organizations([d["mac"] for d in devices])
    if organizations is None:
        failures.append(f"{label}: no IEEE registry on this computer (package ieee-data)")
        return
    wrong = [(d["ip"], d["mac"], d.get("vendor", "<missing>"), organizations[d["mac"]]) for d in devices
             if (organizations[d["mac"]] is not None and d.get("vendor") != organizations[d["mac"]])
             or (organizations[d["mac"]] is None and "vendor" not in d)
             or str(d.get("vendor")).startswith(("unregistered", "("))]
    if wrong:
        failures.append(f"{label}: vendors (ip, mac, printed, registry): {wrong}")


def check_announced(lines, label):
    """The hint each device ends with, its update lines applied, names what it announced."""
    final = {}
    for line in lines[:-1]:
        final[line["ip"]] = line.get("local_hint")
    wrong = {ip: final.get(ip) for ip, name in ANNOUNCED.items() if final.get(ip) != name}
    if wrong:
        failures.append(f"{label}: announced names {wrong}, expected {ANNOUNCED}")


pinging = {h["ip"] for h in truth["hosts"] if h["answers_ping"]}
arp_answering = {h["ip"]: h["mac"] for h in truth["hosts"] if h["answers_arp"]}
# Each scan follows the last within seconds.
check(scan(), set(arp_answering), "scan")
check(scan("--advanced"), set(arp_answering), "advanced")
check(scan("--interface", truth["scanner"]["interface"]), set(arp_answering), "--interface")

# Interrupted once it has reported this computer (its first line, written
# after Ctrl-C is handled; a fixed delay races the start on a loaded machine):
# still a well-formed end.
proc = subprocess.Popen([binary, "--json"], stdout=subprocess.PIPE, text=True)
first = proc.stdout.readline()
proc.send_signal(signal.SIGINT)
out, _ = proc.communicate(timeout=30)
lines = [json.loads(line) for line in (first + out).splitlines()]
if proc.returncode != 0 or not lines or lines[-1].get("done") is not True or lines[-1].get("stopped") is not True:
    failures.append(f"interrupted scan: exit {proc.returncode}, output {lines[-1:]}")

# Off the lab's link: refused before anything is sent.
off = subprocess.run([binary, "--json", "--subnet", "10.99.0.0/24"], capture_output=True, text=True, timeout=30)
if off.returncode != 2 or off.stdout or "10.99.0.0/24 is not on a network of this computer" not in off.stderr:
    failures.append(f"off-link range: exit {off.returncode}, {off.stdout!r}, {off.stderr!r}")

# Nothing to sweep: said in the closing line, and a failing exit status.
empty = scan("--subnet", truth["scanner"]["ip"] + "/31", code=3)
if not empty or empty[-1].get("total") != 0 or empty[-1].get("probed") != 0:
    failures.append(f"/31: closing line {empty[-1:]}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("quorvalan-scan reports the lab as it is")
