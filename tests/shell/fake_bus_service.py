"""The shape the tests' stand-ins for desktop services share: own a well-known
name on the session bus, export one object there, print "ready" once the name
is ours, and serve until killed (ending with 1 if the name is lost or refused)."""
import sys

from gi.repository import Gio, GLib


def serve(bus_name, object_path, xml, on_call, on_get=None):
    info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]

    def on_bus(conn, name):
        conn.register_object(object_path, info, on_call, on_get, None)

    def on_name(conn, name):
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, bus_name, Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                     lambda *a: sys.exit(1))
    GLib.MainLoop().run()
