#!/usr/bin/python3
"""The lab's /24 from the window: time from pressing Ctrl+R to the discovery
summary in the status line, beside quorvalan-scan on the same lab in the same
run, round after round. Run by window_bench.sh (inside the lab, as root; the
window and the command line tool run as nobody)."""
import json
import os
import re
import statistics
import subprocess
import sys
import time

repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(repo, "tests", "lab"))
from desktop_session import NOBODY_UID, NOGROUP_GID, Session  # noqa: E402

build, scratch, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
scanner = os.path.join(build, "src/app/quorvalan-scanner")
scan_cli = os.path.join(build, "src/app/quorvalan-scan")
truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
pinging = sum(h["answers_ping"] for h in truth["hosts"]) + 1
SUMMARY = re.compile(r"^(\d+) devices? on (\S+) in ([0-9.ms]+)\.$")
LIVE = re.compile(r"^(\d+) devices? found so far…$")

window_runs, cli_runs = [], []
with Session(scratch, log=lambda *_: None) as session:
    session.start_desktop()
    # Signed out and silent: no lookups, no community report, the update check
    # refused at once on loopback.
    session.write_preferences({"quorvalan.baseURL": "http://127.0.0.1:9", "quorvalan.communityReporting": False})
    os.environ["DISPLAY"] = session.display
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.bus
    import window_driver

    app = session.start_app(scanner)
    window = window_driver.Window(app.pid)
    status = window.status_label()
    wid = session.window_id()
    for n in range(rounds):
        session.xdotool("windowfocus", "--sync", wid)
        shown = window_driver.text_of(status)
        start = time.monotonic()
        session.xdotool("key", "--clearmodifiers", "ctrl+r")
        seen = window.watch_status(status, lambda t: bool(SUMMARY.match(t)) or t.startswith("Scan failed"), 90,
                                    before=shown, since=start)
        total = time.monotonic() - start
        final = SUMMARY.match(seen[-1][1])
        live = next((t for t, s in seen if LIVE.match(s)), None)
        window_runs.append({"total": total, "first_live": live,
                            "count": int(final.group(1)) if final else -1,
                            "reported": final.group(3) if final else seen[-1][1]})

        t0 = time.monotonic()
        done = subprocess.run([scan_cli, "--json"], capture_output=True, text=True, timeout=120, user=NOBODY_UID,
                              group=NOGROUP_GID, extra_groups=[], env=session.user_env())
        wall = time.monotonic() - t0
        lines = [json.loads(line) for line in done.stdout.splitlines() if line.strip()]
        closing = lines[-1] if lines else {}
        cli_runs.append({"total": wall, "count": closing.get("devices", -1),
                         "reported": f"{closing.get('duration_ms', 0) / 1000:.1f}s"})
    window.choose("Close Window")
    app.wait(20)


def row(name, runs):
    totals = [r["total"] for r in runs]
    counts = sorted({r["count"] for r in runs})
    print(f"{name:<44} {statistics.median(totals):7.2f} s {min(totals):7.2f} s {max(totals):7.2f} s"
          f"   devices {','.join(map(str, counts))} of {pinging}; reported " + ", ".join(r["reported"] for r in runs))


print(f"lab {truth['cidr']}, {rounds} rounds, {pinging} devices answer ping (this computer included)")
print(f"{'':<44} {'median':>9} {'min':>9} {'max':>9}")
row("window: Ctrl+R to discovery summary", window_runs)
firsts = [r["first_live"] for r in window_runs if r["first_live"] is not None]
if firsts:
    print(f"{'window: Ctrl+R to first N found so far…':<44} {statistics.median(firsts):7.2f} s {min(firsts):7.2f} s"
          f" {max(firsts):7.2f} s")
row("quorvalan-scan --json (process start to exit)", cli_runs)
