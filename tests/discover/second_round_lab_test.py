#!/usr/bin/python3
"""second_round_lab_test.py QUORVALAN_SCAN: run as root in the lab's scanner
namespace (qv_add_lab_test). Runs quorvalan-scan as nobody while nftables logs
every echo request as it leaves the IP layer (before ARP holds it back) and
every echo reply as it arrives, and checks:

- a normal scan, with one host answering 1.2 s late: every host that answers
  ping is found, the late one too; no address gets more than two requests and
  absent ones exactly one (their ARP resolution fails or is still under way,
  so a second request cannot help); at most 128 requests leave within one slot without
  an answer (a second-round answer is awaited longer than its slot, so more
  than 128 may be awaited at once; what the network sees is the rate);
- with half the ARP replies lost, every host whose echo reply arrived during
  the sweep is reported with its MAC, and no address gets more than two.

Exits 77 outside the lab."""
import json
import os
import select
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

LOG_GROUP = 7
SLOW_IP = "10.77.0.12"
# A request keeps its slot 800 ms. The log is timed when it is read, so a
# window well inside the slot keeps two batches apart even when the reading
# lags behind on a busy machine; a sweep without the limit still shows all
# its requests in one window.
SLOT = 0.4
SCAN_TIMEOUT = 25  # a scan takes about 4 s; two of them stay well inside CTest's limit
LISTEN = 1.2  # the sweep awaits answers 1.5 s after its last request; margin as above
LAB_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab")

WATCH = f"""table inet qvwatch {{
  chain out {{ type filter hook output priority 0; icmp type echo-request log group {LOG_GROUP}; }}
  chain in {{ type filter hook input priority -10; icmp type echo-reply log group {LOG_GROUP}; }}
}}
"""
ARP_LOSS = """table arp qvloss {
  chain in { type filter hook input priority 0; arp operation reply numgen random mod 100 < 50 drop; }
}
"""


class EchoLog:
    """Reads the echo packets that nftables logs to an NFLOG group."""

    def __init__(self, group):
        self.sock = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, 12)  # NETLINK_NETFILTER
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        self.sock.bind((0, 0))
        self.events = []  # (time, "request"|"reply", peer address, sequence)
        self.lost = False
        self._stop = threading.Event()
        bind = self._attr(1, b"\x01")                        # NFULA_CFG_CMD: bind
        mode = self._attr(2, struct.pack("!IBx", 128, 2))    # NFULA_CFG_MODE: copy 128 bytes
        flush = self._attr(5, struct.pack("!I", 1))          # NFULA_CFG_QTHRESH: every packet
        self._config(group, bind)
        self._config(group, mode + flush)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    @staticmethod
    def _attr(kind, data):
        size = 4 + len(data)
        return struct.pack("=HH", size, kind) + data + b"\0" * (-size % 4)

    def _config(self, group, attrs):
        body = struct.pack("=BBH", socket.AF_UNSPEC, 0, socket.htons(group)) + attrs
        self.sock.send(struct.pack("=IHHII", 16 + len(body), (4 << 8) | 1, 1 | 4, 1, 0) + body)
        reply = self.sock.recv(65536)
        error = struct.unpack_from("=i", reply, 16)[0]
        if error != 0:
            raise SystemExit(f"NFLOG config failed: {os.strerror(-error)}")

    def _read(self):
        while not self._stop.is_set():
            if not select.select([self.sock], [], [], 0.1)[0]:
                continue
            try:
                data = self.sock.recv(1 << 16)
            except OSError:  # ENOBUFS: the kernel dropped log messages
                self.lost = True
                continue
            now = time.monotonic()
            at = 0
            while at + 16 <= len(data):
                size, kind = struct.unpack_from("=IH", data, at)
                if kind == (4 << 8) | 0:
                    self._packet(data[at + 20:at + size], now)
                at += (size + 3) & ~3

    def _packet(self, attrs, now):
        at = 0
        while at + 4 <= len(attrs):
            size, kind = struct.unpack_from("=HH", attrs, at)
            if size < 4:
                return
            if kind & 0x3FFF == 9:  # NFULA_PAYLOAD: the IPv4 packet
                ip = attrs[at + 4:at + size]
                icmp = ip[(ip[0] & 0x0F) * 4:]
                if len(icmp) >= 8 and icmp[0] in (0, 8):
                    peer = socket.inet_ntoa(ip[16:20] if icmp[0] == 8 else ip[12:16])
                    sequence = struct.unpack_from("!H", icmp, 6)[0]
                    self.events.append((now, "request" if icmp[0] == 8 else "reply", peer, sequence))
            at += (size + 3) & ~3

    def take(self):
        events, self.events = self.events, []
        return events

    def close(self):
        self._stop.set()
        self._thread.join()
        self.sock.close()


def nft(rules):
    with tempfile.NamedTemporaryFile("w", suffix=".nft") as f:
        f.write(rules)
        f.flush()
        subprocess.run(["nft", "-f", f.name], check=True)


def scan(binary, log):
    """One first scan as nobody: (devices by IP, the echo events)."""
    subprocess.run(["ip", "neigh", "flush", "dev", truth["scanner"]["interface"]], check=True)
    time.sleep(0.2)
    log.take()
    out = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                          binary, "--json"], capture_output=True, text=True, timeout=SCAN_TIMEOUT,
                         check=True).stdout
    time.sleep(0.2)
    lines = [json.loads(line) for line in out.splitlines() if line.strip()]
    return {l["ip"]: l for l in lines if "ip" in l}, log.take()


failures = []


def check(ok, message):
    if not ok:
        failures.append(message)


def requests_by_address(events):
    counts = {}
    for _, kind, peer, _ in events:
        if kind == "request":
            counts[peer] = counts.get(peer, 0) + 1
    return counts


def first(events, kind, peer):
    return next((t for t, k, p, _ in events if k == kind and p == peer), None)


def most_waiting(events):
    """The most requests that left within SLOT of each other without an answer."""
    answered = {}
    for t, kind, peer, sequence in events:
        if kind == "reply":
            answered.setdefault((peer, sequence), t)
    requests = [(t, peer, sequence) for t, kind, peer, sequence in events if kind == "request"]
    most = 0
    for now, _, _ in requests:
        waiting = sum(1 for t, peer, sequence in requests
                      if now - SLOT < t <= now and answered.get((peer, sequence), now + 1) > now)
        most = max(most, waiting)
    return most


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lab"))
from labdata import truth_of_this_lab  # noqa: E402

truth = truth_of_this_lab()
binary = sys.argv[1]
pingers = {h["ip"]: h for h in truth["hosts"] if h["answers_ping"]}
slow_ns = next(h["namespace"] for h in truth["hosts"] if h["ip"] == SLOW_IP)

log = EchoLog(LOG_GROUP)
state = tempfile.mkdtemp(prefix="qv-second-round.")
os.chmod(state, 0o755)
slow = subprocess.Popen(["nsenter", f"--net=/run/netns/{slow_ns}", "/usr/bin/python3",
                         os.path.join(LAB_DIR, "slow_echo.py"), "1.2", f"{state}/ready", f"{state}/stop"])
try:
    for _ in range(100):
        if os.path.exists(f"{state}/ready") or slow.poll() is not None:
            break
        time.sleep(0.05)
    if not os.path.exists(f"{state}/ready"):
        raise SystemExit("FAIL: the late host did not start answering late")
    nft(WATCH)

    devices, events = scan(binary, log)
    counts = requests_by_address(events)
    check(not log.lost, "the echo log lost messages")
    check(set(pingers) <= set(devices), f"ping hosts not found: {sorted(set(pingers) - set(devices))}")
    check(max(counts.values()) <= 2, f"more than two requests: {[a for a, n in counts.items() if n > 2]}")
    check(all(counts.get(a) == 1 for a in truth["absent"]), f"absent addresses not asked once: {counts}")
    asked, answered_late = first(events, "request", SLOW_IP), first(events, "reply", SLOW_IP)
    check(asked is not None and answered_late is not None and answered_late - asked >= 1.0,
          f"{SLOW_IP} did not answer late: asked at {asked}, answered at {answered_late}")
    waiting = most_waiting(events)
    check(0 < waiting <= 128, f"{waiting} requests waited at once")
    print(f"no loss: {len(devices)} devices, {sum(counts.values())} requests, at most {waiting} waiting")

    nft(ARP_LOSS)
    devices, events = scan(binary, log)
    subprocess.run(["nft", "delete", "table", "arp", "qvloss"], check=True)
    counts = requests_by_address(events)
    listened = max(t for t, kind, _, _ in events if kind == "request") + LISTEN
    answered = {peer for t, kind, peer, _ in events if kind == "reply" and t < listened and peer in pingers}
    check(not log.lost, "the echo log lost messages")
    check(max(counts.values()) <= 2, f"more than two requests under ARP loss: {counts}")
    check(answered <= set(devices), f"answered but not reported: {sorted(answered - set(devices))}")
    for ip in answered & set(devices):
        check(devices[ip]["mac"] == pingers[ip]["mac"], f"{ip} reported with MAC {devices[ip]['mac']}")
    print(f"half the ARP replies lost: {len(answered)} hosts answered, {len(devices)} devices")
finally:
    # Each step on its own, so that one failure leaves nothing else behind.
    subprocess.run(["nft", "delete", "table", "inet", "qvwatch"], stderr=subprocess.DEVNULL)
    subprocess.run(["nft", "delete", "table", "arp", "qvloss"], stderr=subprocess.DEVNULL)
    open(f"{state}/stop", "w").close()
    try:
        slow.wait(timeout=10)
    except subprocess.TimeoutExpired:
        slow.terminate()
        try:
            slow.wait(timeout=5)
        except subprocess.TimeoutExpired:
            slow.kill()
            slow.wait()
    log.close()
    for name in ("ready", "stop"):
        if os.path.exists(f"{state}/{name}"):
            os.remove(f"{state}/{name}")
    os.rmdir(state)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
