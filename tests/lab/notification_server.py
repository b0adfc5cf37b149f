#!/usr/bin/python3
"""A tiny freedesktop notification service for tests: owns
org.freedesktop.Notifications on the session bus, records every Notify call as
one JSON line in RECORD, and clicks a notification on request, as a person
would, by emitting ActionInvoked(id, "default") from the service's own name.

    notification_server.py --record FILE [--seconds N]

The test clicks with
    dbus-send --session --dest=org.freedesktop.Notifications --type=method_call \
        /org/freedesktop/Notifications com.quorvalan.TestNotifications.Click uint32:ID
It stops by itself after N seconds (default 300)."""
import argparse
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PATH = "/org/freedesktop/Notifications"
NAME = "org.freedesktop.Notifications"
XML = """<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="com.quorvalan.TestNotifications">
    <method name="Click"><arg type="u" direction="in"/></method>
  </interface>
</node>"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    parser.add_argument("--seconds", type=int, default=300)
    args = parser.parse_args()
    record = open(args.record, "a", buffering=1)
    loop = GLib.MainLoop()
    state = {"next": 1, "conn": None}

    def emit(member, values):
        state["conn"].emit_signal(None, PATH, NAME, member, values)

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
            nid = replaces or state["next"]
            state["next"] += 1
            record.write(json.dumps({"id": nid, "app": app, "icon": icon, "summary": summary, "body": body,
                                     "actions": actions, "hints": {k: v for k, v in hints.items()},
                                     "timeout": timeout}) + "\n")
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test-notifications", "quorvalan tests", "1", "1.2")))
        elif method == "CloseNotification":
            (nid,) = params.unpack()
            invocation.return_value(None)
            emit("NotificationClosed", GLib.Variant("(uu)", (nid, 3)))
        elif method == "Click":
            (nid,) = params.unpack()
            invocation.return_value(None)
            emit("ActionInvoked", GLib.Variant("(us)", (nid, "default")))
            emit("NotificationClosed", GLib.Variant("(uu)", (nid, 2)))

    def on_bus(conn, _name):
        state["conn"] = conn
        for info in Gio.DBusNodeInfo.new_for_xml(XML).interfaces:
            conn.register_object(PATH, info, on_call, None, None)

    def on_name(_conn, _name):
        print("serving", flush=True)

    def on_lost(_conn, _name):
        print("could not own org.freedesktop.Notifications", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    GLib.timeout_add_seconds(args.seconds, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
