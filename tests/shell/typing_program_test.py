#!/usr/bin/python3
"""Typing as a person does, in the real program: the keys go through the X
server (XTest, by xdotool) into the player search and the champion picker,
under a Chinese and an English locale and the input methods GTK picks there or
is told to use, and through IBus, whose pinyin engine composes Chinese from
them. What is checked is the X server's copy of the window (xwd), the picture a
person sees: the driver only finds where the controls are and waits for the
page to have the text, since the page behind a window that stopped drawing goes
on answering it.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys

from pages_program_test import AHRI, Peers
from program_support import Session, WindowManager, check, run_cases, use_client, wait_until

WIDTH, HEIGHT = 1280, 820
TYPED = "Abc#123"  # a capital and a shifted sign: the modifiers reach the field too


class Screen:
    """The main window as the X server holds it: pictures of parts of it, and
    clicks at the places of the page's controls."""

    def __init__(self, s):
        self.s = s

        def window():
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                                  check=True).stdout
            ids = [line.split()[0] for line in tree.splitlines() if f" {WIDTH}x{HEIGHT}+" in line]
            return ids[0] if ids else None

        self.id = wait_until("the main window", window, timeout=30)
        info = subprocess.run(["xwininfo", "-id", self.id], capture_output=True, text=True,
                              check=True).stdout
        self.x, self.y = [int(line.split(":")[1]) for line in info.splitlines()
                          if "Absolute upper-left" in line]

    def rect(self, css):
        """The control's box in the window (the page fills it at scale 1)."""
        return wait_until(f"the control {css}", lambda: self.s.run(
            "const e = document.querySelector(arguments[0]);"
            "if (!e) return null; const r = e.getBoundingClientRect();"
            "return r.width > 0 ? [Math.round(r.left), Math.round(r.top),"
            " Math.round(r.width), Math.round(r.height)] : null;", css), timeout=30)

    def picture(self, box):
        """The RGB bytes of `box` (x, y, width, height) as the X server shows it."""
        xwd = subprocess.run(["xwd", "-silent", "-id", self.id], capture_output=True,
                             check=True).stdout
        x, y, w, h = box
        return subprocess.run(["convert", "xwd:-", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                               "-depth", "8", "rgb:-"], input=xwd, capture_output=True,
                              check=True).stdout

    def click(self, css):
        x, y, w, h = self.rect(css)
        subprocess.run(["xdotool", "mousemove", "--sync", str(self.x + x + w // 2),
                        str(self.y + y + h // 2), "click", "1"], check=True)


def changed_pixels(before, after):
    """How many pixels differ clearly (more than a faint anti-aliasing step)."""
    return sum(1 for i in range(0, min(len(before), len(after)), 3)
               if max(abs(before[i + k] - after[i + k]) for k in range(3)) > 48)


def wait_drawn(screen, box, before, least, what):
    """Waits until the window's picture of `box` differs from `before` in at least
    `least` pixels: the change reached the screen."""
    got = []

    def drawn():
        got.append(changed_pixels(before, screen.picture(box)))
        return got[-1] >= least

    try:
        wait_until(what, drawn, timeout=20, step=0.25)
    except AssertionError:
        raise AssertionError(f"{what}: the window shows {got[-1] if got else 0} changed pixels, "
                             f"{least} wanted (did the window stop drawing?)") from None


def type_keys(text):
    """Types through the X server's keyboard, a key at a time, as a person does."""
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)


def value_of(s, css):
    return s.run("const e = document.querySelector(arguments[0]); return e ? e.value : null", css)


def wait_page(s, css):
    wait_until(f"the page {css}", lambda: s.run(
        "return !!document.querySelector(arguments[0])", css), timeout=30)


def navigate(s, screen, route, ready_css):
    """A click on the navigation's entry; the new page must show in the window,
    not only in the page."""
    main = screen.rect(".main-pane")
    before = screen.picture(main)
    screen.click(f".nav-item[data-route={route}]")
    wait_page(s, ready_css)
    # A new page redraws a good part of the pane (between the start and search pages, at
    # least a tenth of the pixels that a frozen window keeps); a stopped window none.
    wait_drawn(screen, main, before, 2000, f"the {route} page in the window")


def type_into(s, screen, css, keys, text=None):
    """Clicks into the field, types `keys` and checks that the page got `text` (the
    keys themselves unless an input method composes them into other text) and
    that the window draws it."""
    text = keys if text is None else text
    screen.click(css)
    wait_until("the field's focus", lambda: s.run(
        "return document.activeElement === document.querySelector(arguments[0])", css))
    box = screen.rect(css)
    before = screen.picture(box)
    type_keys(keys)
    got = []

    def typed():
        got.append(value_of(s, css))
        return got[-1] == text

    try:
        wait_until(f"the typed text in {css}", typed)
    except AssertionError:
        raise AssertionError(f"{css} holds {got[-1] if got else None!r} after the keys "
                             f"{keys!r}, {text!r} wanted") from None
    # The glyphs of a few characters; the caret alone is a line of a few pixels.
    wait_drawn(screen, box, before, 60, f"the text typed into {css}")


def use_input_method(env, locale, im_module, xim_server=None):
    """The locale, the GTK module (None: the one GTK picks) and the XIM server
    (XMODIFIERS) the program runs under."""
    env.use_locale(locale)
    for name, value in (("GTK_IM_MODULE", im_module),
                        ("XMODIFIERS", xim_server and f"@im={xim_server}")):
        if value:
            env.vars[name] = value
        else:
            env.vars.pop(name, None)


@contextlib.contextmanager
def program_window(program, env):
    """The program with this case's peers under a window manager, its main window
    up with the navigation; yields (session, screen)."""
    peers = Peers(env)
    wm = s = None
    try:
        wm = WindowManager()
        s = Session(program, env)
        use_client(s, peers.lcu)
        screen = Screen(s)
        wait_page(s, ".nav-item[data-route=search]")
        yield s, screen
    finally:
        if s:
            s.close()
        if wm:
            wm.close()
        peers.close()


class IBus:
    """ibus-daemon on the case's display with `engine` as its engine, optionally as
    an XIM server too. Everything it keeps stays in the run's folders: its address
    and caches under the run's XDG folders, its settings and the engines' in memory
    (memconf, GSettings' memory backend), so the engine starts from its built-in
    dictionary each run. No panel and no emoji picker: nothing but the engine
    composes. Its session bus is one of its own, started with the run's folders:
    the daemon has the bus start its portal, which would otherwise run with the
    environment of the case's bus and make its folders in the machine's home."""

    MEMCONF = "/usr/libexec/ibus-memconf"

    def __init__(self, env, engine, xim=False):
        exe = shutil.which("ibus-daemon")
        check(exe and os.path.exists(self.MEMCONF), "needs ibus (scripts/packages-test.txt)")
        self.vars = dict(env.vars, GSETTINGS_BACKEND="memory")
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1",
             f"--address=unix:tmpdir={env.root}"], env=self.vars, stdout=subprocess.PIPE,
            text=True)
        self.proc = None
        try:
            address = self.bus.stdout.readline().strip()
            check(address, "the session bus for ibus-daemon did not start")
            self.vars["DBUS_SESSION_BUS_ADDRESS"] = address
            self.log = os.path.join(env.root, "ibus.log")
            args = [exe, "--panel=disable", "--emoji-extension=disable",
                    f"--config={self.MEMCONF}"] + (["--xim"] if xim else [])
            with open(self.log, "w") as log:
                # A group of its own: the engine, memconf and the XIM server go with it.
                self.proc = subprocess.Popen(args, env=self.vars, stdout=log,
                                             stderr=subprocess.STDOUT, start_new_session=True)
            wait_until(f"the IBus engine {engine}", lambda: self._select(engine), timeout=60,
                       step=0.2)
            if xim:
                wait_until("the IBus XIM server", lambda: "@server=ibus" in subprocess.run(
                    ["xprop", "-root", "XIM_SERVERS"], capture_output=True, text=True).stdout,
                    timeout=30, step=0.2)
        except Exception:
            self.close()
            raise

    def _select(self, engine):
        check(self.proc.poll() is None, f"ibus-daemon exited: {self._log_tail()}")
        if self._ibus("engine") == engine:
            return True
        # Exits 1 even once switched (the engine names no keyboard layout to set): the
        # next look tells.
        self._ibus("engine", engine)
        return False

    def _ibus(self, *args):
        return subprocess.run(["ibus", *args], env=self.vars, capture_output=True, text=True,
                              timeout=30).stdout.strip()

    def _log_tail(self):
        with open(self.log, errors="replace") as f:
            return f.read()[-2000:]

    def close(self):
        if self.proc:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(timeout=10)
        self.bus.terminate()
        self.bus.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def search_and_leave(s, screen, keys, text=None):
    """The player search: the navigation's entry, its field typed into, then the
    settings page, which must show in the window."""
    navigate(s, screen, "search", ".search-career-form input")
    type_into(s, screen, ".search-career-form input", keys, text)
    navigate(s, screen, "settings", ".settings-page")


def check_typing(program, env, locale, im_module):
    use_input_method(env, locale, im_module)
    with program_window(program, env) as (s, screen):
        search_and_leave(s, screen, TYPED)

        # The champion picker of the automation page: typing filters its list (by name or
        # id; the names are Chinese, which keys alone do not compose).
        navigate(s, screen, "auxiliary", ".auxiliary-page")
        screen.click(".aux-priority-row[data-list=autoPickMid] .aux-add-champion")
        wait_until("the picker's champions", lambda: s.texts(".champion-picker-option"))
        type_into(s, screen, ".champion-picker-search input", str(AHRI))
        wait_until("the filtered picker", lambda: s.run(
            "return [...document.querySelectorAll('.champion-picker-option')]"
            ".map(e => Number(e.dataset.championId))") == [AHRI])
        screen.click(".champion-picker-close")
        navigate(s, screen, "start", ".start-dashboard-page")


def case_typing_zh(program, env):
    """The locale of most of our users, with no input method configured: GTK takes
    its XIM module there."""
    check_typing(program, env, "zh_CN.UTF-8", None)


def case_typing_zh_xim(program, env):
    check_typing(program, env, "zh_CN.UTF-8", "xim")


def case_typing_zh_simple(program, env):
    """A module that exists, named by the user: GTK's own simple context."""
    check_typing(program, env, "zh_CN.UTF-8", "gtk-im-context-simple")


def case_typing_en(program, env):
    """No input method configured where GTK would not pick XIM: it takes IBus's
    module where that is installed (it claims every locale; with no daemon up it
    hands the keys on as they are), else its simple context."""
    check_typing(program, env, "en_US.UTF-8", None)


def case_typing_en_xim(program, env):
    """XIM named by the user, in a locale where GTK would not pick it."""
    check_typing(program, env, "en_US.UTF-8", "xim")


# Pinyin for IBus's pinyin engine, and the first candidate the space chooses from its
# built-in dictionary (nothing learnt carries over: each run starts with no user data).
PINYIN, HANZI = "nihao ", "你好"


def check_ibus(program, env, im_module, xim):
    use_input_method(env, "zh_CN.UTF-8", im_module, "ibus" if xim else None)
    with IBus(env, "libpinyin", xim), program_window(program, env) as (s, screen):
        search_and_leave(s, screen, PINYIN, HANZI)


def case_typing_zh_ibus(program, env):
    """IBus through its GTK module, as most Chinese desktops set it up: the engine
    composes the text from the keys and commits the chosen candidate. The module
    asks for no X window of its own, so what this case holds is the composed text
    reaching the page through the program's context; the drawing is the XIM
    case's."""
    check_ibus(program, env, "ibus", xim=False)


def case_typing_zh_ibus_xim(program, env):
    """IBus as an XIM server, reached through GTK's XIM module: the module that
    turned the web view's window into an X window of its own."""
    check_ibus(program, env, "xim", xim=True)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
