#!/usr/bin/python3
"""The settings page's "open logs folder" in the real program, with a stand-in
for xdg-open (VORN_OPEN_FOLDER_COMMAND): an opener that fails says so in the
page's toast, one that fails after the command's wait too (and in the log), and
presses while an opener runs start none and are told so once, in the page's
language.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import os
import subprocess
import sys

from program_support import Session, check, log_text, run_cases, wait_until
from typing_program_test import Screen

OPEN_LOGS = ("//button[contains(@class, 'settings-action-row')]"
             "[.//strong[text()='打开日志目录' or text()='Open logs folder']]")


def opener(env, body):
    """An opener script in the run's folder, started in place of xdg-open."""
    path = os.path.join(env.root, "opener")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)
    env.vars["VORN_OPEN_FOLDER_COMMAND"] = path
    return path


def held_opener(env, status):
    """An opener that records its start, waits until the test has made the file
    (the opener's path + ".go"; 60 s at most, so that none outlives a failed
    test for long) and then exits with `status`. Openers started after the
    release end at once."""
    return opener(env, 'echo started >> "$0.starts"; i=0\n'
                       'while [ ! -e "$0.go" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n'
                       f'exit {status}\n')


def release(path):
    open(path + ".go", "w").close()


def starts(path):
    with open(path + ".starts") as f:
        return f.read().splitlines()


def toasts(s):
    return s.run("return [...document.querySelectorAll('[data-sonner-toast]')]"
                 ".map(e => [e.dataset.type, e.textContent])")


# The page's own texts for a press while an opener runs (ui/src/i18n).
BUSY = {"en": "The logs folder is already being opened.", "zh": "正在打开日志目录，请稍候。"}


def open_settings(s):
    wait_until("the sidebar", lambda: s.run(
        "return !!document.querySelector('.nav-item[data-route=settings]')"), timeout=30)
    s.click(".nav-item[data-route=settings]")
    wait_until("the settings page", lambda: s.run(
        "return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue",
        OPEN_LOGS), timeout=30)


def click_open_logs(s):
    open_settings(s)
    s.click_xpath(OPEN_LOGS)


def count_replies(s):
    """From now on, the page's bridge counts the calls of open_logs_dir it sends
    and the replies it receives, each reply before the page's own handler runs."""
    s.run("const h = window.webkit.messageHandlers.vorn; const post = h.postMessage.bind(h);"
          "window.__openLogs = {sent: 0, replies: 0};"
          "Object.defineProperty(h, 'postMessage', {configurable: true, value: (m) => {"
          "  const p = post(m);"
          "  if (JSON.parse(m).cmd === 'open_logs_dir') {"
          "    window.__openLogs.sent++;"
          "    const n = () => { window.__openLogs.replies++; }; p.then(n, n); }"
          "  return p; }});")


def replies(s):
    """[calls sent, replies received] since count_replies."""
    got = s.run("return window.__openLogs")
    return [got["sent"], got["replies"]]


def page_language(s):
    return "zh" if s.run("return document.documentElement.lang").startswith("zh") else "en"


def case_open_logs_failure_toast(program, env):
    # xdg-open's status when the desktop has no handler for folders.
    path = opener(env, "exit 3\n")
    s = Session(program, env)
    try:
        click_open_logs(s)
        shown = wait_until("the error toast", lambda: toasts(s), timeout=30)
        check(shown[0][0] == "error" and f"{path} exited with status 3" in shown[0][1],
              f"toasts: {shown}")
    finally:
        s.close()


def case_open_logs_late_failure_shown(program, env):
    # An opener still running after the 3 s wait counts as success (the reply is
    # null, the page shows nothing); when it fails after that, the page shows
    # the failure's toast as it would a reply's, and the log has it.
    path = held_opener(env, 3)
    s = Session(program, env)
    try:
        open_settings(s)
        count_replies(s)
        s.click_xpath(OPEN_LOGS)
        wait_until("the opener's start", lambda: os.path.exists(path + ".starts"), timeout=60)
        # The reply comes 3 s after the start; a loaded machine has taken over 30 s.
        wait_until("the reply after the wait", lambda: replies(s) == [1, 1], timeout=90)
        check(toasts(s) == [], f"toasts before the failure: {toasts(s)}")
        release(path)
        failure = f"{path} exited with status 3"
        shown = wait_until("the late failure's toast",
                           lambda: [t for t in toasts(s) if failure in t[1]], timeout=30)
        check(shown[0][0] == "error", f"toasts: {toasts(s)}")
        line = f"failed after the wait: {failure}"
        wait_until("the late failure in the log", lambda: line in log_text(env), timeout=30)
    finally:
        s.close()


def case_open_logs_presses_start_one(program, env):
    # Twenty clicks through the X server while the first opener runs: one opener
    # starts, and the page says once, in its own language, why the others did not.
    path = held_opener(env, 0)
    s = Session(program, env)
    try:
        open_settings(s)
        count_replies(s)
        s.click_xpath(OPEN_LOGS)
        wait_until("the opener's start", lambda: os.path.exists(path + ".starts"), timeout=30)
        screen = Screen(s)
        x, y, w, h = s.run(
            "const r = document.evaluate(arguments[0], document, null, 9, null)"
            ".singleNodeValue.getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height].map(Math.round);", OPEN_LOGS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(screen.x + x + w // 2),
                        str(screen.y + y + h // 2), "click", "--repeat", "20", "--delay", "20",
                        "1"], check=True)
        # Every press answered (the first one after the wait, the opener still held).
        wait_until("the presses' replies",
                   lambda: (n := replies(s))[0] > 2 and n[0] == n[1], timeout=60)
        busy = BUSY[page_language(s)]
        shown = wait_until("the busy toast", lambda: [t for t in toasts(s) if busy in t[1]],
                           timeout=30)
        check(len(shown) == 1 and shown[0][0] == "info", f"toasts: {toasts(s)}")
        check(not [t for t in toasts(s) if "already being opened:" in t[1]],
              f"the backend's text shown: {toasts(s)}")
        # Counted while the opener still runs: a press that comes after the release
        # may start the next one.
        check(starts(path) == ["started"], f"openers started: {starts(path)}")
        release(path)
    finally:
        s.close()


CASES = {
    "open_logs_failure_toast": case_open_logs_failure_toast,
    "open_logs_late_failure_shown": case_open_logs_late_failure_shown,
    "open_logs_presses_start_one": case_open_logs_presses_start_one,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
