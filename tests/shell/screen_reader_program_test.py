#!/usr/bin/python3
"""What a screen reader hears from the real program: the accessibility bridges
on, an accessibility registry on the run's own accessibility bus, and a real
AT-SPI client (Atspi through python3-gi) that reads the tree and listens to the
focus and state events as a screen reader does. Keys go through the X server
(XTest); the driver only says where to start from and reads the page back.

The caller provides the display and a session bus:

    dbus-run-session -- tests/shell/with_x_display.py python3 screen_reader_program_test.py \
        --program build/src/shell/vorn --fake-lcu build/tests/peers/LeagueClientUx \
        --fake-web build/tests/peers/fake_web [--locale zh_CN.UTF-8] CASE
"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

from dialog_program_test import CLEAR_BUTTON  # noqa: E402
from pages_program_test import AHRI  # noqa: E402
from program_support import TITLE, check, run_cases  # noqa: E402
from typing_program_test import program_window, wait_page  # noqa: E402

REGISTRY = "/usr/libexec/at-spi2-registryd"
# What the page says in each language, as the interface's text tables have it.
TEXTS = {
    "en": {"add_top": "Add champion: Auto pick champion, Top", "dialog": "VORN"},
    "zh-CN": {"add_top": "添加英雄：自动选英雄，上路", "dialog": TITLE},
}


class Registry:
    """at-spi2-registryd on the run's accessibility bus, up (its name owned)
    before the program starts, so that the program's bridges register with it as
    they do at a desktop's log-in."""

    def __init__(self, env):
        check(os.access(REGISTRY, os.X_OK), "needs at-spi2-core (scripts/packages-test.txt)")
        self.proc = subprocess.Popen([REGISTRY], env=env.vars, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        bus = Gio.DBusConnection.new_for_address_sync(
            env.vars["AT_SPI_BUS_ADDRESS"], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

        def owned():
            return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "NameHasOwner",
                                 GLib.Variant("(s)", ("org.a11y.atspi.Registry",)), None,
                                 Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        pump_until("the accessibility registry", owned, timeout=60)
        bus.close_sync(None)

    def close(self):
        self.proc.kill()
        self.proc.wait()


def pump_until(what, fn, timeout=30.0):
    """Runs the main loop (where AT-SPI's events arrive) until `fn` holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        try:
            last = fn()
            if last:
                return last
        except GLib.Error as e:  # an object gone meanwhile
            last = e
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


class Events:
    """The focus and pressed-state events of the bus, as (kind, on, role, name)
    read when they arrive, as a screen reader reads them."""

    KINDS = ("object:state-changed:focused", "object:state-changed:pressed")

    def __init__(self):
        self.seen = []
        self.listener = Atspi.EventListener.new(self._on_event)
        for kind in self.KINDS:
            self.listener.register(kind)

    def _on_event(self, event):
        try:
            self.seen.append((event.type, event.detail1, event.source.get_role_name(),
                              event.source.get_name()))
        except GLib.Error as e:
            self.seen.append((event.type, event.detail1, "gone", str(e)))

    def mark(self):
        return len(self.seen)

    def wait(self, what, since, kind, role=None, name=None, timeout=30):
        """The first event after `since` of `kind`, turned on, with `role` and
        `name` where given; a failure lists what came instead."""
        def found():
            for got in self.seen[since:]:
                if got[0] == kind and got[1] == 1 and role in (None, got[2]) and \
                        name in (None, got[3]):
                    return got
            return None
        try:
            return pump_until(what, found, timeout)
        except AssertionError:
            raise AssertionError(f"no {what}; events heard: {self.seen[since:]}") from None


def application(pid):
    """The desktop's application of the process `pid`."""
    def find():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app and app.get_process_id() == pid:
                return app
        return None
    return pump_until("the program on the accessibility bus", find, timeout=60)


def windows_of(app):
    return [app.get_child_at_index(i) for i in range(app.get_child_count())]


def press(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def focus_on(s, css):
    """Focus on the page's control `css` as the place keys start from."""
    check(s.run("const e = document.querySelector(arguments[0]);"
                "if (!e) return false; e.focus(); return document.activeElement === e", css),
          f"cannot focus {css}")


def case_screen_reader(program, env):
    env.vars.pop("NO_AT_BRIDGE", None)
    os.environ["AT_SPI_BUS_ADDRESS"] = env.vars["AT_SPI_BUS_ADDRESS"]
    Atspi.init()
    registry = Registry(env)
    try:
        events = Events()
        with program_window(program, env) as (s, screen):
            hear(program, s, screen, events)
    finally:
        registry.close()


def hear(program, s, screen, events):
    """The checks of the case, on the program's main window."""
    lang = s.run("return document.documentElement.lang")
    check(lang in TEXTS, f"the page's lang is {lang!r}")
    texts = TEXTS[lang]

    # The application is called by the program's name, not its binary's.
    pids = s.program_pids(program)
    app = application(pids[0])
    check(app.get_name() == "VORN", f"the application is called {app.get_name()!r}")

    # A page change from the side navigation: focus goes to the page's heading.
    since = events.mark()
    screen.click(".nav-item[data-route=auxiliary]")
    wait_page(s, ".auxiliary-page h1")
    heading = s.text(".auxiliary-page h1")
    events.wait(f"focus on the heading {heading!r}", since, "object:state-changed:focused",
                "heading", heading)

    # A priority list's add button says its list and lane; the picker's
    # champion says it is pressed once picked (the picker stays open).
    add = "[data-list=autoPickTop] .aux-add-champion"
    pump_until("the add buttons usable", lambda: s.run(
        "const e = document.querySelector(arguments[0]); return !!e && !e.disabled &&"
        " e.getAttribute('aria-disabled') !== 'true'", add))
    since = events.mark()
    focus_on(s, add)
    events.wait("focus on the add button", since, "object:state-changed:focused", None,
                texts["add_top"])
    press("Return")
    option = f".champion-picker-option[data-champion-id='{AHRI}']"
    wait_page(s, option)
    name = s.text(f"{option} .champion-picker-name")
    focus_on(s, option)
    since = events.mark()
    press("Return")
    events.wait(f"{name!r} pressed", since, "object:state-changed:pressed", None, name)
    press("Escape")
    wait_page(s, ".auxiliary-page:not([inert]) .aux-add-champion")

    # A field Tab reaches shows whole in its page, not cut off at the bottom.
    focus_on(s, "[data-list=autoBanSup] .aux-add-champion")
    since = events.mark()
    press("Tab")
    events.wait("focus on the lobby name", since, "object:state-changed:focused", "entry")
    cut = s.run("const e = document.querySelector('input[name=lobbyName]');"
                "if (document.activeElement !== e) return 'not focused';"
                "const r = e.getBoundingClientRect(), v = e.closest('.page').getBoundingClientRect();"
                "return r.top >= v.top && r.bottom <= v.bottom ? '' :"
                " `field ${r.top}..${r.bottom}, page ${v.top}..${v.bottom}`")
    check(not cut, f"the focused lobby name is not whole in its page: {cut}")

    # The window's last control: Tab comes round to its first, never to the
    # web view's own widget.
    last = s.run("const all = [...document.querySelectorAll('button, input, [tabindex]')]"
                 ".filter(e => e.tabIndex >= 0 && !e.disabled && e.getClientRects().length);"
                 "all.at(-1).focus(); return all.length")
    check(last > 0, "no control to Tab through")
    since = events.mark()
    press("Tab")
    got = events.wait("a focus after the last control", since, "object:state-changed:focused")
    check(got[2] not in ("filler", "panel"), f"Tab from the last control went to {got}")
    check(s.run("return !!document.activeElement.closest('.topbar')"),
          "Tab from the last control did not come to the top bar")

    # The program's confirm: named as the program's window, and when it goes
    # focus comes back to the button it was asked from, with a focus event.
    since = events.mark()
    screen.click(".nav-item[data-route=settings]")
    wait_page(s, CLEAR_BUTTON)
    events.wait("focus on the settings heading", since, "object:state-changed:focused",
                "heading", s.text(".settings-page h1"))
    clear = s.text(CLEAR_BUTTON)
    focus_on(s, CLEAR_BUTTON)
    press("Return")
    # The window manager gives the new dialog the keyboard focus, as a desktop does.
    dialog = pump_until("the confirm, active, in the accessibility tree", lambda: [
        w for w in windows_of(app) if w and w.get_role_name() in ("alert", "dialog")
        and w.get_state_set().contains(Atspi.StateType.ACTIVE)])
    shown = [w.get_name() for w in dialog]
    check(shown == [texts["dialog"]], f"the confirm is announced as {shown}")
    since = events.mark()
    press("Escape")
    pump_until("the confirm to close", lambda: not any(
        w and w.get_role_name() in ("alert", "dialog") for w in windows_of(app)))
    events.wait(f"focus back on {clear!r}", since, "object:state-changed:focused",
                "push button", clear)


CASES = {"screen_reader": case_screen_reader}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
