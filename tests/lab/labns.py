#!/usr/bin/python3
"""Switches the calling thread between lab network namespaces.

As a command it sets sysctls in many namespaces from one process, which is
much faster than one `ip netns exec ... sysctl` per namespace:

    labns.py sysctl <<EOF
    qvlab-1a2b3c-h11 net.ipv4.ip_default_ttl=128 net.ipv4.icmp_echo_ignore_all=1
    EOF

A comma in a value stands for a space ("net.ipv4.ping_group_range=1,0").
Only namespaces named qvlab-* under /run/netns are ever entered.
"""

import contextlib
import ctypes
import os
import sys

CLONE_NEWNET = 0x40000000
_libc = ctypes.CDLL(None, use_errno=True)


def _setns(fd):
    if _libc.setns(fd, CLONE_NEWNET) != 0:
        err = ctypes.get_errno()
        raise OSError(err, os.strerror(err))


@contextlib.contextmanager
def inside(name):
    """Runs the block with this thread in lab namespace `name`; sockets made
    there stay in it. Returns to the previous namespace afterwards."""
    if not name.startswith("qvlab-") or "/" in name:
        raise ValueError(f"not a lab namespace: {name!r}")
    home = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
    target = os.open(f"/run/netns/{name}", os.O_RDONLY)
    try:
        _setns(target)
        try:
            yield
        finally:
            _setns(home)
    finally:
        os.close(target)
        os.close(home)


def sysctl_lines(lines):
    for line in lines:
        ns, *settings = line.split()
        if not settings:
            continue
        with inside(ns):
            for s in settings:
                key, value = s.split("=", 1)
                with open("/proc/sys/" + key.replace(".", "/"), "w") as f:
                    f.write(value.replace(",", " "))


if __name__ == "__main__":
    if sys.argv[1:] != ["sysctl"]:
        sys.exit("usage: labns.py sysctl < 'NAMESPACE key=value...' lines")
    sysctl_lines(sys.stdin)
