"""What the lab tests expect of the application's identification, read from
sources of their own: the names the lab's devices announce, and the vendor
the IEEE registry on this computer gives a MAC."""
import csv
import pathlib
import re

# What the lab's devices announce, as their rows must show it: mDNS friendly
# names (fn=, one answered 2 s late), a printer's model (ty=) and the product
# of an SSDP Server header.
ANNOUNCED = {"10.77.0.13": "Living Room", "10.77.0.25": "Bedroom Speaker", "10.77.0.100": "Upstairs Printer",
             "10.77.0.14": "HL-L2350DW series", "10.77.0.15": "ExampleSDK/1.6"}
# The registry's files by how many hex digits an assignment has: the longest match wins.
IEEE_FILES = ((9, "oui36.csv"), (9, "iab.csv"), (7, "mam.csv"), (6, "oui.csv"))


def ieee_organizations(macs):
    """The organisation the IEEE registry on this computer gives each MAC (None: not listed there);
    None when no registry is installed."""
    dirs = [pathlib.Path(d) for d in ("/var/lib/ieee-data", "/usr/share/ieee-data") if (pathlib.Path(d) / "oui.csv").exists()]
    if not dirs:
        return None
    # The newer registry, as update-ieee-data stamps it.
    stamp = lambda d: (d / ".lastupdate").read_text().strip() if (d / ".lastupdate").exists() else ""
    folder = max(dirs, key=stamp)
    assignments = {}
    for digits, name in IEEE_FILES:
        if (folder / name).exists():
            with open(folder / name, newline="", encoding="utf-8", errors="replace") as f:
                for row in csv.DictReader(f):
                    assignments.setdefault(row["Assignment"].upper(), row["Organization Name"].strip())
    out = {}
    for mac in macs:
        hexmac = re.sub(r"[^0-9A-F]", "", mac.upper())
        out[mac] = next((assignments[hexmac[:n]] for n in (9, 7, 6) if hexmac[:n] in assignments), None)
    return out
