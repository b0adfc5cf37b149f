#!/usr/bin/python3
"""two_interfaces_lab_test.py QUORVALAN_SCAN QUORVALAN_SCANNER: the scanner
gets a second interface (lan1, 10.77.0.50/24) into the lab's switch, so that
two interfaces share one subnet and the system's routes prefer the first. A
scan of the one they do not prefer still finds every host that answers ping,
with its MAC: its echo requests, the ping command's too, its mDNS and SSDP
searches and the datagrams that make a normal user's kernel ask ARP all
leave through it. To tell, echo requests may not leave through the preferred
interface at all, and the neighbour tables start empty.
Like a host with two links on one LAN should be, the scanner answers ARP for
an address only on that address's interface (arp_ignore=1, arp_announce=2):
otherwise either interface may answer for both, and a reply arrives wherever
the last answer pointed. Reverse-path filtering is off on the second link,
whose subnet the routes reach through the first."""
import ipaddress
import json
import os
import subprocess
import sys

SECOND_IF, SECOND_IP, SECOND_MAC = "lan1", "10.77.0.50", "02:71:76:00:00:32"
WORKER_RANGE = "10.77.0.0/26"  # the second interface's address and most hosts, in one pass of probes
SYSCTLS = ("net.ipv4.conf.all.arp_ignore", "net.ipv4.conf.all.arp_announce", "net.ipv4.conf.all.rp_filter",
           "net.ipv4.ping_group_range")
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab"))
from labdata import truth_of_this_lab  # noqa: E402

truth = truth_of_this_lab()
scan_binary, scanner_binary = sys.argv[1], sys.argv[2]
switch, scanner = os.environ["QV_LAB_NS_SWITCH"], os.environ["QV_LAB_NS_SCANNER"]
first_if = truth["scanner"]["interface"]
prefix = truth["prefix_len"]
failures = []
NO_ECHO_ON_FIRST = f"""table inet qv_two_interfaces {{
  chain out {{ type filter hook output priority 0; oifname "{first_if}" icmp type echo-request drop; }}
}}
"""


def sysctl(name, value=None):
    path = "/proc/sys/" + name.replace(".", "/")
    if value is None:
        return open(path).read().strip()
    with open(path, "w") as f:
        f.write(f"{value}\n")


def flush_neighbours():
    for interface in (first_if, SECOND_IF):
        subprocess.run(["ip", "neigh", "flush", "dev", interface], check=True)


def scan(who, command):
    """Scans through the second interface; every ping host must be found with its MAC."""
    flush_neighbours()
    run = subprocess.run(command + [scan_binary, "--json", "--interface", SECOND_IF],
                         capture_output=True, text=True, timeout=120)
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    devices = {line["ip"]: line["mac"] for line in lines if "ip" in line}
    want = {h["ip"]: h["mac"] for h in truth["hosts"] if h["answers_ping"]}
    want[SECOND_IP] = SECOND_MAC
    print(f"scan as {who} through {SECOND_IF}: {len(devices)} devices, exit {run.returncode}")
    if run.returncode != 0:
        failures.append(f"scan as {who}: exit {run.returncode}: {run.stderr}")
    if not lines or lines[-1].get("subnet") != f"{SECOND_IP}/{prefix}":
        failures.append(f"scan as {who}: closing line {lines[-1:]}")
    missing = {ip: mac for ip, mac in want.items() if devices.get(ip) != mac}
    if missing:
        failures.append(f"scan as {who}: not found through {SECOND_IF} (or with another MAC): "
                        f"{sorted(missing)}; got {devices}")


def worker_as_nobody():
    """A normal user's worker asks through the kernel: every ARP host of the range with its MAC."""
    flush_neighbours()
    run = subprocess.run(AS_NOBODY + [scanner_binary, "--raw-scan-worker", SECOND_IF, WORKER_RANGE],
                         capture_output=True, text=True, timeout=60)
    lines = [json.loads(line) for line in run.stdout.splitlines()]
    found = {line["ip"]: line["mac"] for line in lines[:-1]}
    network = ipaddress.ip_network(WORKER_RANGE)
    want = {h["ip"]: h["mac"] for h in truth["hosts"]
            if h["answers_arp"] and ipaddress.ip_address(h["ip"]) in network}
    want[SECOND_IP] = SECOND_MAC
    want[truth["scanner"]["ip"]] = truth["scanner"]["mac"]  # our own addresses need no asking
    print(f"worker as nobody on {SECOND_IF}: {len(found)} hosts, exit {run.returncode}")
    if run.returncode != 0 or not lines or lines[-1].get("done") is not True:
        failures.append(f"worker as nobody: exit {run.returncode}, last line {lines[-1:]}, stderr {run.stderr!r}")
    if found != want:
        wrong = {ip: (found.get(ip), want.get(ip)) for ip in sorted(set(found) | set(want))
                 if found.get(ip) != want.get(ip)}
        failures.append(f"worker as nobody on {SECOND_IF}: (found, true) differ for {wrong}")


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
    subprocess.run(["nft", "-f", "-"], input=NO_ECHO_ON_FIRST, text=True, check=True)

    scan("root", [])
    # No ICMP socket for a normal user: the system ping command, bound to the interface.
    sysctl("net.ipv4.ping_group_range", "1 0")
    scan("nobody without ICMP sockets", AS_NOBODY)
    sysctl("net.ipv4.ping_group_range", saved["net.ipv4.ping_group_range"].replace("\t", " "))
    worker_as_nobody()
finally:
    subprocess.run(["nft", "delete", "table", "inet", "qv_two_interfaces"])
    subprocess.run(["ip", "-n", switch, "link", "del", "p-scan2"])
    for name, value in saved.items():
        sysctl(name, value.replace("\t", " "))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
