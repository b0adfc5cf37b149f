#!/usr/bin/python3
"""neighbour_witness_lab_test.py QUORVALAN_SCAN QUORVALAN_SCANNER: run as root
in the lab's scanner namespace (qv_add_lab_test). Checks, as nobody and as root:

- with a fresh neighbour table, a normal scan finds every host that answers
  ARP, the ones that ignore ping too, each with its true MAC;
- a host that has left (its link down, its STALE entry still in the
  scanner's table) is reported by no normal scan, advanced scan or worker run;
- an address whose STALE entry names another device's MAC is reported with
  the MAC of the device that answers now (advanced scan, worker), and never
  with the old one;
- Ctrl-C during the sweep and during the ARP pass ends the scan, with its
  closing line, within a bound that a loaded machine meets.

Exits 77 outside the lab."""
import json
import os
import signal
import subprocess
import sys
import time

GONE_IP = "10.77.0.29"
REUSED_IP = "10.77.0.24"
OLD_MAC = "02:00:00:00:00:24"
STOP_BOUND = 3.0  # s from Ctrl-C to exit; a few hundred ms on a quiet machine
RUN_TIMEOUT = 60

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab"))
from labdata import truth_of_this_lab  # noqa: E402

truth = truth_of_this_lab()
scan_binary, worker_binary = sys.argv[1], sys.argv[2]
iface, cidr = truth["scanner"]["interface"], truth["cidr"]
hosts = {h["ip"]: h for h in truth["hosts"]}
failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def as_user(user, command):
    if user == "root":
        return command
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"] + command


def neigh(*args):
    subprocess.run(["ip", "neigh", *args], check=True)


def devices(output):
    found = {}
    for line in output.splitlines():
        entry = json.loads(line)
        if entry.get("ip"):
            found[entry["ip"]] = entry
    return found


def scan(user, *options):
    out = subprocess.run(as_user(user, [scan_binary, "--json", *options]), capture_output=True, text=True,
                         timeout=RUN_TIMEOUT, check=True).stdout
    return devices(out)


def worker(user):
    out = subprocess.run(as_user(user, [worker_binary, "--raw-scan-worker", iface, cidr]), capture_output=True,
                         text=True, timeout=RUN_TIMEOUT, check=True).stdout
    return devices(out)


def runs(user):
    return [(f"scan as {user}", lambda: scan(user)),
            (f"advanced scan as {user}", lambda: scan(user, "--advanced")),
            (f"worker as {user}", lambda: worker(user))]


def silent_hosts_found(user):
    neigh("flush", "dev", iface)
    found = scan(user)
    for ip, host in hosts.items():
        if not host["answers_arp"]:
            continue
        check(ip in found, f"scan as {user}: {ip} (answers ping: {host['answers_ping']}) not found")
        if ip in found:
            check(found[ip]["mac"] == host["mac"], f"scan as {user}: {ip} with MAC {found[ip]['mac']}")
    for ip in truth["absent"]:
        check(ip not in found, f"scan as {user}: absent {ip} reported")
    silent = [ip for ip, h in hosts.items() if not h["answers_ping"]]
    print(f"scan as {user}: {len(found)} devices, ping-silent {sorted(set(silent) & set(found))}")


def gone_host_not_reported(user):
    for name, run in runs(user):
        neigh("replace", GONE_IP, "lladdr", hosts[GONE_IP]["mac"], "dev", iface, "nud", "stale")
        found = run()
        check(GONE_IP not in found, f"{name}: the departed {GONE_IP} was reported")


def reused_address_shows_new_mac(user):
    for name, run in runs(user):
        neigh("replace", REUSED_IP, "lladdr", OLD_MAC, "dev", iface, "nud", "stale")
        found = run()
        mac = found.get(REUSED_IP, {}).get("mac")
        check(mac != OLD_MAC, f"{name}: {REUSED_IP} reported with the old MAC")
        if "scan as" not in name:  # the normal scan's echo goes to the old MAC and may go unanswered
            check(mac == hosts[REUSED_IP]["mac"], f"{name}: {REUSED_IP} reported with {mac}")


def stop_ends_promptly(user, options, after):
    neigh("flush", "dev", iface)
    proc = subprocess.Popen(as_user(user, [scan_binary, "--json", *options]), stdout=subprocess.PIPE, text=True)
    time.sleep(after)
    stopped = time.monotonic()
    proc.send_signal(signal.SIGINT)
    try:
        out, _ = proc.communicate(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        check(False, f"Ctrl-C after {after} s as {user} {options}: no exit")
        return
    took = time.monotonic() - stopped
    lines = [json.loads(line) for line in out.splitlines()]
    check(bool(lines) and lines[-1].get("done") is True, f"Ctrl-C as {user} {options}: no closing line")
    check(took < STOP_BOUND, f"Ctrl-C after {after} s as {user} {options}: exit {took:.2f} s later")
    print(f"Ctrl-C after {after} s as {user} {options}: exit {took:.2f} s later")


# The host's cable is pulled at the switch: its own namespace stays as it is.
switch_ns = truth["namespaces"]["switch"]
gone_port = "p-" + hosts[GONE_IP]["namespace"][len(truth["namespaces"]["prefix"]):]
try:
    for user in ("nobody", "root"):
        silent_hosts_found(user)
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "down"], check=True)
    for user in ("nobody", "root"):
        gone_host_not_reported(user)
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "up"], check=True)
    for user in ("nobody", "root"):
        reused_address_shows_new_mac(user)
    for user in ("nobody", "root"):
        stop_ends_promptly(user, [], 0.8)             # during the sweep
        stop_ends_promptly(user, ["--advanced"], 4.5)  # during the ARP pass
finally:
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "up"])
    subprocess.run(["ip", "neigh", "flush", "dev", iface])

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
