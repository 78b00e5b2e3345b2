#!/usr/bin/python3
"""A start that cannot go on, in the real program: the person sees a dialog of
the program's own with the reason (read from the X server: a viewable dialog
window titled with the program's name in the system's language, while no main
window shows), closes it with a key through XTest, and the program ends with 1;
standard error keeps its line, the log (where it exists) takes it too. Without
a display, standard error alone. Run one case with `program_support`'s way:

    dbus-run-session -- tests/shell/with_x_display.py python3 start_failure_program_test.py --program build/src/shell/vorn CASE
"""
import os
import select
import subprocess
import sys
import time

from dialog_program_test import top_windows, window_title, xprop
from program_support import check, log_text, main_windows, run_cases, wait_until

# A failed start shows its dialog long before this even on a loaded machine.
DIALOG_TIMEOUT = 60
# Without a display the program ends at once.
NO_DISPLAY_LIMIT = 15


def start(program, env, drop=(), **extra):
    """The program with env's folders, `drop` variables removed and `extra` set."""
    variables = {k: v for k, v in env.vars.items() if k not in drop}
    variables.update(extra)
    return subprocess.Popen([program], env=variables, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def failure_dialog(proc, env):
    """The viewable dialog window of a failed start, focused as a window
    manager would; the program must still wait on it."""
    title = "沃恩助手" if env.vars.get("LANG", "").startswith("zh") else "VORN"

    def shown():
        if proc.poll() is not None:
            return "ended"
        for window in top_windows():
            try:
                if "_NET_WM_WINDOW_TYPE_DIALOG" in xprop(window, "_NET_WM_WINDOW_TYPE") and \
                        "IsViewable" in subprocess.run(["xwininfo", "-id", str(window)],
                                                       capture_output=True, text=True).stdout:
                    return window
            except subprocess.CalledProcessError:  # a window that went meanwhile
                pass
        return None
    try:
        dialog = wait_until("the start failure's dialog", shown, timeout=DIALOG_TIMEOUT)
    except AssertionError:
        proc.kill()
        raise
    if dialog == "ended":
        raise AssertionError(f"the program ended with {proc.returncode} before a dialog: "
                             f"stderr {proc.stderr.read()!r}")
    got = window_title(dialog)
    check(got == title, f"dialog title {got!r}, want {title!r}")
    check(not [m for _, m in main_windows() if m], f"a main window shows: {main_windows()}")
    subprocess.run(["xdotool", "windowfocus", "--sync", str(dialog)], check=True)
    return dialog


def close_and_end(proc, dialog, key):
    """Closes the dialog with `key` through XTest; (exit code, stderr)."""
    # The program waits for the person, however long: still there after the dialog showed.
    check(proc.poll() is None, "the program ended with its dialog open")
    subprocess.run(["xdotool", "key", key], check=True)
    try:
        _, err = proc.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
        raise AssertionError(f"the program did not end after {key}: stderr {err!r}")
    check(dialog not in top_windows(), "the dialog stays after the program ended")
    return proc.returncode, err


def stderr_line(err, prefix):
    """The one line of standard error that starts with `prefix` (GTK and WebKit
    may add notes of their own)."""
    lines = [line for line in err.splitlines() if line.startswith(prefix)]
    check(len(lines) == 1, f"standard error {err!r}, want one line starting {prefix!r}")
    return lines[0]


def case_setup_failure_dialog(program, env):
    """The career database cannot be opened (a folder stands in its place), in a
    data folder that kept its log from an earlier start: the log takes the line."""
    os.makedirs(os.path.join(env.data_dir, "quor-career.db"))
    os.makedirs(os.path.join(env.data_dir, "logs"))
    open(os.path.join(env.data_dir, "logs", "quor.log"), "w").close()
    proc = start(program, env)
    dialog = failure_dialog(proc, env)
    code, err = close_and_end(proc, dialog, "Return")
    check(code == 1, f"exit code {code}")
    line = stderr_line(err, "Failed to setup app: ")
    check(f" - [VORN] ERROR - {line}\n" in log_text(env), f"the log: {log_text(env)!r}")


def case_folder_cannot_be_made_dialog(program, env):
    """XDG_DATA_HOME names a file: the data folder cannot be made, no log exists
    and none is made."""
    blocker = os.path.join(env.root, "not-a-folder")
    open(blocker, "w").close()
    proc = start(program, env, XDG_DATA_HOME=blocker)
    dialog = failure_dialog(proc, env)
    code, err = close_and_end(proc, dialog, "Escape")
    check(code == 1, f"exit code {code}")
    line = stderr_line(err, "error while running VORN: the data folder ")
    want = f"cannot be locked: cannot make {blocker}/local.quor.app: Not a directory (os error 20)"
    check(want in line, f"stderr line {line!r}")
    check(os.path.isfile(blocker) and not os.listdir(env.vars["XDG_CACHE_HOME"]),
          f"the start made {os.listdir(env.vars['XDG_CACHE_HOME'])}")


def case_folders_unresolved_dialog(program, env):
    """Neither the XDG folders nor HOME set: the start ends with a text at once,
    builds no window around empty paths."""
    proc = start(program, env, drop=("HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"))
    dialog = failure_dialog(proc, env)
    code, err = close_and_end(proc, dialog, "Return")
    check(code == 1, f"exit code {code}")
    line = stderr_line(err, "error while running VORN: its folders cannot be found: ")
    check("nor HOME is set" in line, f"stderr line {line!r}")


def case_no_display_stderr_only(program, env):
    began = time.monotonic()
    proc = start(program, env, drop=("DISPLAY", "WAYLAND_DISPLAY"))
    try:
        _, err = proc.communicate(timeout=NO_DISPLAY_LIMIT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise AssertionError(f"no end within {NO_DISPLAY_LIMIT} s without a display")
    check(proc.returncode == 1, f"exit code {proc.returncode} after {time.monotonic() - began:.1f} s")
    stderr_line(err, "error while running VORN: cannot open the display")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
