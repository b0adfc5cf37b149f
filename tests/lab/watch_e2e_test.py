#!/usr/bin/python3
"""The window's watch tells the desktop when a device joins: quorvalan-scanner
as nobody on a private X display in the scanner namespace, signed out, with
the test's own notification service on the session bus
(notification_server.py records every Notify and clicks on request). The
watch is switched on through the accessibility bus with a short interval
(QUORVALAN_SCANNER_WATCH_SECONDS); its first scan sets the baseline; then a
lab host joins, and the next watch scan must raise exactly one notification
for it, with its address. Clicking that notification must bring the overview
back with that device's row selected.

    watch_e2e_test.py --scanner BIN --out DIR

Run by root inside the scanner namespace (`lab exec`); exit 77 outside the lab
or, unless CI is set, where the desktop tools are missing. The host it takes
down is brought back up on every path."""
import argparse
import json
import os
import pathlib
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import Session, run_within, wait_until  # noqa: E402
from presence_e2e_test import randomized, set_link  # noqa: E402
from window_e2e_test import (app_env, close_window, fail, finish, fresh_out, note, preflight,  # noqa: E402
                             start_signed_out_desktop)

HERE = pathlib.Path(__file__).resolve().parent
# Long enough for a scan of the lab to end well inside it, so the test can act
# between two watch scans.
WATCH_SECONDS = 15
OVERALL_TIMEOUT = 200


def notifications(record):
    if not record.exists():
        return []
    return [json.loads(line) for line in record.read_text().splitlines() if line.strip()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scanner", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    preflight()

    truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
    added = next(h for h in truth["hosts"] if h["role"] == "host" and h["answers_ping"] and not randomized(h["mac"]))
    note(f"adding {added['ip']} ({added['mac']}) between two watch scans")

    out = fresh_out(args.out)
    started = time.monotonic()
    try:
        set_link(added, False)
        with Session(out / "session", log=note) as session:
            start_signed_out_desktop(session)
            import pyatspi
            import window_driver

            record = session.user_dir("notifications", 0o755) / "notify.jsonl"
            session.spawn("notification-server", ["/usr/bin/python3", str(HERE / "notification_server.py"),
                                                  "--record", str(record), "--seconds", str(OVERALL_TIMEOUT)])
            wait_until("the notification service", lambda: session.name_has_owner("org.freedesktop.Notifications"),
                       15)

            app = session.start_app(args.scanner, QUORVALAN_SCANNER_WATCH_SECONDS=WATCH_SECONDS, **app_env())
            window = window_driver.Window(app.pid)
            toggle = window.find("the check box 'Watch this network'",
                                 lambda n: n.getRole() == pyatspi.ROLE_CHECK_BOX
                                 and window_driver.name_of(n) == "Watch this network")
            state = window.find("the label described 'Watch state'",
                                lambda n: window_driver._fresh(n).description == "Watch state")
            if window.text(state) != "Off":
                fail(f"before the watch: its state reads {window.text(state)!r}")
            window.press(toggle)
            scan_started = time.monotonic()
            wait_until("the first watch scan to end",
                       lambda: window.text(state).startswith("On \u00B7 next scan at "), 60)
            scan_seconds = time.monotonic() - scan_started
            note(f"first watch scan: {window.text(window.status_label())!r}; watch {window.text(state)!r}")
            if notifications(record):
                fail(f"the baseline scan notified: {notifications(record)}")
            session.screenshot(session.window_id(), out / "watch-on-window.png")

            set_link(added, True)
            # The next pass starts at most one interval from now and takes about
            # as long as the first; the slack covers the bus and this poll.
            wait_until(f"a notification for {added['ip']}",
                       lambda: any(n["body"].endswith(f" at {added['ip']}") for n in notifications(record)),
                       WATCH_SECONDS + scan_seconds + 5)
            # Off before the next tick, so that no scan replaces the rows while the test clicks.
            window.press(toggle)
            wait_until("the watch to be off", lambda: window.text(state) == "Off", 10)
            shown = notifications(record)
            note(f"notifications: {shown}")
            ours = [n for n in shown if n["body"].endswith(f" at {added['ip']}")]
            if len(ours) != 1 or len(shown) != 1:
                fail(f"expected one notification for {added['ip']}, got {shown}")
            n = ours[0]
            if n["summary"] != "New device on your network" or n["app"] != "Quorvalan Scanner" \
                    or n["hints"].get("desktop-entry") != "com.quorvalan.scanner" or "default" not in n["actions"]:
                fail(f"the notification reads {n}")

            # The person is elsewhere in the window when they click it.
            window.choose("Scan History…")
            session.run(["dbus-send", "--session", "--type=method_call", "--dest=org.freedesktop.Notifications",
                         "/org/freedesktop/Notifications", "com.quorvalan.TestNotifications.Click",
                         f"uint32:{n['id']}"])
            table = window.table().queryTable()

            def selected_ip():
                rows = window_driver._fresh(window.table()).queryTable().getSelectedRows()
                return rows and window.text(table.getAccessibleAt(rows[0], 1))

            ip = wait_until("a selected row after the click", selected_ip, 15)
            if ip != added["ip"]:
                fail(f"the click selected the row of {ip}, expected {added['ip']}")
            session.screenshot(session.window_id(), out / "watch-click-window.png")
            close_window(session, window, app)
    finally:
        set_link(added, True)

    finish(started, out / "session", "the watch notified the new device and its click opened the row")



if __name__ == "__main__":
    run_within(main, OVERALL_TIMEOUT)
