#!/usr/bin/python3
"""Checks, from the scanner namespace, that the lab's peers behave as its
truth says: ICMP with the right TTLs, ARP with the right MACs, PTR names,
mDNS answers (prompt and late) and SSDP answers. Run it through `lab exec`.
"""

import concurrent.futures
import json
import os
import re
import socket
import struct
import subprocess
import sys
import threading
import time

import zeroconf
from zeroconf import const

MDNS = ("224.0.0.251", 5353)
SSDP = ("239.255.255.250", 1900)

truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
iface = truth["scanner"]["interface"]
# The /16 lab has thousands of addresses on one bulk host: a spread sample does.
hosts = truth["hosts"]
if len(hosts) > 64:
    hosts = [h for h in hosts if h["role"] != "bulk"] + [h for h in hosts if h["role"] == "bulk"][::len(hosts) // 60]
failures = []


def expect(cond, what):
    if not cond:
        failures.append(what)


def ping(ip):
    r = subprocess.run(["ping", "-n", "-c", "1", "-W", "0.8", ip], capture_output=True, text=True,
                       env=dict(os.environ, LC_ALL="C"), timeout=5)
    m = re.search(r"ttl=(\d+)", r.stdout)
    return r.returncode, int(m.group(1)) if m else None


def check_ping():
    targets = [h["ip"] for h in hosts] + truth["absent"]
    with concurrent.futures.ThreadPoolExecutor(len(targets)) as pool:
        got = dict(zip(targets, pool.map(ping, targets)))
    for h in hosts:
        rc, ttl = got[h["ip"]]
        if h["answers_ping"]:
            expect(rc == 0 and ttl == h["ttl"], f"ping {h['ip']}: want ttl {h['ttl']}, got rc {rc} ttl {ttl}")
        else:
            expect(rc == 1, f"ping {h['ip']}: ICMP echo should be dropped, got rc {rc}")
    for ip in truth["absent"]:
        expect(got[ip][0] == 1, f"ping {ip}: absent address answered (rc {got[ip][0]})")


def check_echo_count():
    """One echo to every pinging host over an ICMP datagram socket: one reply
    each, two from a host that duplicates its replies."""
    pinging = [h for h in hosts if h["answers_ping"]]
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_ICMP)
    for seq, h in enumerate(pinging):
        s.sendto(struct.pack("!BBHHH", 8, 0, 0, 0, seq) + b"lab", (h["ip"], 0))
    counts = [0] * len(pinging)
    deadline = time.monotonic() + 0.5
    while (left := deadline - time.monotonic()) > 0:
        s.settimeout(left)
        try:
            data = s.recv(1500)
        except socket.timeout:
            break
        typ, _, _, _, seq = struct.unpack("!BBHHH", data[:8])
        if typ == 0 and seq < len(counts):
            counts[seq] += 1
    s.close()
    for h, n in zip(pinging, counts):
        want = 2 if h["duplicates_echo"] else 1
        expect(n == want, f"echo {h['ip']}: {n} replies, want {want}")


def neighbours():
    out = subprocess.run(["ip", "-j", "neigh", "show", "dev", iface], capture_output=True, text=True, check=True)
    return {n["dst"]: n for n in json.loads(out.stdout or "[]")}


def check_arp():
    # Hosts that drop echo were not resolved by the ping pass: make the kernel ask.
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        for h in hosts:
            s.sendto(b"\0", (h["ip"], 9))
    deadline = time.monotonic() + 1.5
    while True:
        table = neighbours()
        if all(table.get(h["ip"], {}).get("lladdr") for h in hosts) or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    for h in hosts:
        got = table.get(h["ip"], {}).get("lladdr")
        expect(got == h["mac"], f"neighbour {h['ip']}: want {h['mac']}, got {got}")
    for ip in truth["absent"]:
        got = table.get(ip, {}).get("lladdr")
        expect(got is None, f"neighbour {ip}: absent address resolved to {got}")


def ptr(ip):
    t0 = time.monotonic()
    try:
        name = socket.gethostbyaddr(ip)[0]
    except (socket.herror, socket.gaierror):
        name = None
    return name, time.monotonic() - t0


def check_ptr():
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        got = dict(zip([h["ip"] for h in hosts], pool.map(ptr, [h["ip"] for h in hosts])))
    for h in hosts:
        name, took = got[h["ip"]]
        expect(name == h["name"], f"PTR {h['ip']}: want {h['name']}, got {name}")
        # A missing name must be a prompt NXDOMAIN, not a resolver time-out (5 s).
        expect(took < 2.5, f"PTR {h['ip']}: took {took:.2f} s")


def txt_strings(raw):
    out, i = [], 0
    while i < len(raw):
        n = raw[i]
        out.append(raw[i + 1:i + 1 + n].decode())
        i += 1 + n
    return [] if out == [""] else out


def mdns_collect(sock, dest, types, window):
    """Sends one PTR query for all types and gathers answers for `window` s:
    {fullname: (seconds after the query, txt, [IPv4 addresses])}."""
    # zeroconf drops a packet identical to the one it saw last within 1 s, so
    # the two queries sent together must differ: the one-shot one carries an ID.
    one_shot = sock.getsockname()[1] != 5353
    q = zeroconf.DNSOutgoing(const._FLAGS_QR_QUERY, multicast=not one_shot, id_=0x5176 if one_shot else 0)
    for t in types:
        q.add_question(zeroconf.DNSQuestion(t + ".local.", const._TYPE_PTR, const._CLASS_IN))
    t0 = time.monotonic()
    for p in q.packets():
        sock.sendto(p, dest)
    found = {}
    while (left := window - (time.monotonic() - t0)) > 0:
        sock.settimeout(left)
        try:
            data, _ = sock.recvfrom(9000)
        except socket.timeout:
            break
        msg = zeroconf.DNSIncoming(data)
        if not msg.is_response():
            continue
        recs = msg.answers
        ptrs = [r.alias for r in recs if r.type == const._TYPE_PTR and r.name[:-len(".local.")] in types]
        for full in ptrs:
            txt = next((txt_strings(r.text) for r in recs if r.type == const._TYPE_TXT and r.name == full), None)
            srv = next((r.server for r in recs if r.type == const._TYPE_SRV and r.name == full), None)
            addrs = [socket.inet_ntoa(r.address) for r in recs if r.type == const._TYPE_A and r.name == srv]
            found.setdefault(full.rstrip("."), (time.monotonic() - t0, txt, addrs))
    return found


def check_mdns_answers(label, found):
    for h in hosts:
        for svc in h["mdns"]:
            got = found.get(svc["fullname"])
            if got is None:
                failures.append(f"mDNS {label}: no answer for {svc['fullname']}")
                continue
            at, txt, addrs = got
            expect(txt == svc["txt"], f"mDNS {label} {svc['fullname']}: txt {txt} != {svc['txt']}")
            expect(addrs == [h["ip"]], f"mDNS {label} {svc['fullname']}: address {addrs} != {h['ip']}")
            if svc["delay"]:
                expect(at >= svc["delay"] - 0.1, f"mDNS {label} {svc['fullname']}: answered after {at:.2f} s, "
                                                 f"want about {svc['delay']} s")
            else:
                expect(at < 1.5, f"mDNS {label} {svc['fullname']}: answered only after {at:.2f} s")


def check_mdns():
    types = sorted({svc["type"] for h in hosts for svc in h["mdns"]})
    if not types:
        return
    window = max([svc["delay"] for h in hosts for svc in h["mdns"]] + [0]) + 1.0

    # One-shot query from an ephemeral port: answers come back by unicast.
    legacy = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    legacy.bind(("0.0.0.0", 0))
    # Full responder style: from port 5353, answers go to the group.
    full = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    full.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    full.bind(("", 5353))
    full.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton(MDNS[0]) + socket.inet_aton(truth["scanner"]["ip"]))
    results = {}
    threads = [threading.Thread(target=lambda k=k, s=s, d=d: results.__setitem__(k, mdns_collect(s, d, types, window)))
               for k, s, d in (("one-shot", legacy, MDNS), ("multicast", full, MDNS))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k, found in results.items():
        check_mdns_answers(k, found)
    legacy.close()
    full.close()


def check_ssdp():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("0.0.0.0", 0))
    for st in ("ssdp:all", "upnp:rootdevice"):
        s.sendto((f'M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: "ssdp:discover"\r\n'
                  f"MX: 2\r\nST: {st}\r\n\r\n").encode(), SSDP)
    answers, notifies = {}, {}
    deadline = time.monotonic() + 1.5
    while (left := deadline - time.monotonic()) > 0:
        s.settimeout(left)
        try:
            data, (ip, _) = s.recvfrom(8192)
        except socket.timeout:
            break
        head, *lines = data.decode("latin-1").split("\r\n")
        hdr = {k.strip().lower(): v.strip() for k, v in (l.split(":", 1) for l in lines if ":" in l)}
        if head.startswith("HTTP/1.1 200"):
            answers.setdefault(ip, []).append(hdr)
        elif head.startswith("NOTIFY "):
            notifies[ip] = notifies.get(ip, 0) + 1
    s.close()
    for h in hosts:
        want = h["ssdp"]
        got = answers.get(h["ip"], [])
        if want is None:
            expect(not got and h["ip"] not in notifies, f"SSDP {h['ip']}: answered but has no SSDP in the truth")
            continue
        expect(len(got) == 2, f"SSDP {h['ip']}: want one answer per search, got {len(got)}")
        for a in got:
            expect(a.get("server") == want["server"], f"SSDP {h['ip']}: Server {a.get('server')!r} != {want['server']!r}")
            expect(a.get("usn") == want["usn"] and a.get("location") == want["location"],
                   f"SSDP {h['ip']}: USN/LOCATION {a.get('usn')} {a.get('location')}")
        expect((h["ip"] in notifies) == want["notify"], f"SSDP {h['ip']}: NOTIFY to searcher {notifies.get(h['ip'])}")


def main():
    steps = [("ping", check_ping), ("echo count", check_echo_count), ("arp", check_arp), ("ptr", check_ptr), ("mdns", check_mdns), ("ssdp", check_ssdp)]
    for name, fn in steps:
        t0 = time.monotonic()
        before = len(failures)
        fn()
        print(f"{name}: {'ok' if len(failures) == before else 'FAILED'} ({time.monotonic() - t0:.2f} s)")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
