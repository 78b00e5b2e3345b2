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


def failure_dialog(proc, env, other_than=()):
    """The viewable dialog window of a failed start (not one of `other_than`),
    focused as a window manager would; the program must still wait on it."""
    title = "沃恩助手" if env.vars.get("LANG", "").startswith("zh") else "VORN"

    def shown():
        if proc.poll() is not None:
            return "ended"
        for window in top_windows():
            if window in other_than:
                continue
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
                             f"stdout {proc.stdout.read()!r}, stderr {proc.stderr.read()!r}")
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


def case_second_start_during_failure_dialog(program, env):
    """A start while a failed one shows its dialog is a start of its own: it is
    not handed over to the failed copy (whose hidden main window answers
    nothing) but stops at a dialog of its own; each closes by itself."""
    os.makedirs(os.path.join(env.data_dir, "quor-career.db"))
    first = start(program, env)
    second = None
    try:
        dialog = failure_dialog(first, env)
        second = start(program, env)
        other = failure_dialog(second, env, other_than=(dialog,))
        check(not [m for _, m in main_windows() if m], f"a main window shows: {main_windows()}")
        for proc, window in ((second, other), (first, dialog)):
            subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=True)
            code, err = close_and_end(proc, window, "Escape")
            check(code == 1, f"exit code {code}, stderr {err!r}")
            stderr_line(err, "Failed to setup app: ")
    finally:
        for proc in (first, second):
            if proc and proc.poll() is None:
                proc.kill()
                proc.wait()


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
    want = f"{blocker}/local.quor.app cannot be made: {blocker} is a file, not a folder"
    check(line.endswith(want), f"stderr line {line!r}")
    check(os.path.isfile(blocker) and not os.listdir(env.vars["XDG_CACHE_HOME"]),
          f"the start made {os.listdir(env.vars['XDG_CACHE_HOME'])}")


def labels_of(node):
    """The texts of every label under the accessible `node`, in tree order."""
    out = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        if child.get_role_name() == "label" and child.get_name():
            out.append(child.get_name())
        out.extend(labels_of(child))
    return out


def read_aloud(program, env, proc, dialog):
    """(application name, [dialog names], label texts) of the failed start's
    dialog as a screen reader reads it through the run's accessibility bus."""
    from screen_reader_program_test import application, pump_until, windows_of
    app = application(proc.pid)
    dialogs = pump_until("the dialog in the accessibility tree", lambda: [
        w for w in windows_of(app) if w and w.get_role_name() in ("alert", "dialog")])
    return app.get_name(), [w.get_name() for w in dialogs], labels_of(dialogs[0])


def with_screen_reader(env):
    """The accessibility bridges on, a registry on the run's accessibility bus."""
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    from screen_reader_program_test import Registry
    env.vars.pop("NO_AT_BRIDGE", None)
    os.environ["AT_SPI_BUS_ADDRESS"] = env.vars["AT_SPI_BUS_ADDRESS"]
    Atspi.init()
    return Registry(env)


def zh(env):
    return env.vars.get("LANG", "").startswith("zh")


def case_local_share_is_a_file_dialog(program, env):
    """~/.local/share a plain file: the dialog, read as a screen reader reads
    it, is the program's (its application "VORN", the dialog named as the
    program in the system's language) and names the file in the way, in the
    system's language; standard error keeps the English line."""
    home = os.path.join(env.root, "home")
    os.makedirs(os.path.join(home, ".local"))
    share = os.path.join(home, ".local", "share")
    with open(share, "w") as f:
        f.write("not a folder")
    data_dir = os.path.join(share, "local.quor.app")
    registry = with_screen_reader(env)
    try:
        proc = start(program, env, drop=("XDG_DATA_HOME",), HOME=home)
        dialog = failure_dialog(proc, env)
        name, dialogs, labels = read_aloud(program, env, proc, dialog)
        title = "沃恩助手" if zh(env) else "VORN"
        check(name == "VORN", f"the application is called {name!r}")
        check(dialogs == [title], f"the dialog is announced as {dialogs}")
        if zh(env):
            want = [f"沃恩助手无法启动",
                    f"无法创建数据文件夹 {data_dir}：{share} 是一个文件，不是文件夹"]
            advice = f"请检查 {share}，然后重新启动沃恩助手。"
        else:
            want = ["VORN could not start", f"the data folder {data_dir} cannot be made: "
                    f"{share} is a file, not a folder"]
            advice = f"Check {share}, then start VORN again."
        text = "\n".join(labels)
        check(labels and labels[0] == want[0] and want[1] in text and advice in text and
              "cannot be locked" not in text, f"the dialog reads {labels}")
        code, err = close_and_end(proc, dialog, "Escape")
        check(code == 1, f"exit code {code}")
        line = stderr_line(err, "error while running VORN: the data folder ")
        check(line.endswith(f"{data_dir} cannot be made: {share} is a file, not a folder"),
              f"stderr line {line!r}")
        with open(share) as f:
            check(f.read() == "not a folder", "the file in the way changed")
    finally:
        registry.close()


def case_read_only_data_folder_dialog(program, env):
    """A data folder used before, now on a read-only mount: the dialog says it
    cannot be written, with the system's reason in the system's language (in
    place of SQLite's "disk I/O error" alone)."""
    import signal
    first = start(program, env)
    try:
        wait_until("the first start's window", lambda: [m for _, m in main_windows() if m] or
                   first.poll() is not None, timeout=60)
        check(first.poll() is None, f"the first start ended with {first.returncode}")
        wait_until("the database", lambda: os.path.exists(
            os.path.join(env.data_dir, "quor-career.db")))
        first.send_signal(signal.SIGTERM)
        first.communicate(timeout=30)
    finally:
        if first.poll() is None:
            first.kill()
            first.communicate()
    wait_until("the first start's window to go", lambda: not main_windows())
    kept = env.data_dir + ".kept"
    os.rename(env.data_dir, kept)
    os.makedirs(env.data_dir, mode=0o700)
    subprocess.run(["bindfs", "-o", "ro", kept, env.data_dir], check=True)
    registry = None
    try:
        registry = with_screen_reader(env)
        proc = start(program, env)
        dialog = failure_dialog(proc, env)
        _, _, labels = read_aloud(program, env, proc, dialog)
        want = (f"无法写入数据文件夹 {env.data_dir}：只读文件系统" if zh(env) else
                f"the data folder {env.data_dir} cannot be written: Read-only file system")
        check(want in "\n".join(labels), f"the dialog reads {labels}")
        code, err = close_and_end(proc, dialog, "Return")
        check(code == 1, f"exit code {code}")
        lines = [line for line in err.splitlines() if f"{env.data_dir} cannot be written" in line]
        check(len(lines) == 1 and "Read-only file system" in lines[0], f"stderr {err!r}")
    finally:
        if registry:
            registry.close()
        subprocess.run(["fusermount", "-u", env.data_dir])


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
