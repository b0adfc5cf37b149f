#!/usr/bin/python3
"""neighbour_witness_lab_test.py QUORVALAN_SCAN QUORVALAN_SCANNER: run as root
in the lab's scanner namespace (qv_add_lab_test). Checks, as nobody and as root:

- with a fresh neighbour table, a normal scan finds every host that answers
  ARP, the ones that ignore ping too, each with its true MAC;
- on a table a previous scan left (STALE entries), a normal scan finds the
  ping-silent hosts too (as nobody it waits for the kernel's check of those
  entries; as root it asks at once, also behind a REACHABLE entry); as nobody
  behind a REACHABLE entry, which nobody can check, it reports them with that
  entry's MAC, marked "rechecked": false;
- ping-silent hosts whose REACHABLE entries lapse to STALE while the scan
  runs, after its echo requests went through them, are found by a normal scan
  as nobody (the kernel is made to check them);
- one that announces itself but drops echo, behind a REACHABLE entry, is
  there by its announcement: reported as checked, under its announced hint;
- a host that answers ping is reported with its STALE entry's MAC without
  waiting for the kernel's check (delay_first_probe_time raised to 30 s);
- a host that has left (its link down, its STALE entry still in the
  scanner's table, or a REACHABLE one confirmed just before the run) is
  reported by no normal scan, advanced scan or worker run, except that
  nobody reports the REACHABLE one marked "rechecked": false (never as
  checked);
- a host that was away when the kernel last asked (a FAILED entry seconds
  old) and is back is found by the worker;
- an address whose STALE entry names another device's MAC is reported with
  the MAC of the device that answers now (advanced scan, worker, normal scan
  as root), and never with the old one, also when that device asks for the
  scanner's MAC while the kernel checks the old entry;
- Ctrl-C during the sweep and during the ARP pass ends the scan, with its
  closing line, within a bound that a loaded machine meets.

Exits 77 outside the lab."""
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time

GONE_IP = "10.77.0.29"
ANNOUNCING_IP = "10.77.0.26"  # announces itself over mDNS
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


def plant(ips, nud):
    for ip in ips:
        neigh("replace", ip, "lladdr", hosts[ip]["mac"], "dev", iface, "nud", nud)


def known_silent_hosts_found(user, nud):
    neigh("flush", "dev", iface)
    silent = [ip for ip, h in hosts.items() if h["answers_arp"] and not h["answers_ping"]]
    plant(silent, nud)
    found = scan(user)
    # Only root can ask behind an entry the kernel holds REACHABLE.
    rechecked = user == "root" or nud != "reachable"
    for ip in silent:
        mac, marked = found.get(ip, {}).get("mac"), found.get(ip, {}).get("rechecked")
        check(mac == hosts[ip]["mac"], f"scan as {user}, {nud} entries: ping-silent {ip} reported with {mac}")
        check(marked is rechecked, f"scan as {user}, {nud} entries: ping-silent {ip} rechecked {marked}")
        if not rechecked:
            hint = found.get(ip, {}).get("local_hint", "")
            check(hint.startswith("Not re-checked: last seen "), f"scan as {user}: {ip} hint {hint!r}")


def lapsing_entries_found(user):
    """The kernel lets REACHABLE entries lapse to STALE on a timer, and no packet
    goes through them after the sweep's: at some moment of the scan nothing
    checks them, and they are not REACHABLE either."""
    silent = [ip for ip, h in hosts.items() if h["answers_arp"] and not h["answers_ping"]]
    for after in (2.0, 2.5, 3.0, 3.5, 4.0):  # the moment moves with the machine's load
        neigh("flush", "dev", iface)
        plant(silent, "reachable")
        lapse = threading.Timer(after, plant, (silent, "stale"))
        lapse.start()
        try:
            found = scan(user)
        finally:
            lapse.join()
        missing = [ip for ip in silent if found.get(ip, {}).get("mac") != hosts[ip]["mac"]]
        check(not missing, f"scan as {user}, entries lapsing {after} s into it: {missing} not found")


DROP_ECHO = "table inet qvquiet { chain input { type filter hook input priority 0; icmp type echo-request drop; }; }"


def announcing_host_heard(user):
    """Nothing can check its REACHABLE entry, but it spoke from its address."""
    ns = hosts[ANNOUNCING_IP]["namespace"]
    subprocess.run(["ip", "netns", "exec", ns, "nft", "-f", "-"], input=DROP_ECHO, text=True, check=True)
    try:
        neigh("flush", "dev", iface)
        plant([ANNOUNCING_IP], "reachable")
        found = scan(user).get(ANNOUNCING_IP, {})
    finally:
        subprocess.run(["ip", "netns", "exec", ns, "nft", "delete", "table", "inet", "qvquiet"], check=True)
    hint = found.get("local_hint", "")
    check(found.get("rechecked") is True and hint and not hint.startswith("Not re-checked"),
          f"scan as {user}: {ANNOUNCING_IP}, announcing but deaf to ping, reported as {found}")


def delay_setting(value=None):
    path = f"/proc/sys/net/ipv4/neigh/{iface}/delay_first_probe_time"
    if value is not None:
        with open(path, "w") as f:
            f.write(str(value))
    return open(path).read().strip()


def answered_stale_hosts_taken_at_once(user):
    neigh("flush", "dev", iface)
    pinged = [ip for ip, h in hosts.items() if h["answers_ping"]]
    plant(pinged, "stale")
    delay = delay_setting()
    delay_setting(30)
    try:
        started = time.monotonic()
        found = scan(user)
        took = time.monotonic() - started
    finally:
        delay_setting(delay)
    for ip in pinged:
        mac = found.get(ip, {}).get("mac")
        check(mac == hosts[ip]["mac"], f"scan as {user}, stale entries: {ip} reported with {mac}")
    check(took < 15, f"scan as {user}, stale entries: took {took:.1f} s, as if it waited for the kernel's check")
    print(f"scan as {user}, stale entries of ping hosts, 30 s probe delay: {took:.1f} s")


def gone_host_not_reported(user):
    for nud in ("stale", "reachable"):
        for name, run in runs(user):
            plant([GONE_IP], nud)
            found = run()
            if user != "root" and nud == "reachable":
                # Nobody can check such an entry: shown as it is, marked.
                gone = found.get(GONE_IP, {})
                check(gone.get("mac") == hosts[GONE_IP]["mac"] and gone.get("rechecked") is False,
                      f"{name}: the departed {GONE_IP} ({nud}) reported as {gone}")
            else:
                check(GONE_IP not in found, f"{name}: the departed {GONE_IP} ({nud}) was reported")


def wait_for_entry(ip, states, seconds):
    """Whether the entry of `ip` reached one of `states` within `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        shown = subprocess.run(["ip", "neigh", "show", ip, "dev", iface], capture_output=True, text=True).stdout
        if any(state in shown for state in states):
            return True
        time.sleep(0.05)
    return False


def returned_host_found(user):
    """The host's link is down while the kernel asks, up again right after."""
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "down"], check=True)
    neigh("flush", "dev", iface)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
        udp.sendto(b"x", (GONE_IP, 9))  # the kernel asks for it, and fails
    failed = wait_for_entry(GONE_IP, ("FAILED",), 8)
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "up"], check=True)
    if not failed:
        check(False, f"{GONE_IP}: the kernel's request did not fail within 8 s, so nothing was tested")
        return
    found = worker(user)
    mac = found.get(GONE_IP, {}).get("mac")
    check(mac == hosts[GONE_IP]["mac"], f"worker as {user}: {GONE_IP}, back after a failure, reported with {mac}")


def reused_address_shows_new_mac(user):
    for name, run in runs(user):
        neigh("replace", REUSED_IP, "lladdr", OLD_MAC, "dev", iface, "nud", "stale")
        found = run()
        mac = found.get(REUSED_IP, {}).get("mac")
        check(mac != OLD_MAC, f"{name}: {REUSED_IP} reported with the old MAC")
        # The normal scan's echo goes to the old MAC; without privileges only
        # the kernel's broadcast, after its unicast checks failed (some 8 s),
        # would find the new device, longer than a normal scan waits.
        if name != "scan as nobody":
            check(mac == hosts[REUSED_IP]["mac"], f"{name}: {REUSED_IP} reported with {mac}")


# Run in a host's namespace: one ARP request for ADDRESS, as that host's kernel
# sends when it wants to reach the scanner.
ASK_FOR = """
import socket, sys
mac, ip, target = bytes.fromhex(sys.argv[1].replace(":", "")), socket.inet_aton(sys.argv[2]), socket.inet_aton(sys.argv[3])
arp = bytes.fromhex("0001080006040001") + mac + ip + bytes(6) + target
with socket.socket(socket.AF_PACKET, socket.SOCK_RAW) as s:
    s.bind(("eth0", 0))
    s.send(b"\\xff" * 6 + mac + b"\\x08\\x06" + arp)
"""


def reused_address_asks_during_check(user):
    """The device now at the address asks for the scanner's MAC while the kernel
    checks the old entry: the entry takes the new MAC, stale, and the kernel's
    check ends without an answer or a failure."""
    neigh("replace", REUSED_IP, "lladdr", OLD_MAC, "dev", iface, "nud", "stale")
    proc = subprocess.Popen(as_user(user, [worker_binary, "--raw-scan-worker", iface, cidr]), stdout=subprocess.PIPE,
                            text=True)
    # The device asks once the kernel's check of the old entry has begun.
    if not wait_for_entry(REUSED_IP, ("DELAY", "PROBE"), 10):
        check(False, f"worker as {user}: the kernel never began checking {REUSED_IP}'s old entry")
    host = hosts[REUSED_IP]
    subprocess.run(["ip", "netns", "exec", host["namespace"], "/usr/bin/python3", "-c", ASK_FOR, host["mac"],
                    REUSED_IP, truth["scanner"]["ip"]], check=True)
    try:
        out, _ = proc.communicate(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, _ = proc.communicate()
    mac = devices(out).get(REUSED_IP, {}).get("mac")
    check(mac == host["mac"], f"worker as {user}, new device asking meanwhile: {REUSED_IP} reported with {mac}")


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
    for user, nud in (("nobody", "stale"), ("nobody", "reachable"), ("root", "stale"), ("root", "reachable")):
        known_silent_hosts_found(user, nud)
    lapsing_entries_found("nobody")
    announcing_host_heard("nobody")
    answered_stale_hosts_taken_at_once("nobody")
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "down"], check=True)
    for user in ("nobody", "root"):
        gone_host_not_reported(user)
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "up"], check=True)
    for user in ("nobody", "root"):
        returned_host_found(user)
    for user in ("nobody", "root"):
        reused_address_shows_new_mac(user)
    reused_address_asks_during_check("nobody")
    for user in ("nobody", "root"):
        stop_ends_promptly(user, [], 0.8)             # during the sweep
        stop_ends_promptly(user, ["--advanced"], 4.5)  # during the ARP pass
finally:
    subprocess.run(["ip", "-n", switch_ns, "link", "set", gone_port, "up"])
    subprocess.run(["ip", "neigh", "flush", "dev", iface])

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
