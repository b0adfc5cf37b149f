#!/usr/bin/python3
"""Writes what a screen reader hears of one application, its accessibility
events, to a file as JSON lines until stopped (SIGTERM) or --seconds pass.

    a11y_events.py --pid PID --out FILE [--seconds N]

Run in the application's desktop session (DISPLAY, DBUS_SESSION_BUS_ADDRESS)."""
import argparse
import json
import signal
import threading

import pyatspi

KINDS = ("object:state-changed:showing", "object:property-change:accessible-name", "object:announcement",
         "object:state-changed:focused", "window:create")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--seconds", type=float, default=150)
    args = parser.parse_args()
    out = open(args.out, "a", buffering=1)

    def on(event):
        try:
            source = event.source
            if source is None or source.get_process_id() != args.pid:
                return
            record = {"type": event.type, "role": source.getRoleName(), "name": source.name or "",
                      "detail1": event.detail1}
        except Exception:
            return
        out.write(json.dumps(record) + "\n")

    for kind in KINDS:
        pyatspi.Registry.registerEventListener(on, kind)
    signal.signal(signal.SIGTERM, lambda *_: pyatspi.Registry.stop())
    threading.Timer(args.seconds, pyatspi.Registry.stop).start()
    out.write(json.dumps({"type": "listening"}) + "\n")
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
