#!/usr/bin/python3
"""Typing as a person does, in the real program: the keys go through the X
server (XTest, by xdotool) into the player search and the champion picker,
under a Chinese and an English locale and the input methods GTK picks there or
is told to use. What is checked is the X server's copy of the window (xwd), the
picture a person sees: the driver only finds where the controls are and waits
for the page to have the keys, since the page behind a window that stopped
drawing goes on answering it. The caller provides the display and a session
bus:

    dbus-run-session -- xvfb-run -a typing_program_test.py --program build/src/shell/vorn \
        --fake-lcu build/tests/peers/LeagueClientUx --fake-web build/tests/peers/fake_web CASE
"""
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


def type_into(s, screen, css, text):
    """Clicks into the field, types `text` and checks that the page got it and the
    window draws it."""
    screen.click(css)
    wait_until("the field's focus", lambda: s.run(
        "return document.activeElement === document.querySelector(arguments[0])", css))
    box = screen.rect(css)
    before = screen.picture(box)
    type_keys(text)
    wait_until(f"the typed text in {css}", lambda: value_of(s, css) == text)
    # The glyphs of a few characters; the caret alone is a line of a few pixels.
    wait_drawn(screen, box, before, 60, f"the text typed into {css}")


def check_typing(program, env, locale, im_module):
    env.use_locale(locale)
    env.vars.pop("XMODIFIERS", None)
    if im_module:
        env.vars["GTK_IM_MODULE"] = im_module
    else:
        env.vars.pop("GTK_IM_MODULE", None)
    peers = Peers(env)
    wm = s = None
    try:
        wm = WindowManager()
        s = Session(program, env)
        use_client(s, peers.lcu)
        screen = Screen(s)
        wait_page(s, ".nav-item[data-route=search]")

        # The player search: the navigation's entry, then its field.
        navigate(s, screen, "search", ".search-career-form input")
        type_into(s, screen, ".search-career-form input", TYPED)
        navigate(s, screen, "settings", ".settings-page")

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
    finally:
        if s:
            s.close()
        if wm:
            wm.close()
        peers.close()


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
    check_typing(program, env, "en_US.UTF-8", None)


def case_typing_en_xim(program, env):
    """XIM named by the user, in a locale where GTK would not pick it."""
    check_typing(program, env, "en_US.UTF-8", "xim")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
