#!/usr/bin/python3
"""mDNS and SSDP responders for every lab host that hosts.json gives services.

One process serves them all: for each host it enters the host's network
namespace, makes that host's sockets there (bound to the host's address for
sending) and returns, so the sockets live in the host's namespace while the
interpreter starts only once. It touches the ready file once every socket is
bound and every service registered, and serves until killed or until its
lifetime cap passes, so a lab that is never taken down does not keep it.
"""

import argparse
import asyncio
import os
import socket
import sys
import threading
import time

import zeroconf
from zeroconf import const

import labdata
import labns

MDNS_GROUP = "224.0.0.251"
MDNS_PORT = 5353
SSDP_GROUP = "239.255.255.250"
SSDP_PORT = 1900
NOTIFY_INTERVAL_S = 5.0


def txt_bytes(strings):
    out = b""
    for s in strings:
        raw = s.encode()
        if len(raw) > 255:
            raise ValueError(f"TXT string too long: {s!r}")
        out += bytes([len(raw)]) + raw
    return out


def mdns_server_name(host):
    # Hosts with a PTR name use its first label, as a device would.
    if host.get("name"):
        return host["name"].split(".")[0] + ".local."
    return "host-" + host["ip"].replace(".", "-") + ".local."


def multicast_socket(ip, group, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
    s.bind(("", port))
    mreq = socket.inet_aton(group) + socket.inet_aton(ip)
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(ip))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 0)
    return s


# ---------------------------------------------------------------- SSDP

class SSDPResponder:
    def __init__(self, host):
        self.ip = host["ip"]
        self.cfg = host["ssdp"]
        self.uuid = "2f402f80-da50-11e1-9b23-" + host["mac"].replace(":", "")
        self.sock = multicast_socket(self.ip, SSDP_GROUP, SSDP_PORT)
        self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 2)

    def _headers(self, first_line, st_name, st, extra):
        lines = [first_line, "CACHE-CONTROL: max-age=1800"]
        lines += extra
        lines.append("LOCATION: " + self.cfg["location"])
        if self.cfg.get("server") is not None:
            lines.append("SERVER: " + self.cfg["server"])
        lines.append(f"{st_name}: {st}")
        usn = "uuid:" + self.uuid
        lines.append("USN: " + (usn if st == usn else f"{usn}::{st}"))
        return ("\r\n".join(lines) + "\r\n\r\n").encode()

    def notify(self, dest):
        msg = self._headers("NOTIFY * HTTP/1.1", "NT", "upnp:rootdevice",
                            [f"HOST: {SSDP_GROUP}:{SSDP_PORT}", "NTS: ssdp:alive"])
        self.sock.sendto(msg, dest)

    def answer_st(self, st):
        if st in ("ssdp:all", "upnp:rootdevice"):
            return "upnp:rootdevice"
        if st in (self.cfg["device_type"], "uuid:" + self.uuid):
            return st
        return None

    def serve(self):
        while True:
            data, sender = self.sock.recvfrom(8192)
            text = data.decode("latin-1")
            if not text.startswith("M-SEARCH * HTTP/1.1\r\n"):
                continue
            headers = {}
            for line in text.split("\r\n")[1:]:
                if ":" in line:
                    k, v = line.split(":", 1)
                    headers[k.strip().upper()] = v.strip()
            if headers.get("MAN") != '"ssdp:discover"':
                continue
            st = self.answer_st(headers.get("ST", ""))
            if st is None:
                continue
            if self.cfg.get("notify"):
                # Some devices answer a search with an announcement first.
                self.notify(sender)
            reply = self._headers("HTTP/1.1 200 OK", "ST", st,
                                  ["DATE: " + time.strftime("%a, %d %b %Y %H:%M:%S GMT", time.gmtime()), "EXT:"])
            self.sock.sendto(reply, sender)

    def announce_loop(self):
        while True:
            self.notify((SSDP_GROUP, SSDP_PORT))
            time.sleep(NOTIFY_INTERVAL_S)


# ---------------------------------------------------------------- mDNS

class LateMDNSResponder:
    """Answers queries for one service only after a fixed delay.

    zeroconf answers at once, so the delayed host needs its own responder.
    A query from a port other than 5353 is a one-shot (legacy) query and gets
    a unicast answer that repeats the question, as RFC 6762 6.7 requires.
    """

    def __init__(self, host, svc):
        self.ip = host["ip"]
        self.delay = float(svc["delay"])
        self.type = svc["type"] + ".local."
        self.fullname = f'{svc["instance"]}.{self.type}'
        self.server = mdns_server_name(host)
        self.port = svc["port"]
        self.txt = txt_bytes(svc["txt"]) or b"\x00"
        self.sock = multicast_socket(self.ip, MDNS_GROUP, MDNS_PORT)
        self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 255)

    def _wanted(self, q):
        name = q.name.lower()
        if name == self.type.lower():
            return q.type in (const._TYPE_PTR, const._TYPE_ANY)
        if name == self.fullname.lower():
            return q.type in (const._TYPE_SRV, const._TYPE_TXT, const._TYPE_ANY)
        return False

    def _answer(self, msg, addr, port):
        legacy = port != MDNS_PORT
        ttl = 10 if legacy else 120
        unique = const._CLASS_IN if legacy else const._CLASS_IN | const._CLASS_UNIQUE
        out = zeroconf.DNSOutgoing(const._FLAGS_QR_RESPONSE | const._FLAGS_AA,
                                   multicast=not legacy, id_=msg.id if legacy else 0)
        if legacy:
            for q in msg.questions:
                out.add_question(q)
        out.add_answer_at_time(zeroconf.DNSPointer(self.type, const._TYPE_PTR, const._CLASS_IN, ttl, self.fullname), 0)
        out.add_additional_answer(zeroconf.DNSService(self.fullname, const._TYPE_SRV, unique, ttl, 0, 0,
                                                      self.port, self.server))
        out.add_additional_answer(zeroconf.DNSText(self.fullname, const._TYPE_TXT, unique, ttl, self.txt))
        out.add_additional_answer(zeroconf.DNSAddress(self.server, const._TYPE_A, unique, ttl,
                                                      socket.inet_aton(self.ip)))
        dest = (addr, port) if legacy else (MDNS_GROUP, MDNS_PORT)
        for packet in out.packets():
            self.sock.sendto(packet, dest)

    def serve(self):
        while True:
            data, (addr, port) = self.sock.recvfrom(9000)
            try:
                msg = zeroconf.DNSIncoming(data)
            except Exception:
                continue
            if not msg.is_query() or not any(self._wanted(q) for q in msg.questions):
                continue
            t = threading.Timer(self.delay, self._answer, (msg, addr, port))
            t.daemon = True
            t.start()


def start_zeroconf(host, services):
    zc = zeroconf.Zeroconf(interfaces=[host["ip"]], ip_version=zeroconf.IPVersion.V4Only)
    for svc in services:
        info = zeroconf.ServiceInfo(
            type_=svc["type"] + ".local.",
            name=f'{svc["instance"]}.{svc["type"]}.local.',
            addresses=[socket.inet_aton(host["ip"])],
            port=svc["port"],
            properties=txt_bytes(svc["txt"]),
            server=mdns_server_name(host),
        )
        # Names are unique by construction, so skip the probing round; and
        # do not wait for the three announcements (0.45 s a host): the
        # service answers queries as soon as it is in the registry.
        asyncio.run_coroutine_threadsafe(
            zc.async_register_service(info, cooperating_responders=True), zc.loop).result(timeout=10)
    return zc


def run_thread(fn, host):
    def guarded():
        try:
            fn()
        except Exception as e:  # a dead server must not look healthy
            print(f"responder: {host['ip']}: {fn.__qualname__}: {e}", file=sys.stderr, flush=True)
            os._exit(1)
    t = threading.Thread(target=guarded, daemon=True)
    t.start()


def serve_host(host, keep):
    services = host.get("mdns", [])
    late = [s for s in services if s.get("delay")]
    prompt = [s for s in services if not s.get("delay")]
    if prompt:
        keep.append(start_zeroconf(host, prompt))
    for svc in late:
        r = LateMDNSResponder(host, svc)
        run_thread(r.serve, host)
    if host.get("ssdp"):
        r = SSDPResponder(host)
        run_thread(r.serve, host)
        if host["ssdp"].get("notify"):
            run_thread(r.announce_loop, host)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--hosts", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--ready", required=True)
    ap.add_argument("--lifetime", type=float, default=4 * 3600)
    args = ap.parse_args()

    hosts = labdata.load(args.hosts)["hosts"]
    keep = []
    for host in hosts:
        if host.get("mdns") or host.get("ssdp"):
            with labns.inside(args.prefix + host["tag"]):
                serve_host(host, keep)

    with open(args.ready, "w") as f:
        f.write(f"{os.getpid()}\n")
    time.sleep(args.lifetime)
    os._exit(0)


if __name__ == "__main__":
    main()
