#!/usr/bin/python3
"""arp_count.py IFACE OUT_FILE: counts the ARP requests this host sends on
IFACE (a capture, so raw requests and the kernel's own both count) until
OUT_FILE.stop appears (or 5 minutes pass), then writes the count to
OUT_FILE. Writes OUT_FILE.ready once it is capturing. Needs root."""
import os
import socket
import sys
import time

ETH_P_ALL = 0x0003  # only these sockets see outgoing frames
PACKET_OUTGOING = 4

iface, out = sys.argv[1], sys.argv[2]
sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
sock.bind((iface, ETH_P_ALL))
sock.settimeout(0.1)
open(out + ".ready", "w").close()
requests = 0
give_up = time.monotonic() + 300
stopping = False
while time.monotonic() < give_up:
    stopping = stopping or os.path.exists(out + ".stop")
    try:
        frame, addr = sock.recvfrom(2048)
    except socket.timeout:
        if stopping:
            break  # everything sent before the stop has been read
        continue
    # Ethernet header (type at 12), then the ARP operation at offset 6.
    if addr[2] == PACKET_OUTGOING and len(frame) >= 22 and frame[12:14] == b"\x08\x06" \
            and frame[20:22] == b"\x00\x01":
        requests += 1
with open(out, "w") as f:
    f.write(f"{requests}\n")
