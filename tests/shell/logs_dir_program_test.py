#!/usr/bin/python3
"""The settings page's "open logs folder" in the real program, with a stand-in
for xdg-open (VORN_OPEN_FOLDER_COMMAND): an opener that fails says so in the
page's toast.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import os
import sys

from program_support import Session, check, run_cases, wait_until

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


def toasts(s):
    return s.run("return [...document.querySelectorAll('[data-sonner-toast]')]"
                 ".map(e => [e.dataset.type, e.textContent])")


def click_open_logs(s):
    wait_until("the sidebar", lambda: s.run(
        "return !!document.querySelector('.nav-item[data-route=settings]')"), timeout=30)
    s.click(".nav-item[data-route=settings]")
    wait_until("the settings page", lambda: s.run(
        "return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue",
        OPEN_LOGS), timeout=30)
    s.click_xpath(OPEN_LOGS)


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


CASES = {
    "open_logs_failure_toast": case_open_logs_failure_toast,
}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
