#!/usr/bin/python3
"""Reads hosts.json for the lab script: checks it, and prints the build plan,
the DNS records or the ground truth. One reader, so the lab and the tests
cannot disagree about what is on the network."""

import ipaddress
import json
import os
import re
import sys

MAC_RE = re.compile(r"^[0-9a-f]{2}(:[0-9a-f]{2}){5}$")
TAG_RE = re.compile(r"^[a-z0-9]{1,8}$")  # "p-" + tag must fit IFNAMSIZ


def truth_of_this_lab():
    """The ground truth of the lab a lab test runs in; outside a lab the test
    is skipped (exit 77, CTest's skip code)."""
    path = os.environ.get("QV_LAB_TRUTH")
    if not path:
        print("SKIPPED: not in the lab")
        sys.exit(77)
    with open(path) as f:
        return json.load(f)


def load(source):
    """`source` is a path to a JSON description or "wide:N" for the /16 lab."""
    if source.startswith("wide:"):
        data = wide(int(source[len("wide:"):]))
    else:
        with open(source) as f:
            data = json.load(f)
    check(data)
    return data


def wide(count):
    """A /16 for sweep benchmarks: scanner, gateway and one bulk host that
    holds `count` addresses spread evenly from 10.78.1.0 to the top of the
    range, so some end in .0 and .255 (host addresses in a /16)."""
    net = ipaddress.ip_network("10.78.0.0/16")
    first, last = int(net.network_address) + 256, int(net.broadcast_address) - 1
    if not 1 <= count <= last - first + 1:
        raise SystemExit(f"labdata: wide lab holds 1 to {last - first + 1} bulk addresses, not {count}")
    span = last - first
    addrs = [str(ipaddress.ip_address(first + (i * span) // max(count - 1, 1))) for i in range(count)]
    return {
        "subnet": str(net),
        "domain": "lan",
        "scanner": {"ip": "10.78.0.10", "mac": "02:71:76:00:00:0a", "interface": "lan0"},
        "absent": ["10.78.0.99", "10.78.0.253"],
        "hosts": [
            {"tag": "gw", "role": "gateway", "ip": "10.78.0.1", "mac": "50:c7:bf:4a:10:01", "name": "router.lan",
             "kind": "network", "notes": "gateway and DNS server"},
            {"tag": "bulk", "role": "bulk", "ip": addrs[0], "extra": addrs[1:], "mac": "52:54:00:4e:00:01",
             "notes": f"one namespace answering ping and ARP for {count} addresses"},
        ],
    }


def check(data):
    net = ipaddress.ip_network(data["subnet"])
    seen_ip, seen_mac, seen_tag = set(), set(), set()
    scanner = data["scanner"]
    everyone = [dict(scanner, tag="scan")] + data["hosts"]
    for h in everyone:
        ip = ipaddress.ip_address(h["ip"])
        if ip not in net or ip in (net.network_address, net.broadcast_address):
            raise SystemExit(f"labdata: {h['ip']} is not a host address of {net}")
        if not MAC_RE.match(h["mac"]) or int(h["mac"][:2], 16) & 1:
            raise SystemExit(f"labdata: {h['mac']} is not a lower-case unicast MAC")
        if not TAG_RE.match(h["tag"]):
            raise SystemExit(f"labdata: bad tag {h['tag']!r}")
        for key, seen in ((h["ip"], seen_ip), (h["mac"], seen_mac), (h["tag"], seen_tag)):
            if key in seen:
                raise SystemExit(f"labdata: duplicate {key}")
            seen.add(key)
        for extra in h.get("extra", []):
            ip = ipaddress.ip_address(extra)
            if ip not in net or ip in (net.network_address, net.broadcast_address) or extra in seen_ip:
                raise SystemExit(f"labdata: extra address {extra} is taken or not a host address of {net}")
            seen_ip.add(extra)
        for svc in h.get("mdns", []):
            if svc.get("delay") and len(h["mdns"]) > 1:
                raise SystemExit(f"labdata: {h['ip']}: a late mDNS host carries one service")
    gateways = [h for h in data["hosts"] if h.get("role") == "gateway"]
    if len(gateways) != 1:
        raise SystemExit("labdata: exactly one host has role gateway")
    for a in data["absent"]:
        if a in seen_ip or ipaddress.ip_address(a) not in net:
            raise SystemExit(f"labdata: absent address {a} is taken or outside {net}")


def gateway(data):
    return next(h for h in data["hosts"] if h.get("role") == "gateway")


def ip_key(h):
    return ipaddress.ip_address(h["ip"])


def plan(data):
    # tag ip mac ttl answers_ping role duplicate_echo
    return "".join("\t".join([h["tag"], h["ip"], h["mac"], str(h.get("ttl", 64)),
                               "1" if h.get("ping", True) else "0", h.get("role", "host"),
                               "1" if h.get("duplicate_echo") else "0"]) + "\n"
                   for h in data["hosts"])


def extra_addresses(data):
    # tag, then one `ip -batch` line per further address of that host
    plen = ipaddress.ip_network(data["subnet"]).prefixlen
    return "".join(f"{h['tag']}\taddr add {extra}/{plen} dev eth0\n"
                   for h in data["hosts"] for extra in h.get("extra", []))


def shell_globals(data):
    net = ipaddress.ip_network(data["subnet"])
    s = data["scanner"]
    return (f"SUBNET={net} PREFIXLEN={net.prefixlen} SCANNER_IP={s['ip']} SCANNER_MAC={s['mac']} "
            f"SCANNER_IF={s['interface']} GATEWAY_IP={gateway(data)['ip']}\n")


def dnsmasq_args(data):
    # --host-record gives the A record and its PTR; unnamed hosts get NXDOMAIN.
    return "".join(f"--host-record={h['name']},{h['ip']}\n" for h in data["hosts"] if h.get("name"))


def truth(data, namespaces=None):
    net = ipaddress.ip_network(data["subnet"])
    s = data["scanner"]
    hosts = []
    expanded = [dict(h, ip=ip) for h in data["hosts"] for ip in [h["ip"]] + h.get("extra", [])]
    for h in sorted(expanded, key=ip_key):
        mdns = []
        for svc in h.get("mdns", []):
            mdns.append({
                "type": svc["type"],
                "instance": svc["instance"],
                "fullname": f"{svc['instance']}.{svc['type']}.local",
                "port": svc["port"],
                "txt": svc["txt"],
                "delay": svc.get("delay", 0),
            })
        ssdp = None
        if h.get("ssdp"):
            cfg = h["ssdp"]
            uuid = "2f402f80-da50-11e1-9b23-" + h["mac"].replace(":", "")
            ssdp = {
                "server": cfg.get("server"),
                "notify": bool(cfg.get("notify")),
                "location": cfg["location"],
                "device_type": cfg["device_type"],
                "usn": f"uuid:{uuid}::upnp:rootdevice",
                # ST of the single answer to a search for ssdp:all or upnp:rootdevice
                "st": "upnp:rootdevice",
            }
        entry = {
            "ip": h["ip"],
            "mac": h["mac"],
            "name": h.get("name"),
            "role": h.get("role", "host"),
            "answers_ping": h.get("ping", True),
            "duplicates_echo": bool(h.get("duplicate_echo")),
            "answers_arp": True,
            "ttl": h.get("ttl", 64),
            "mdns": mdns,
            "ssdp": ssdp,
            "kind": h.get("kind"),
            "notes": h.get("notes", ""),
        }
        if namespaces:
            entry["namespace"] = namespaces["prefix"] + h["tag"]
        hosts.append(entry)
    out = {
        "subnet": str(net),
        "prefix_len": net.prefixlen,
        "cidr": f"{s['ip']}/{net.prefixlen}",
        "scanner": {"ip": s["ip"], "mac": s["mac"], "interface": s["interface"]},
        "gateway": gateway(data)["ip"],
        "dns_server": gateway(data)["ip"],
        "domain": data["domain"],
        "hosts": hosts,
        "absent": data["absent"],
    }
    if namespaces:
        out["namespaces"] = namespaces
    return out


def namespaces(data, prefix):
    return {"prefix": prefix, "switch": prefix + "sw", "scanner": prefix + "scan",
            "gateway": prefix + gateway(data)["tag"]}


def main():
    usage = ("usage: labdata.py plan|globals|dnsmasq|extra|truth SOURCE [PREFIX]\n"
             "       labdata.py render SOURCE PREFIX DIR   (all of them, as files in DIR)\n"
             "SOURCE is a JSON file such as hosts.json, or wide:N")
    if len(sys.argv) < 3:
        raise SystemExit(usage)
    cmd, source, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    data = load(source)
    simple = {"plan": plan, "globals": shell_globals, "dnsmasq": dnsmasq_args, "extra": extra_addresses}
    if cmd in simple:
        sys.stdout.write(simple[cmd](data))
    elif cmd == "truth":
        ns = namespaces(data, rest[0]) if rest and rest[0] else None
        print(json.dumps(truth(data, ns), indent=2))
    elif cmd == "render" and len(rest) == 2:
        prefix, out = rest
        files = {name + ".out": fn(data) for name, fn in simple.items()}
        files["truth.json"] = json.dumps(truth(data, namespaces(data, prefix)), indent=2) + "\n"
        for name, text in files.items():
            with open(os.path.join(out, name), "w") as f:
                f.write(text)
    else:
        raise SystemExit(usage)


if __name__ == "__main__":
    main()
