#!/usr/bin/python3
"""The window tells what joined and what left the lab, and keeps the names a
person gives devices: quorvalan-scanner as nobody on a private X display in
the scanner namespace, signed out, read and driven through the accessibility
bus. A first scan sets the network's baseline; then one lab host is taken off
the network and another joins, and a second scan must show exactly the one
that joined as "New" and the one that left as missing. A name given in the
details dialog must head that device's row after a restart.

    presence_e2e_test.py --scanner BIN --out DIR

Run by root inside the scanner namespace (`lab exec`); exit 77 outside the lab
or, unless CI is set, where the desktop tools are missing. The hosts it takes
down are brought back up on every path."""
import argparse
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import Session, run_within, wait_until  # noqa: E402
from window_e2e_test import (app_env, close_window, fail, finish, fresh_out, note, preflight,  # noqa: E402
                             start_signed_out_desktop)

SCAN_TIMEOUT = 60
OVERALL_TIMEOUT = 200
NAME = "Lab desktop"

def randomized(mac):
    return bool(int(mac.split(":")[0], 16) & 2)


def set_link(host, up):
    subprocess.run(["ip", "-n", host["namespace"], "link", "set", "eth0", "up" if up else "down"], check=True, timeout=10)
    # The scanner forgets what it knew of the host, so a scan sees it as it is now.
    subprocess.run(["ip", "neigh", "flush", "to", host["ip"]], check=False, timeout=10)


def scan(window, label, done_marker):
    """Starts a scan from the menu and waits for its final status with the comparison note."""
    status = window.status_label()
    shown = window.text(status)
    window.choose("Scan Network")
    seen = window.watch_status(status, lambda t: done_marker in t or t.startswith("Scan failed"), SCAN_TIMEOUT,
                               before=shown)
    final = seen[-1][1]
    note(f"{label}: {final!r}")
    return final


def rows_by_ip(window):
    _, rows = window.read_table(window.table())
    return {r[1]: r for r in rows}


def search(window, text):
    import window_driver
    entry = window.find("the field 'Search devices'", lambda n: window_driver.name_of(n) == "Search devices")
    entry.queryEditableText().setTextContents(text)


def open_details(session, window, ip):
    """As a person with a short window does: searches for the address so its
    row is in view, selects the row with a click and opens it with Enter (a
    double click on a loaded display can arrive as two single clicks)."""
    import pyatspi
    search(window, ip)
    table = window.table().queryTable()

    def row_of_ip():
        for r in range(table.nRows):
            if window.text(table.getAccessibleAt(r, 1)) == ip:
                return [r]
        return None

    [r] = wait_until(f"a row for {ip} after searching for it", lambda: table.nRows <= 3 and row_of_ip(), 10)
    ext = table.getAccessibleAt(r, 1).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    session.xdotool("mousemove", str(ext.x + ext.width // 2), str(ext.y + ext.height // 2), "click", "1")
    wait_until(f"the row of {ip} to be selected",
               lambda: table.getAccessibleAt(r, 1).getState().contains(pyatspi.STATE_SELECTED), 10)
    session.press_keys(session.window_id(), "Return")
    return window.dialog("Device details")


def name_device(session, window, ip):
    import window_driver
    dialog = open_details(session, window, ip)
    entry = window.find("the field 'Device name'", lambda n: window_driver.name_of(n) == "Device name", root=dialog)
    entry.queryEditableText().setTextContents(NAME)
    window.press(window.button("Save name", root=dialog))
    message = window.find("the label described 'Naming status'",
                          lambda n: window_driver._fresh(n).description == "Naming status" and window.text(n) != "",
                          root=dialog)
    if window.text(message) != "Name saved.":
        fail(f"naming {ip}: the dialog says {window.text(message)!r}")
    session.screenshot(session.window_id(), OUT / "naming-window.png")
    window.press(window.button("Close", root=dialog))
    search(window, "")


def check_comparison(window, final, added, removed):
    """The status counts, the New badges and the missing list name exactly the hosts that joined and left."""
    import window_driver
    m = re.search(r" (\d+) new since (Today|Yesterday), \d\d:\d\d( \u00B7 (\d+) missing)?\.$", final)
    if not m:
        fail(f"second scan: the status {final!r} does not say what changed")
    rows = rows_by_ip(window)
    new = {ip for ip, r in rows.items() if r[4].startswith("New,") or r[4] == "New"}
    private = {ip for ip, r in rows.items() if r[4].startswith("New private address")}
    if new != {added["ip"]}:
        fail(f"second scan: rows marked New {sorted(new)}, expected {added['ip']}")
    if private:
        fail(f"second scan: rows marked as a new private address {sorted(private)}")
    lines = [window.text(n) for n in window.find_all(lambda n: "Not seen since " in window_driver.text_of(n))]
    gone = {ip for ip in re.findall(r"\u00B7  (\d+\.\d+\.\d+\.\d+)  \u00B7", " ".join(lines))}
    if gone != {removed["ip"]}:
        fail(f"second scan: missing list {lines}, expected only {removed['ip']}")
    if m and (int(m.group(1)) != len(new) or int(m.group(4) or 0) != len(gone)):
        fail(f"second scan: the status counts differ from the rows: {final!r}, new {sorted(new)}, gone {sorted(gone)}")


def main():
    global OUT
    parser = argparse.ArgumentParser()
    parser.add_argument("--scanner", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    preflight()

    truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
    hosts = [h for h in truth["hosts"] if h["role"] == "host" and h["answers_ping"] and not randomized(h["mac"])
             and h.get("name")]
    removed, added = hosts[0], hosts[1]
    note(f"taking away {removed['ip']} ({removed['name']}), adding {added['ip']} ({added['name']})")

    OUT = fresh_out(args.out)
    started = time.monotonic()
    try:
        set_link(added, False)
        with Session(OUT / "session", log=note) as session:
            start_signed_out_desktop(session)
            import window_driver

            app = session.start_app(args.scanner, **app_env())
            window = window_driver.Window(app.pid)
            window.session = session
            final = scan(window, "first scan", "First scan of this network.")
            if not final.endswith(" First scan of this network."):
                fail(f"first scan: {final!r}")
            if added["ip"] in rows_by_ip(window) or removed["ip"] not in rows_by_ip(window):
                fail(f"first scan: found {sorted(rows_by_ip(window))}")

            set_link(removed, False)
            set_link(added, True)
            final = scan(window, "second scan", " since ")
            check_comparison(window, final, added, removed)
            session.screenshot(session.window_id(), OUT / "presence-window.png")
            name_device(session, window, added["ip"])
            if rows_by_ip(window).get(added["ip"], [""])[0] != NAME:
                fail(f"after naming: the row of {added['ip']} reads {rows_by_ip(window).get(added['ip'])}")
            close_window(session, window, app)

            names = session.preferences_file().with_name("device-names.json")
            saved = json.loads(names.read_text()) if names.exists() else {}
            if saved.get("devices", {}).get(added["mac"], {}).get("name") != NAME:
                fail(f"the names file holds {saved}")

            app = session.start_app(args.scanner, name="app-restarted", **app_env())
            window = window_driver.Window(app.pid)
            window.session = session
            scan(window, "scan after the restart", " since ")
            row = rows_by_ip(window).get(added["ip"])
            if not row or row[0] != NAME:
                fail(f"after the restart: the row of {added['ip']} reads {row}")
            close_window(session, window, app)
    finally:
        set_link(removed, True)
        set_link(added, True)

    finish(started, OUT / "session", "the window tells what joined and what left, and names follow their device")



if __name__ == "__main__":
    run_within(main, OVERALL_TIMEOUT)
