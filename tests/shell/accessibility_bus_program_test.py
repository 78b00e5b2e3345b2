#!/usr/bin/python3
"""The real program and the accessibility bus: the bus each run's Env starts is
the one its web process uses, and nothing asks the session bus for one (see
program_support.AccessibilityBus for what that cost).

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import sys

from gi.repository import Gio, GLib

from program_support import Session, proc_stat, run_cases, wait_until


def bus_call(bus, method, *args):
    return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         method, GLib.Variant("(s)", args) if args else None, None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "(ended)"


def parent_of(pid):
    try:
        return proc_stat(pid).parent
    except OSError:
        return None


def peer_pids(bus):
    """The process ids of the bus's connections but the caller's own."""
    return [bus_call(bus, "GetConnectionUnixProcessID", name) for name in bus_call(bus, "ListNames")
            if name.startswith(":") and name != bus.get_unique_name()]


def case_accessibility_bus_given(program, env):
    s = Session(program, env)
    try:
        # The program asks for the address before its first web process starts:
        # by the time the page has loaded, the session bus would have started
        # at-spi's launcher for it.
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        if bus_call(session, "NameHasOwner", "org.a11y.Bus"):
            launcher = bus_call(session, "GetConnectionUnixProcessID", "org.a11y.Bus")
            raise AssertionError(f"the session bus started org.a11y.Bus for the program: "
                                 f"{command_line(launcher)}")
        a11y = Gio.DBusConnection.new_for_address_sync(
            env.vars["AT_SPI_BUS_ADDRESS"], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        programs = set(s.program_pids(program))
        wait_until("the program's web process on the run's accessibility bus", lambda: any(
            parent_of(pid) in programs for pid in peer_pids(a11y)))
    finally:
        s.close()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
