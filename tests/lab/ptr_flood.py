#!/usr/bin/python3
"""ptr_flood.py IP RATE READY_FILE STOP_FILE COUNT_FILE: run inside a lab
host's network namespace (nsenter --net=...) with IP its address. Plays a
hostile device on the LAN: it answers every one-shot mDNS query (one from a
port other than 5353) with a flood of responses by unicast to the querier,
RATE datagrams a second, each with 120 PTR records of never-seen instances
of the query's type, until it has flooded for 20 s. Writes READY_FILE once listening and the number of datagrams it
sent to COUNT_FILE at the end; stops when STOP_FILE appears or after 10
minutes, also when terminated."""
import os
import select
import signal
import socket
import struct
import sys
import time

ip, rate, ready, stop, count_file = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
FLOOD_S = 20.0
PER_DATAGRAM = 120  # about 7 KB: within the 9000 bytes of an mDNS message


def name(dotted):
    out = b""
    for label in dotted.split("."):
        out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def flood_datagram(query_type, serial):
    """PTR records only: instances that never complete stay pending."""
    owner = name(query_type)
    records = []
    for i in range(PER_DATAGRAM):
        instance = name(f"Unique-{serial}-{i}.{query_type}")
        records.append(owner + struct.pack("!HHIH", 12, 1, 120, len(instance)) + instance)
    return struct.pack("!HHHHHH", 0, 0x8400, 0, len(records), 0, 0) + b"".join(records)


def question_type(packet):
    """The first question's name of a query, or None."""
    if len(packet) < 12 or packet[2] & 0x80 or struct.unpack("!H", packet[4:6])[0] == 0:
        return None
    labels, pos = [], 12
    while pos < len(packet) and packet[pos] != 0:
        length = packet[pos]
        if length > 63:
            return None
        labels.append(packet[pos + 1:pos + 1 + length].decode("ascii", "replace"))
        pos += 1 + length
    return ".".join(labels)


listen = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listen.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listen.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
listen.bind(("", 5353))
listen.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, socket.inet_aton("224.0.0.251") + socket.inet_aton(ip))
send = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
send.bind((ip, 0))

sent = 0
try:
    open(ready, "w").close()
    target, query_type, until, serial = None, None, 0.0, 0
    next_send = time.monotonic()
    give_up = time.monotonic() + 600
    while time.monotonic() < give_up and not os.path.exists(stop):
        now = time.monotonic()
        flooding = target is not None and now < until
        wait = max(0.0, next_send - now) if flooding else 0.1
        if select.select([listen], [], [], min(wait, 0.1))[0]:
            packet, (address, port) = listen.recvfrom(9000)
            asked = question_type(packet)
            if asked and port != 5353 and address != ip:
                target, query_type, until = (address, port), asked, time.monotonic() + FLOOD_S
                next_send = time.monotonic()
            continue
        if flooding and time.monotonic() >= next_send:
            serial += 1
            try:
                send.sendto(flood_datagram(query_type, serial), target)
                sent += 1
            except OSError:
                pass  # the querier's socket is gone; its port answers with an error
            next_send += 1.0 / rate
finally:
    with open(count_file, "w") as out:
        out.write(f"{sent}\n")
