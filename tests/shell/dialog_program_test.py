#!/usr/bin/python3
"""The page's confirm and alert in the real program: the dialog is a window of
the program's own, read from the X server (its title, the window it is
transient for, its modal state), answered with keys through XTest, and the
page gets the answer.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.

While a dialog is open the page's process waits for it, so nothing asks the
page through the driver then: the dialog is found and answered through the X
server alone. No window manager runs: what is checked is what the program
tells the X server, and the test gives the dialog the focus itself."""
import os
import sqlite3
import subprocess
import sys

from program_support import TITLE, Session, bridge_call, check, run_cases, wait_until
from typing_program_test import Screen

CLEAR_BUTTON = ".settings-danger-button"
# The page's answers to confirm, as the page saw them.
RECORD_ANSWERS = """
if (!window.__answers) {
  const ask = window.confirm;
  window.__answers = [];
  window.confirm = message => {
    const yes = ask.call(window, message);
    window.__answers.push(yes);
    return yes;
  };
}
return true;"""


def xprop(window, *args):
    return subprocess.run(["xprop", "-id", str(window), *args], capture_output=True, text=True,
                          check=True).stdout


def top_windows():
    """The X windows at the top of the tree, as numbers (no window manager here)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                         check=True).stdout
    return [int(line.split()[0], 16) for line in out.splitlines()
            if line.strip().startswith("0x")]


def transient_for(window):
    words = xprop(window, "WM_TRANSIENT_FOR").split()
    return int(words[-1], 16) if words and words[-1].startswith("0x") else None


def window_title(window):
    """_NET_WM_NAME read as its UTF-8 bytes, whatever the test's own locale."""
    out = xprop(window, "-f", "_NET_WM_NAME", "8x", " $0+", "_NET_WM_NAME")
    return bytes(int(b.strip(","), 16) for b in out.split()[1:]).decode("utf-8")


def dialog_of(main):
    """The window transient for `main` once it is viewable, given the keyboard
    focus as a window manager would."""
    def shown():
        for window in top_windows():
            if window != main and transient_for(window) == main and \
                    "IsViewable" in subprocess.run(["xwininfo", "-id", str(window)],
                                                   capture_output=True, text=True).stdout:
                return window
        return None
    dialog = wait_until("the dialog", shown, timeout=30)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(dialog)], check=True)
    return dialog


def answer(dialog, *keys):
    """Presses `keys` one after the other through XTest; the dialog must go."""
    subprocess.run(["xdotool", "key", *keys], check=True)
    wait_until("the dialog to close", lambda: dialog not in top_windows(), timeout=20)


def check_dialog(dialog, main, title):
    got = window_title(dialog)
    check(got == title, f"dialog title {got!r}, want {title!r}")
    check(transient_for(dialog) == main, "the dialog is not transient for the main window")
    check("_NET_WM_STATE_MODAL" in xprop(dialog, "_NET_WM_STATE"), "the dialog is not modal")


def seed_player(env):
    """One player in the career database, so that a clear shows."""
    path = os.path.join(env.data_dir, "quor-career.db")
    wait_until("the career database", lambda: os.path.exists(path))
    with sqlite3.connect(path, timeout=30) as db:
        db.execute("INSERT INTO players (puuid, game_name, tag_line, display_name, summoner_level,"
                   " profile_icon_id, xp_since_last_level, xp_until_next_level, rank_json,"
                   " updated_at) VALUES ('p-1', 'Night Owl', 'EUW', 'Night Owl', 30, 1, 0, 1,"
                   " '{}', 1)")
    db.close()


def players(s):
    got = bridge_call(s, "get_career_cache_status")
    check(got["ok"], f"cache status: {got}")
    return got["data"]["players"]


def open_settings(s, screen):
    screen.click(".nav-item[data-route=settings]")
    wait_until("the settings page", lambda: s.run(
        f"return !!document.querySelector('{CLEAR_BUTTON}')"), timeout=30)


def with_program(program, env, body):
    s = Session(program, env)
    try:
        screen = Screen(s)
        body(s, screen, int(screen.id, 16))
    finally:
        s.close()


def case_confirm_dialog(program, env):
    def body(s, screen, main):
        check(players(s) == 0, "a fresh career database holds players")
        seed_player(env)
        check(players(s) == 1, "the seeded player is not counted")
        open_settings(s, screen)
        check(s.run(RECORD_ANSWERS), "the answers are not recorded")
        # The dialog speaks the page's language, which follows the system's
        # (English under C, Chinese under zh_CN).
        lang = s.run("return document.documentElement.lang")
        check(lang in ("en", "zh-CN"), f"the page's lang is {lang!r}")
        title = "VORN" if lang == "en" else TITLE
        # Each answer, keys pressed the moment the dialog shows: Escape says no,
        # and so does Enter, whose default is Cancel (a stray Enter deletes
        # nothing); yes is Tab to OK, then Enter.
        for keys, want_answers, want_players in ((["Escape"], [False], 1),
                                                 (["Return"], [False, False], 1),
                                                 (["Tab", "Return"], [False, False, True], 0)):
            screen.click(CLEAR_BUTTON)
            dialog = dialog_of(main)
            check_dialog(dialog, main, title)
            answer(dialog, *keys)
            got = s.run("return window.__answers")
            check(got == want_answers, f"after {keys} the page saw {got}, want {want_answers}")
            wait_until(f"{want_players} players after {keys}", lambda: players(s) == want_players)
            # Off the button: a move to where the pointer is already ends only
            # on xdotool's time-out.
            subprocess.run(["xdotool", "mousemove", "--sync", "1", "1"], check=True)
    with_program(program, env, body)


def case_alert_dialog_english(program, env):
    def body(s, screen, main):
        # The page shows English: its lang says so, and the dialog follows it.
        # The page's messages reach the shell in order: a bridge call's answer
        # comes after the shell has the new language.
        s.run("document.documentElement.lang = 'en'; return null")
        bridge_call(s, "get_app_info")
        s.run("window.__alerted = false;"
              "setTimeout(() => { alert('Saved.'); window.__alerted = true; }, 0); return null")
        dialog = dialog_of(main)
        check_dialog(dialog, main, "VORN")
        answer(dialog, "Return")
        check(s.run("return window.__alerted") is True, "the alert did not return to the page")
        # Back to Chinese: the next dialog is titled in Chinese again.
        s.run("document.documentElement.lang = 'zh-CN'; return null")
        bridge_call(s, "get_app_info")
        s.run("setTimeout(() => alert('已保存'), 0); return null")
        dialog = dialog_of(main)
        check_dialog(dialog, main, TITLE)
        answer(dialog, "Escape")
    with_program(program, env, body)


CASES = {
    "confirm_dialog": case_confirm_dialog,
    "alert_dialog_english": case_alert_dialog_english,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
