#!/usr/bin/python3
"""Checks what `lab exec` hands a command: the user it runs as, whether ICMP
datagram sockets are allowed (ping_group_range) and whether raw sockets are.

    icmp_probe.py --uid N --dgram ok|denied --raw ok|denied

With a usable datagram socket it also pings the gateway and expects the
gateway's TTL back through IP_RECVTTL."""

import argparse
import json
import os
import socket
import struct
import sys

IP_RECVTTL = getattr(socket, "IP_RECVTTL", 12)  # Linux value; Python 3.11 lacks the name

def checksum(b):
    if len(b) % 2:
        b += b"\0"
    s = sum(struct.unpack(f"!{len(b) // 2}H", b))
    s = (s >> 16) + (s & 0xFFFF)
    s += s >> 16
    return ~s & 0xFFFF


def try_socket(kind):
    try:
        return socket.socket(socket.AF_INET, kind, socket.IPPROTO_ICMP)
    except PermissionError:
        return None


def echo_ttl(sock, ip):
    sock.setsockopt(socket.IPPROTO_IP, IP_RECVTTL, 1)
    body = b"lab-probe"
    hdr = struct.pack("!BBHHH", 8, 0, 0, 0, 1)
    sock.sendto(struct.pack("!BBHHH", 8, 0, checksum(hdr + body), 0, 1) + body, (ip, 0))
    sock.settimeout(1.0)
    data, anc, _, _ = sock.recvmsg(1500, socket.CMSG_SPACE(4))
    for level, typ, val in anc:
        if level == socket.IPPROTO_IP and typ == socket.IP_TTL:
            return data[0], struct.unpack("i", val[:4])[0]
    return data[0], None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--uid", type=int, required=True)
    ap.add_argument("--dgram", choices=["ok", "denied"], required=True)
    ap.add_argument("--raw", choices=["ok", "denied"], required=True)
    a = ap.parse_args()
    truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
    gw = next(h for h in truth["hosts"] if h["ip"] == truth["gateway"])
    bad = []

    if os.getuid() != a.uid or os.geteuid() != a.uid:
        bad.append(f"runs as uid {os.getuid()}/{os.geteuid()}, want {a.uid}")
    if os.getgroups() and a.uid != 0:
        bad.append(f"supplementary groups kept: {os.getgroups()}")

    dgram = try_socket(socket.SOCK_DGRAM)
    if (dgram is not None) != (a.dgram == "ok"):
        bad.append(f"ICMP datagram socket: want {a.dgram}, got {'ok' if dgram else 'denied'}")
    if dgram is not None:
        typ, ttl = echo_ttl(dgram, gw["ip"])
        if typ != 0 or ttl != gw["ttl"]:
            bad.append(f"echo to {gw['ip']}: type {typ}, ttl {ttl}, want 0 and {gw['ttl']}")
    raw = try_socket(socket.SOCK_RAW)
    if (raw is not None) != (a.raw == "ok"):
        bad.append(f"raw ICMP socket: want {a.raw}, got {'ok' if raw else 'denied'}")

    for b in bad:
        print("FAIL:", b)
    print("ok" if not bad else "FAILED")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
