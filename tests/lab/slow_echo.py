#!/usr/bin/python3
"""slow_echo.py DELAY_S READY_FILE STOP_FILE: run inside a lab host's network
namespace (nsenter --net=...). Makes the host answer each ICMP echo request
DELAY_S seconds late, as a phone in power save does: the kernel's own answer
is switched off (icmp_echo_ignore_all) and a raw socket answers instead.
Writes READY_FILE once answering; stops when STOP_FILE appears or after 10
minutes, and switches the kernel's answer back on, also when terminated.
Needs root."""
import heapq
import os
import select
import signal
import socket
import struct
import sys
import time

delay, ready, stop = float(sys.argv[1]), sys.argv[2], sys.argv[3]
# A terminated run still gives the host its own answer back (the finally below).
signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
IGNORE = "/proc/sys/net/ipv4/icmp_echo_ignore_all"


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def reply_to(request):
    body = b"\0\0\0\0" + request[4:]  # type 0, code 0, checksum 0, then id, seq, data
    return body[:2] + struct.pack("!H", checksum(body)) + body[4:]


sock = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
with open(IGNORE, "w") as f:
    f.write("1\n")
try:
    open(ready, "w").close()
    due = []  # (when, sequence, address, reply)
    count = 0
    give_up = time.monotonic() + 600
    while time.monotonic() < give_up and not os.path.exists(stop):
        now = time.monotonic()
        while due and due[0][0] <= now:
            _, _, address, message = heapq.heappop(due)
            sock.sendto(message, (address, 0))
        wait = min(0.1, max(0.0, due[0][0] - now)) if due else 0.1
        if not select.select([sock], [], [], wait)[0]:
            continue
        packet, (address, _) = sock.recvfrom(2048)
        header = (packet[0] & 0x0F) * 4
        message = packet[header:]
        if len(message) >= 8 and message[0] == 8 and message[1] == 0:
            count += 1
            heapq.heappush(due, (time.monotonic() + delay, count, address, reply_to(message)))
finally:
    with open(IGNORE, "w") as f:
        f.write("0\n")
