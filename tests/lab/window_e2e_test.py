#!/usr/bin/python3
"""The real window in the lab, end to end: quorvalan-scanner as nobody on a
private X display in the scanner namespace, signed in through a private
keyring against quorvalan-lookupd on the namespace's loopback. A scan from the
menu and an advanced scan from its dialog are watched and read through the
accessibility bus; the saved history, the lookups and the community signals
are then checked against the lab's truth. A second start, in dark, scans
again, then reads the saved scans on the history page and has the lab's
neighbour table, pasted as text, extracted and looked up. A third start,
with the key gone from the keyring, scans without an account: every row of
a registered MAC names its vendor from the IEEE registry on this computer,
and the names the lab's devices announce reach their rows.

    window_e2e_test.py --scanner BIN --lookupd BIN --out DIR

Run by root inside the scanner namespace (`lab exec`); exit 77 outside the lab
or, unless CI is set, where the desktop tools are missing."""
import argparse
import importlib.util
import json
import os
import pathlib
import re
import secrets
import shutil
import sqlite3
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import APP_ID, Session, SessionError, run_within, wait_until  # noqa: E402
from expectations import ANNOUNCED, ieee_organizations  # noqa: E402

TOOLS = ["Xvfb", "dbus-daemon", "dbus-send", "gnome-keyring-daemon", "secret-tool", "xdotool", "import", "convert"]
SCAN_TIMEOUT = 60
ADVANCED_TIMEOUT = 75
# Below CTest's timeout, so that the session is always taken down by this script.
OVERALL_TIMEOUT = 210
KEY_ENTRY = ["xdg:schema", "org.freedesktop.Secret.Generic", "service", APP_ID, "username", "apiKey"]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, flush=True)


def note(message):
    print(message, flush=True)


def skip_or_fail(reason):
    if os.environ.get("CI", "").lower() in ("1", "true"):
        print(f"FAIL: {reason} (CI must run this test)")
        sys.exit(1)
    print(f"SKIPPED: {reason}")
    sys.exit(77)


def preflight():
    if "QV_LAB_TRUTH" not in os.environ:
        print("SKIPPED: not in the lab (QV_LAB_TRUTH is not set)")
        sys.exit(77)
    if os.geteuid() != 0:
        skip_or_fail("needs root inside the lab to start the session as another user")
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi-bus-launcher")
    # Found, not imported: pyatspi connects to the buses named in the
    # environment, which only the session started below provides.
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("python3-pyatspi")
    if missing:
        skip_or_fail("missing " + ", ".join(missing) + " (scripts/packages lists them)")


# ---------------------------------------------------------------- expectations

def lookupd_answers(url, key, macs):
    """What lookupd says about each MAC, keyed by the MAC as sent."""
    request = urllib.request.Request(f"{url}/v1/mac/batch", data=json.dumps({"macs": macs}).encode(), method="POST",
                                     headers={"Authorization": f"Bearer {key}", "Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as response:
        body = json.load(response)
    results = body["results"] if isinstance(body, dict) else body
    return {r["input"]: r for r in results}


def expected_organization(answer):
    # What an enriched row keeps as its vendor.
    if answer.get("organization"):
        return answer["organization"]
    return "(private/unnamed vendor)" if answer.get("registered") else "unregistered"


def oui(mac):
    digits = re.sub(r"[^0-9a-fA-F]", "", mac)
    if len(digits) != 12 or int(digits[:2], 16) & 2:
        return None
    return ":".join(digits[i:i + 2] for i in (0, 2, 4)).upper()


def history_entries(prefs):
    value = prefs.get("quorvalan.scanHistory", "[]")
    return json.loads(value) if isinstance(value, str) else value


# Hosts a scan may find besides those it must: the hosts that answer only ARP
# are found by their answer to the sweep's own request, unless a stale
# neighbour entry (from an earlier test) made the kernel wait to ask.
may_also = {}


def matches(found, want):
    """Every wanted host with its MAC, and besides them only hosts of may_also, with theirs."""
    return all(found.get(ip) == mac for ip, mac in want.items()) and all(
        want.get(ip, may_also.get(ip)) == mac for ip, mac in found.items())


def count_fits(count, want_count):
    return want_count <= count <= want_count + len(may_also)


def check_entry(entry, label, want, answers, truth):
    """One saved scan: the right subnet, exactly the expected hosts with their true MACs, each enriched."""
    if entry.get("subnet") != truth["cidr"] or entry.get("stopped", False):
        fail(f"{label}: saved as subnet {entry.get('subnet')!r}, stopped {entry.get('stopped', False)}")
    devices = entry.get("devices", [])
    found = {d["ip"]: d["mac"] for d in devices}
    if len(found) != len(devices):
        fail(f"{label}: an address was saved twice")
    if not matches(found, want):
        missing = sorted(set(want) - set(found))
        extra = sorted(set(found) - set(want) - set(may_also))
        wrong = sorted(ip for ip in set(want) & set(found) if want[ip] != found[ip])
        fail(f"{label}: missing {missing}, extra {extra}, wrong MAC for {wrong}")
    if devices and devices[0].get("ip") != truth["scanner"]["ip"]:
        fail(f"{label}: the first row is {devices[0].get('ip')}, not this computer")
    for d in devices:
        answer = answers.get(d["mac"])
        if not d.get("enriched"):
            fail(f"{label}: {d['ip']} was not enriched")
        elif answer is None:
            fail(f"{label}: lookupd has no answer for {d['mac']}")
        elif d.get("organization", "") != expected_organization(answer):
            fail(f"{label}: {d['ip']} vendor {d.get('organization')!r}, lookupd says {expected_organization(answer)!r}")


def check_history_page(window, want, saved):
    """The history page lists every saved scan and shows the newest one's devices."""
    import window_driver
    window.choose("Scan History…")
    # Every card of a scan made minutes ago reads "Today, hh:mm" (or "Yesterday, " across midnight).
    cards = window.find_all(lambda n: n.getRole() == window_driver.pyatspi.ROLE_RADIO_BUTTON
                            and window_driver.name_of(n).startswith(("Today, ", "Yesterday, ")))
    if len(cards) != saved:
        fail(f"history page: {len(cards)} saved scans listed, expected {saved}")
    titles, rows = window.read_table(window.table("Saved devices"))
    if titles[:3] != ["Device / IP address", "MAC address", "Vendor"]:
        fail(f"history page: columns {titles}")
        return
    shown = sorted(r[1] for r in rows)
    wanted = set(want.values())
    if len(set(shown)) != len(shown) or not wanted <= set(shown) <= wanted | set(may_also.values()):
        fail(f"history page: the newest scan shows {shown}, expected {sorted(want.values())}")


def check_extract_page(window, neighbours, answers, events):
    """The neighbour table as `ip neigh` prints it, pasted and extracted: one row per MAC with lookupd's vendor."""
    import window_driver
    window.choose("Extract MACs from Text…")
    entry = window.find("the text entry 'Network text'", lambda n: window_driver.name_of(n) == "Network text")
    entry.queryEditableText().setTextContents(
        "\n".join(f"{ip} dev lan0 lladdr {mac} REACHABLE" for ip, mac in sorted(neighbours.items())))
    window.press(window.button("Extract and look up"))
    found = re.compile(r"^(\d+) unique addresses found$")
    try:
        status = window.find("the status 'N unique addresses found'", lambda n: bool(found.match(window.text(n))), 30)
    except SessionError as e:
        fail(f"extract page: {e}")
        return
    titles, rows = window.read_table(window.table("Extracted addresses"))
    if titles != ["MAC address", "Vendor", "Country", "Device", "Status"]:
        fail(f"extract page: columns {titles}")
        return
    shown = {r[0]: r[1] for r in rows}
    # A registered vendor shows by name; the others in the page's own words.
    want = {mac: answers[mac].get("organization") if answers[mac].get("registered") else None
            for mac in neighbours.values()}
    if sorted(shown) != sorted(want) or int(found.match(window.text(status)).group(1)) != len(want):
        fail(f"extract page: {window.text(status)!r}, rows {sorted(shown)}, expected {sorted(want)}")
    check_announced(events, window.text(status), "extract page")
    wrong = [mac for mac, vendor in want.items() if vendor and shown.get(mac) != vendor]
    if wrong:
        fail(f"extract page: vendors differ from lookupd for {wrong}: {[(m, shown.get(m)) for m in wrong]}")


def check_table(titles, rows, want, label):
    # The arrow column has no visible title; a screen reader may hear one.
    if titles[:5] != ["Device", "IP address", "MAC address", "Vendor", "Signals"] or len(titles) != 6:
        fail(f"{label}: table columns {titles}")
        return
    shown = {r[1]: r[2] for r in rows}
    if not matches(shown, want):
        fail(f"{label}: table shows {sorted(shown.items())}, expected {sorted(want.items())}")
    blank = [r[1] for r in rows if not r[0] or not r[3]]
    if blank:
        fail(f"{label}: rows without a device or vendor text: {blank}")


def device_identities(window):
    """Each row's headline and what a screen reader hears beside it (the device text with its hint), by IP address."""
    import window_driver
    t = window_driver._fresh(window.table()).queryTable()
    out = {}
    for r in range(t.nRows):
        ip = window_driver.text_of(t.getAccessibleAt(r, 1))
        cell = t.getAccessibleAt(r, 0)
        out[ip] = (window_driver.text_of(cell), window_driver._fresh(cell).description or "")
    return out


def check_announced_names(window, label, truth):
    """Every announced name reached its row, even when the row was there before the browse ended: as the
    headline of a device without a host name, else after the device text."""
    identities = device_identities(window)
    named = {h["ip"] for h in truth["hosts"] if h.get("name")}
    wrong = {}
    for ip, name in ANNOUNCED.items():
        headline, description = identities.get(ip, ("", ""))
        if (ip in named and not description.endswith(name)) or (ip not in named and headline != name):
            wrong[ip] = identities.get(ip)
    if wrong:
        fail(f"{label}: rows without their announced names (headline, description) {wrong}, expected {ANNOUNCED}")
    else:
        note(f"{label}: announced names in their rows: {[identities[ip] for ip in ANNOUNCED]}")


def check_vendors_without_key(rows, label):
    """Signed out, every registered MAC is named by the registry on this computer; returns the share with a vendor."""
    organizations = ieee_organizations([r[2] for r in rows])
    if organizations is None:
        fail(f"{label}: no IEEE registry on this computer (package ieee-data)")
        return
    wrong = [(r[1], r[2], r[3], organizations[r[2]]) for r in rows
             if organizations[r[2]] is not None and r[3] != organizations[r[2]]]
    if wrong:
        fail(f"{label}: vendor column differs from the IEEE registry (ip, mac, shown, registry): {wrong}")
    named = sum(1 for r in rows if organizations[r[2]] is not None and r[3] == organizations[r[2]])
    listed = sum(1 for r in rows if organizations[r[2]] is not None)
    note(f"{label}: {named} of {len(rows)} rows show a vendor ({100 * named / max(len(rows), 1):.0f} %); "
         f"{listed} rows have a MAC the registry lists; others read "
         f"{sorted({r[3] for r in rows if organizations[r[2]] is None})}")


def scan_without_key(window, label, want):
    """A scan signed out ends with the discovery summary; its rows are read once it settled."""
    import window_driver
    status = window.status_label()
    before = time.monotonic()
    window.choose("Scan Network")
    seen = window.watch_status(status, lambda t: bool(SUMMARY.match(t)) or t.startswith("Scan failed"),
                               SCAN_TIMEOUT, before=window.text(status))
    note(f"{label}: {time.monotonic() - before:.1f} s; status " + " | ".join(f"{t:.2f}s {s!r}" for t, s in seen))
    if not SUMMARY.match(seen[-1][1]):
        fail(f"{label}: ended with {seen[-1][1]!r}")
    # The button turns back only after the scan's last refresh of the table.
    try:
        window.find("the enabled button 'Scan network'", lambda n: n.getRole() == window_driver.pyatspi.ROLE_PUSH_BUTTON
                    and window_driver.name_of(n) == "Scan network"
                    and n.getState().contains(window_driver.pyatspi.STATE_ENABLED), 10)
    except SessionError as e:
        fail(f"{label}: {e}")
    return results_table(window, label, want)


# ---------------------------------------------------------------- what a screen reader hears

def start_listener(session, app, out):
    """What the application tells assistive technology, logged by a process of its own."""
    log = out / f"a11y-events-{app.pid}.jsonl"
    session.spawn("a11y-events", ["/usr/bin/python3", str(pathlib.Path(__file__).with_name("a11y_events.py")),
                                  "--pid", str(app.pid), "--out", str(log), "--seconds", str(OVERALL_TIMEOUT)],
                  as_user=False, env=dict(os.environ))
    wait_until("the accessibility event listener", lambda: log.exists() and log.read_text().strip(), 15, 0.1)
    return log


def heard(log):
    """The announcements heard so far: notifications as they appeared, in order."""
    out = []
    for line in log.read_text().splitlines():
        event = json.loads(line)
        if event.get("type") == "object:state-changed:showing" and event.get("role") == "notification" \
                and event.get("detail1") == 1:
            out.append(event["name"])
    return out


def check_announced(log, text, label):
    """`text` was announced, alone or followed by the notes that come later
    (what changed since the last scan of the network, a failed history save)."""
    def found():
        return any(h == text or h.startswith(text + " ") for h in heard(log))
    try:
        wait_until(f"the announcement {text!r}", found, 5, 0.1)
    except SessionError:
        fail(f"{label}: {text!r} was not announced; heard {heard(log)}")


def check_status_name(window, label):
    """A screen reader hears the whole status, not the shortened line."""
    import window_driver
    status = window.status_label()
    name, shown = window_driver.name_of(status), window.text(status)
    if not name or not (name == shown or (shown.endswith("…") and name.startswith(shown[:-1]))):
        fail(f"{label}: the status line shows {shown!r} but its name is {name!r}")


def check_row_menu(session, window, table_name, want_item, label):
    """A secondary click on the first row opens its menu, which is on the bus as a menu with its items."""
    import window_driver
    pyatspi = window_driver.pyatspi
    table = window.table(table_name).queryTable()
    if table.nRows == 0:
        fail(f"{label}: no row to open a menu on")
        return
    ext = table.getAccessibleAt(0, 1).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    session.xdotool("mousemove", str(ext.x + ext.width // 2), str(ext.y + ext.height // 2), "click", "3")
    try:
        menu = window.find(f"{label}: the open row menu", lambda n: n.getRole() == pyatspi.ROLE_POPUP_MENU
                           and n.childCount > 0 and n.getChildAtIndex(0).getRole() == pyatspi.ROLE_MENU_ITEM, 10)
    except SessionError as e:
        fail(str(e))
        return
    items = [window_driver.name_of(menu.getChildAtIndex(i)) for i in range(menu.childCount)
             if menu.getChildAtIndex(i).getRole() == pyatspi.ROLE_MENU_ITEM]
    # lookupd serves only the API: no item may link to a page of it.
    if len(items) < 5 or not any(i.startswith(want_item) for i in items) or any(i.startswith("View on") for i in items):
        fail(f"{label}: the row menu holds {items}")
    else:
        note(f"{label}: row menu on the bus with {items}")
    session.press_keys(session.window_id(), "Escape")


# ---------------------------------------------------------------- the window

SUMMARY = re.compile(r"^(\d+) devices? on (\S+) in [0-9.ms]+\.$")
ENRICHED = re.compile(r"^(\d+) devices?, enriched via (.+)\.$")
LIVE = re.compile(r"^(\d+) devices? found so far…$")


def finished(text):
    return bool(ENRICHED.match(text)) or text.startswith(("Scan failed", "Vendor lookup failed")) \
        or "before the scan was stopped" in text


def lookupd_lookups(session):
    """How many lookup requests (single, batch, extract) lookupd has logged so far."""
    log = session.scratch / "lookupd.log"
    return sum(1 for line in log.read_text(errors="replace").splitlines() if ' "/v1/mac/' in line) if log.exists() else 0


def keyring_answers(session):
    try:
        return "yes" if session.run(["secret-tool", "lookup", "xdg:schema", "org.freedesktop.Secret.Generic",
                                     "service", "com.quorvalan.scanner", "username", "apiKey"]).strip() else "no"
    except Exception as e:
        return f"no: {e}"


def run_scan(window, label, start, expected_count, timeout):
    status = window.status_label()
    shown = window.text(status)
    before = time.monotonic()
    start()
    # Signed in, the discovery summary gives way to the lookup at once; one
    # that stays means the window scanned signed out.
    since = {}

    def done(text):
        if SUMMARY.match(text):
            return time.monotonic() - since.setdefault(text, time.monotonic()) > 8
        return finished(text)

    seen = window.watch_status(status, done, timeout, before=shown)
    note(f"{label}: {time.monotonic() - before:.1f} s; status " + " | ".join(f"{t:.2f}s {s!r}" for t, s in seen))
    texts = [s for _, s in seen]
    final = ENRICHED.match(texts[-1])
    if not final:
        signed_out = window.find_all(lambda n: window.text(n) == "Not signed in")
        fail(f"{label}: ended with {texts[-1]!r}" + (
            "; the window counts itself signed out: its read of the API key from the keyring failed or was late"
            f" (the keyring itself gives the key back: {keyring_answers(window.session)})"
            if signed_out or SUMMARY.match(texts[-1]) else ""))
    elif not count_fits(int(final.group(1)), expected_count):
        fail(f"{label}: final status counts {final.group(1)}, expected {expected_count}")
    return texts


def results_table(window, label, want):
    titles, rows = window.read_table(window.table())
    check_table(titles, rows, want, label)
    return rows


def screenshot(session, window, out, name):
    wid = session.window_id()
    session.screenshot(wid, out / f"{name}-window.png")
    # The table on its own, cut out at the place the accessibility bus reports for it.
    import pyatspi  # only once the session's buses are in the environment
    ext = window.table().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y, _, _ = session.window_geometry(wid)
    subprocess.run(["convert", str(out / f"{name}-window.png"), "-crop", f"{ext.width}x{ext.height}+{ext.x - x}+{ext.y - y}",
         "+repage", str(out / f"{name}-table.png")], check=True, timeout=30)
    note(f"screenshot: {out / f'{name}-table.png'}")


def close_window(session, window, app):
    window.choose("Close Window")
    try:
        app.wait(20)
    except Exception:
        fail("the window did not close within 20 s of Close Window")
        session.stop(app)
        return
    if app.returncode != 0:
        fail(f"the application exited with {app.returncode} (see app.log)")


def fresh_out(path):
    """The test's output folder, emptied, readable by the user the window runs as."""
    out = pathlib.Path(path)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    out.chmod(0o755)
    return out


def use_desktop(session):
    """This process talks to the session's display and bus from now on."""
    os.environ["DISPLAY"] = session.display
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.bus


def start_signed_out_desktop(session):
    """A desktop whose window is signed out and sends nothing anywhere."""
    session.start_desktop()
    session.write_preferences({"quorvalan.theme": "light", "quorvalan.communityReporting": False})
    use_desktop(session)


def finish(started, logs, proved):
    """Ends a window test: its time, then its failures or what it proved."""
    note(f"finished in {time.monotonic() - started:.1f} s")
    if failures:
        print(f"{len(failures)} failure(s); logs in {logs}")
        sys.exit(1)
    print(proved)


def app_env():
    # The sanitizers' settings of the test run reach the application.
    return {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scanner", required=True)
    parser.add_argument("--lookupd", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    preflight()

    truth = json.load(open(os.environ["QV_LAB_TRUTH"]))
    scanner = {truth["scanner"]["ip"]: truth["scanner"]["mac"]}
    pinging = {h["ip"]: h["mac"] for h in truth["hosts"] if h["answers_ping"]} | scanner
    arp = {h["ip"]: h["mac"] for h in truth["hosts"] if h["answers_arp"]} | scanner
    if pinging == arp:
        fail("the lab has no host that drops ICMP: the advanced scan proves nothing")
    may_also.update({ip: mac for ip, mac in arp.items() if ip not in pinging})

    out = fresh_out(args.out)
    key = secrets.token_urlsafe(24)
    started = time.monotonic()

    with Session(out / "session", log=note) as session:
        session.start_desktop()
        url = session.start_lookupd(args.lookupd, key)
        session.start_keyring(key)
        session.wait_lookupd()
        session.write_preferences({"quorvalan.baseURL": url, "quorvalan.theme": "light"})
        use_desktop(session)
        import window_driver
        note(f"session ready in {time.monotonic() - started:.1f} s on display {session.display}, lookupd at {url}")

        # Light: a scan from the menu, then an advanced scan from its dialog.
        app = session.start_app(args.scanner, **app_env())
        window = window_driver.Window(app.pid)
        window.session = session
        events = start_listener(session, app, out)
        texts = run_scan(window, "scan", lambda: window.choose("Scan Network"), len(pinging), SCAN_TIMEOUT)
        check_announced(events, texts[-1], "scan")
        check_status_name(window, "scan")
        live = [int(m.group(1)) for m in map(LIVE.match, texts) if m]
        if not live:
            fail(f"no live status N found so far… was seen: {texts}")
        elif live != sorted(live) or live[-1] > len(pinging) + len(may_also):
            fail(f"live counts {live} do not grow up to {len(pinging)}")
        summaries = [m for m in map(SUMMARY.match, texts) if m]
        if summaries and (not count_fits(int(summaries[-1].group(1)), len(pinging))
                          or summaries[-1].group(2) != truth["cidr"]):
            fail(f"discovery summary {summaries[-1].group(0)!r}")
        results_table(window, "scan", pinging)
        check_announced_names(window, "scan", truth)
        screenshot(session, window, out, "results-light")
        check_row_menu(session, window, "Devices", "Lookup MAC address", "results")

        def advanced():
            window.press(window.button("Advanced scan"))
            dialog = window.dialog("Advanced scan")
            window.press(window.button("Run advanced scan", root=dialog))

        texts = run_scan(window, "advanced scan", advanced, len(arp), ADVANCED_TIMEOUT)
        if "Running advanced scan…" not in texts:
            note("note: the advanced pass's own status passed unseen")
        results_table(window, "advanced scan", arp)
        settle_signals(session)
        close_window(session, window, app)

        prefs = session.read_preferences()
        entries = history_entries(prefs)
        answers = lookupd_answers(url, key, sorted(set(arp.values())))
        if len(entries) != 2:
            fail(f"history holds {len(entries)} scans, expected 2")
        else:
            check_entry(entries[1], "saved scan", pinging, answers, truth)
            check_entry(entries[0], "saved advanced scan", arp, answers, truth)
        check_signals(session, prefs, set(arp.values()))

        # Dark: the theme is read at start-up.
        session.write_preferences({"quorvalan.theme": "dark"})
        app = session.start_app(args.scanner, name="app-dark", **app_env())
        window = window_driver.Window(app.pid)
        window.session = session
        run_scan(window, "scan (dark)", lambda: window.choose("Scan Network"), len(pinging), SCAN_TIMEOUT)
        screenshot(session, window, out, "results-dark")
        check_history_page(window, pinging, saved=3)
        session.screenshot(session.window_id(), out / "history-dark-window.png")
        check_row_menu(session, window, "Saved devices", "Copy notes", "history")
        events = start_listener(session, app, out)
        check_extract_page(window, arp, answers, events)
        session.screenshot(session.window_id(), out / "extract-dark-window.png")
        close_window(session, window, app)

        # Without an account: the key leaves the keyring, and no lookup reaches
        # lookupd, though the base URL still names it.
        session.run(["secret-tool", "clear", *KEY_ENTRY])
        if keyring_answers(session) == "yes":
            fail("the key is still in the keyring after secret-tool clear: the scan below would be signed in")
        lookups_before = lookupd_lookups(session)
        if not lookups_before:
            fail("lookupd logged no lookups of the signed-in scans: its count proves nothing")
        app = session.start_app(args.scanner, name="app-nokey", **app_env())
        window = window_driver.Window(app.pid)
        window.session = session
        rows = scan_without_key(window, "scan without a key", pinging)
        if lookupd_lookups(session) != lookups_before:
            fail(f"scan without a key: lookupd was asked {lookupd_lookups(session) - lookups_before} lookups")
        check_vendors_without_key(rows, "scan without a key")
        check_announced_names(window, "scan without a key", truth)
        screenshot(session, window, out, "results-nokey")
        close_window(session, window, app)

    finish(started, out / "session", "the window scans, shows, enriches, saves and reports the lab as it is")


def community_state(session):
    """The pairs lookupd stored and the pairs the application logged as sent."""
    stored = set()
    if session.lookupd_db.exists():
        with sqlite3.connect(f"file:{session.lookupd_db}?mode=ro", uri=True, timeout=5) as db:
            stored = {tuple(r) for r in db.execute("SELECT oui, category, source FROM device_signals")}
    log = session.read_preferences().get("quorvalan.communityReports", "{}")
    logged = set(json.loads(log) if isinstance(log, str) else log)
    return stored, logged


def settle_signals(session):
    # Signals go out on a background task right after a scan ends; closing the
    # window must not cut one short, so wait until the store and the send log agree.
    def agreed():
        stored, logged = community_state(session)
        return stored and {f"{o}|{c}" for o, c, _ in stored} == logged

    try:
        wait_until("the community signals to be stored and logged", agreed, 15, 0.2)
        time.sleep(1)
        wait_until("the community signals to be stored and logged", agreed, 5, 0.2)
    except SessionError as e:
        fail(str(e))


def check_signals(session, prefs, scanned_macs):
    stored, logged = community_state(session)
    if not stored:
        fail("lookupd stored no community signals")
        return
    if {f"{o}|{c}" for o, c, _ in stored} != logged:
        fail(f"lookupd stored {sorted(stored)}, the application logged {sorted(logged)}")
    prefixes = {oui(m) for m in scanned_macs} - {None}
    strangers = sorted(s for s in stored if s[0] not in prefixes)
    if strangers:
        fail(f"signals for prefixes the scan never saw (or of local MACs): {strangers}")
    bad = sorted(s for s in stored if s[1] not in ("computer", "mobile", "tablet", "smart_device")
                 or s[2] not in ("api", "local_specific", "local_generic"))
    if bad:
        fail(f"malformed signals: {bad}")
    note(f"community signals: {len(stored)} stored, e.g. {sorted(stored)[:3]}")



if __name__ == "__main__":
    run_within(main, OVERALL_TIMEOUT)
