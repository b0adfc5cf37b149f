#!/usr/bin/python3
"""two_interfaces_lab_test.py QUORVALAN_SCAN: the scanner gets a second
interface (lan1, 10.77.0.50/24) into the lab's switch, so that two interfaces
share one subnet and the system's routes prefer the first. A scan of the one
they do not prefer still finds every host that answers ping, with its MAC:
its echo requests and its mDNS and SSDP searches leave through it.
Like a host with two links on one LAN should be, the scanner answers ARP for
an address only on that address's interface (arp_ignore=1, arp_announce=2):
otherwise either interface may answer for both, and a reply arrives wherever
the last answer pointed. Reverse-path filtering is off on the second link,
whose subnet the routes reach through the first."""
import json
import os
import subprocess
import sys

SECOND_IF, SECOND_IP, SECOND_MAC = "lan1", "10.77.0.50", "02:71:76:00:00:32"
SYSCTLS = ("net.ipv4.conf.all.arp_ignore", "net.ipv4.conf.all.arp_announce", "net.ipv4.conf.all.rp_filter")

truth_path = os.environ.get("QV_LAB_TRUTH")
if not truth_path:
    print("SKIPPED: not in the lab")
    sys.exit(77)
truth = json.load(open(truth_path))
binary = sys.argv[1]
switch, scanner = os.environ["QV_LAB_NS_SWITCH"], os.environ["QV_LAB_NS_SCANNER"]
prefix = truth["prefix_len"]
failures = []


def sysctl(name, value=None):
    path = "/proc/sys/" + name.replace(".", "/")
    if value is None:
        return open(path).read().strip()
    with open(path, "w") as f:
        f.write(f"{value}\n")


saved = {name: sysctl(name) for name in SYSCTLS}
try:
    subprocess.run(["ip", "-n", switch, "link", "add", "p-scan2", "type", "veth", "peer", "name", SECOND_IF,
                    "address", SECOND_MAC, "netns", scanner], check=True)
    subprocess.run(["ip", "-n", switch, "link", "set", "p-scan2", "master", "br0", "up"], check=True)
    sysctl("net.ipv4.conf.all.arp_ignore", 1)
    sysctl("net.ipv4.conf.all.arp_announce", 2)
    sysctl("net.ipv4.conf.all.rp_filter", 0)
    sysctl(f"net.ipv4.conf.{SECOND_IF}.rp_filter", 0)
    subprocess.run(["ip", "addr", "add", f"{SECOND_IP}/{prefix}", "dev", SECOND_IF], check=True)
    subprocess.run(["ip", "link", "set", SECOND_IF, "up"], check=True)

    run = subprocess.run([binary, "--json", "--interface", SECOND_IF], capture_output=True, text=True, timeout=120)
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    devices = {line["ip"]: line["mac"] for line in lines if "ip" in line}
    want = {h["ip"]: h["mac"] for h in truth["hosts"] if h["answers_ping"]}
    want[SECOND_IP] = SECOND_MAC
    print(f"through {SECOND_IF}: {len(devices)} devices, exit {run.returncode}")
    if run.returncode != 0:
        failures.append(f"exit {run.returncode}: {run.stderr}")
    if not lines or lines[-1].get("subnet") != f"{SECOND_IP}/{prefix}":
        failures.append(f"closing line {lines[-1:]}")
    missing = {ip: mac for ip, mac in want.items() if devices.get(ip) != mac}
    if missing:
        failures.append(f"not found through {SECOND_IF} (or with another MAC): {sorted(missing)}; got {devices}")
finally:
    subprocess.run(["ip", "-n", switch, "link", "del", "p-scan2"])
    for name, value in saved.items():
        sysctl(name, value)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
