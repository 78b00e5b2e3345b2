#!/usr/bin/python3
"""A stand-in for the desktop's notification server: owns
org.freedesktop.Notifications on the session bus, prints "ready" once it does,
then each Notify call as one JSON line {"app_name", "app_icon", "summary",
"body", "hints"} on stdout, and answers with a fresh id. Its capabilities are
those FAKE_NOTIFICATIONS_CAPABILITIES lists (comma-separated), "body" without it."""
import json
import os

from gi.repository import GLib

from fake_bus_service import serve

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""
sent = 0


def on_call(conn, sender, path, iface, method, params, invocation):
    global sent
    if method == "Notify":
        app_name, _, icon, summary, body, _, hints, _ = params.unpack()
        print(json.dumps({"app_name": app_name, "app_icon": icon, "summary": summary,
                          "body": body, "hints": hints}, ensure_ascii=False), flush=True)
        sent += 1
        invocation.return_value(GLib.Variant("(u)", (sent,)))
    elif method == "GetCapabilities":
        capabilities = os.environ.get("FAKE_NOTIFICATIONS_CAPABILITIES", "body").split(",")
        invocation.return_value(GLib.Variant("(as)", (capabilities,)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "vorn tests", "1", "1.2")))
    else:
        invocation.return_value(None)


serve("org.freedesktop.Notifications", "/org/freedesktop/Notifications", XML, on_call)
