#!/usr/bin/python3
"""One running copy per data folder, in the real program under Xvfb with one
session bus: a second start with the same home hands over to the running copy
(which shows its main window) and ends with 0; one that cannot reach it, or
whose copy does not answer, ends non-zero and leaves the folders as they were;
another data folder is another copy; a copy killed with SIGKILL leaves nothing
behind that stops the next; where the file system refuses flock, the bus alone
decides.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import collections
import errno
import os
import select
import signal
import socket
import subprocess
import sys
import time

from program_support import (Env, Notifications, Session, TrayHost, WindowManager, bridge_call,
                             check, is_program, log_text, main_windows, post_close, read_config,
                             run_cases, stop_process, use_refusal_shim, wait_until)

# A second start ends long before this even on a loaded machine; a start that
# opens a copy of its own never ends by itself.
SECOND_START_LIMIT = 15
# A start beside a copy that does not answer ends within this (seconds): well
# short of D-Bus's default 25 s, with room for the start itself on a loaded
# machine (7 s seen at a load of 40) and the desktop notification's wait (1 s).
UNANSWERED_LIMIT = 12

Start = collections.namedtuple("Start", "code out err seconds")


def start_again(program, env, extra=None):
    """Starts the program once more on env's folders, with `extra` environment.
    The code is None when the start had not ended within SECOND_START_LIMIT."""
    began = time.monotonic()
    proc = subprocess.Popen([program], env=dict(env.vars, **(extra or {})),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        out, err = proc.communicate(timeout=SECOND_START_LIMIT)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        return Start(None, out, err, time.monotonic() - began)
    seconds = time.monotonic() - began
    print(f"second start ended after {seconds * 1000:.0f} ms")
    return Start(proc.returncode, out, err, seconds)


class OtherSession:
    """A session bus of its own, as another login of the same user has."""

    def __init__(self):
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.proc.stdout.readline().strip()
        check(self.address, "the other session's bus did not start")

    def close(self):
        self.proc.kill()
        self.proc.wait()


def one_mapped_window():
    windows = main_windows()
    return len(windows) == 1 and windows[0][1]


def visible(s):
    return s.run("return document.visibilityState") == "visible"


def starts(env):
    """How many starts the log tells of."""
    return log_text(env).count("VORN starting v")


def case_second_start_hands_over(program, env):
    s = Session(program, env)
    try:
        wait_until("the first copy's window", one_mapped_window, timeout=60)
        wait_until("the first copy's log", lambda: starts(env) == 1)
        config = read_config(env)
        code, out, err, _ = start_again(program, env)
        check(code == 0, f"second start: exit code {code}, stderr {err!r}")
        # Whoever set a VORN_* variable for this start learns that it went nowhere.
        lines = out.splitlines()
        check(len(lines) == 1 and env.data_dir in lines[0] and
              "keeps the settings it started with" in lines[0], f"second start: stdout {out!r}")
        check(one_mapped_window(), f"main windows after the second start: {main_windows()}")
        check(visible(s), "the running copy's page is not visible")
        check(s.program_pids(program), "the running copy ended")
        check(starts(env) == 1, f"the log tells of {starts(env)} starts")
        check(read_config(env) == config, "the settings changed")
    finally:
        s.close()


def shows_hidden_window(program, env, hide, focused=False):
    """A second start maps the main window `hide(session)` took off the screen
    (and, with `focused`, gives it the focus)."""
    s = Session(program, env)
    try:
        wait_until("the first copy's window", one_mapped_window, timeout=60)
        hide(s)
        wait_until("the window to hide", lambda: not visible(s))
        wait_until("the window to unmap", lambda: [m for _, m in main_windows()] == [False])
        code, _, err, _ = start_again(program, env)
        check(code == 0, f"second start: exit code {code}, stderr {err!r}")
        wait_until("the window to show again", lambda: visible(s) and one_mapped_window())
        if focused:
            (wid, _), = main_windows()
            wait_until("the window focused again", lambda: int(active_window(), 16) == int(wid, 16))
    finally:
        s.close()


def case_second_start_shows_hidden_window(program, env):
    """No tray: the test hides the window itself."""
    shows_hidden_window(program, env,
                        lambda s: s.call('{"id":1,"cmd":"plugin:window|hide","args":{}}'))


def case_second_start_shows_window_closed_to_tray(program, env):
    host = TrayHost(env)
    try:
        def close_to_tray(s):
            host.wait_item()
            post_close(s)

        shows_hidden_window(program, env, close_to_tray)
        # The second start has ended: whatever tray item it registered has been
        # sent to the host by now.
        ready, _, _ = select.select([host.proc.stdout], [], [], 0)
        check(not ready, ready and f"a second tray item: {host.proc.stdout.readline().strip()}")
    finally:
        host.close()


def active_window():
    out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True,
                         text=True).stdout
    return out.rsplit(" ", 1)[-1].strip()


def case_second_start_restores_minimized_window(program, env):
    """Under a window manager: a second start unminimizes the running copy's
    main window and gives it the focus."""
    wm = WindowManager()
    try:
        def minimize(s):
            (wid, _), = main_windows()
            wait_until("the main window focused", lambda: int(active_window(), 16) == int(wid, 16))
            subprocess.run(["xdotool", "windowminimize", "--sync", wid], check=True)

        shows_hidden_window(program, env, minimize, focused=True)
    finally:
        wm.close()


def folder_files(env):
    """{path: (size, mtime_ns)} of every file and folder under the data and cache folders."""
    out = {}
    for top in (env.data_dir, env.cache_dir):
        for root, dirs, files in os.walk(top):
            for name in dirs + files:
                path = os.path.join(root, name)
                st = os.lstat(path)
                out[path] = (st.st_size, st.st_mtime_ns)
    return out


def check_refusal_left_trace(name, env, before, after, log_before, log_after, line):
    """A refused start appended `line` to the log, and changed no other file."""
    check(log_after.startswith(log_before) and
          log_after[len(log_before):].endswith(f" - [VORN] ERROR - {line}\n") and
          log_after[len(log_before):].count("\n") == 1,
          f"{name}: the log gained {log_after[len(log_before):]!r}")
    log_file = os.path.join(env.data_dir, "logs", "quor.log")
    changed = sorted(p for p in set(before) | set(after)
                     if before.get(p) != after.get(p) and p != log_file)
    check(not changed, f"{name}: files changed: {changed}")


def check_notified(desktop, env, line):
    """The refused start told the desktop once, with its refusal's text, as the
    program of the start's language."""
    zh = env.vars.get("LANG", "").startswith("zh")
    calls = desktop.calls()
    check(len(calls) == 1, f"notifications {calls}")
    (got,) = calls
    want = ("沃恩助手", "沃恩助手已在运行") if zh else ("VORN", "VORN is already running")
    check((got["app_name"], got["summary"]) == want and got["body"] == line and
          got["hints"].get("desktop-entry") == "local.quor.app", f"notification {got}")


def case_unreachable_copy_refuses(program, env):
    """A start that finds the folder's lock taken by a copy its bus cannot reach
    (another session, or no bus at all) says so and ends non-zero. The running
    copy is stopped meanwhile, so any change in the folders is the start's."""
    other = OtherSession()
    # The desktop of each start: a notification server on its bus (none without one).
    desktops = {"another session": Notifications(env, other.address), "no session bus": None}
    cases = [
        ("another session", {"DBUS_SESSION_BUS_ADDRESS": other.address}),
        ("no session bus", {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={env.root}/no-bus"}),
    ]
    own_desktop = Notifications(env)
    s = Session(program, env)
    try:
        wait_until("the first copy's window", one_mapped_window, timeout=60)
        wait_until("the first copy's log", lambda: starts(env) == 1)
        (pid,) = s.program_pids(program)
        for name, extra in cases:
            stop_process(pid)
            try:
                before, log_before = folder_files(env), log_text(env)
                code, _, err, _ = start_again(program, env, extra)
                after, log_after = folder_files(env), log_text(env)
            finally:
                os.kill(pid, signal.SIGCONT)
            check(code not in (0, None), f"{name}: exit code {code}, stderr {err!r}")
            lines = err.splitlines()
            check(len(lines) == 1 and env.data_dir in lines[0] and "another session" in lines[0],
                  f"{name}: stderr {err!r}")
            check_refusal_left_trace(name, env, before, after, log_before, log_after, lines[0])
            check(one_mapped_window(), f"{name}: main windows {main_windows()}")
            if desktops[name]:
                check_notified(desktops[name], env, lines[0])
            check(not own_desktop.calls(), f"{name}: a notification on the running copy's bus")
    finally:
        s.close()
        other.close()
        own_desktop.close()
        for desktop in desktops.values():
            if desktop:
                desktop.close()


def case_unanswered_copy_refuses(program, env):
    """A copy on this bus that does not answer (stopped, as with Ctrl+Z or a
    debugger): a second start ends within a few seconds, non-zero, with the
    copy's process id and what the user can do, in place of D-Bus's 25 s and a
    text about another session."""
    desktop = Notifications(env)
    s = Session(program, env)
    try:
        wait_until("the first copy's window", one_mapped_window, timeout=60)
        wait_until("the first copy's log", lambda: starts(env) == 1)
        (pid,) = s.program_pids(program)
        stop_process(pid)
        try:
            before, log_before = folder_files(env), log_text(env)
            code, _, err, seconds = start_again(program, env)
            after, log_after = folder_files(env), log_text(env)
        finally:
            os.kill(pid, signal.SIGCONT)
        check(code not in (0, None) and seconds < UNANSWERED_LIMIT,
              f"exit code {code} after {seconds:.1f} s, stderr {err!r}")
        lines = err.splitlines()
        check(len(lines) == 1 and env.data_dir in lines[0] and f"as process {pid}," in lines[0] and
              "did not answer" in lines[0] and f"(kill {pid})" in lines[0] and
              "another session" not in lines[0], f"stderr {err!r}")
        check_refusal_left_trace("unanswered", env, before, after, log_before, log_after, lines[0])
        check_notified(desktop, env, lines[0])
        # Going on again, the copy answers the next start.
        check(start_again(program, env).code == 0, "a start after SIGCONT did not hand over")
        check(one_mapped_window(), f"main windows {main_windows()}")
        check(not desktop.calls(), "a notification for a start that handed over")
    finally:
        s.close()
        desktop.close()


def case_other_data_folder_is_another_copy(program, env):
    s = Session(program, env)
    other = Env()
    proc = None
    try:
        wait_until("the first copy's window", one_mapped_window, timeout=60)
        proc = subprocess.Popen([program], env=other.vars, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        both_mapped = lambda: [mapped for _, mapped in main_windows()] == [True, True]
        wait_until("the second copy's window", lambda: both_mapped() or proc.poll() is not None,
                   timeout=60)
        check(proc.poll() is None, f"the copy on another folder ended with {proc.returncode}")
    finally:
        if proc:
            proc.kill()
            proc.wait()
        s.close()
        other.close()


def case_start_after_kill(program, env):
    first = subprocess.Popen([program], env=env.vars, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        wait_until("the first copy's window", one_mapped_window, timeout=60)
        first.send_signal(signal.SIGKILL)
        first.wait()
    finally:
        if first.poll() is None:
            first.kill()
            first.wait()
    # The X server drops a dead client's windows.
    wait_until("the killed copy's window to go", lambda: not main_windows())
    s = Session(program, env)
    try:
        wait_until("the next copy's window", one_mapped_window, timeout=60)
        check(s.program_pids(program), "the next copy ended")
        # The next copy owns the folder now: a start after it hands over.
        code, _, err, _ = start_again(program, env)
        check(code == 0, f"a start beside the next copy: exit code {code}, stderr {err!r}")
        check(one_mapped_window(), f"main windows {main_windows()}")
    finally:
        s.close()


def bus_socket(address):
    """The listening socket of a D-Bus address: its path, or "@name" for an abstract one."""
    for part in address.split(";")[0].split(":", 1)[1].split(","):
        key, _, value = part.partition("=")
        if key == "path":
            return value
        if key == "abstract":
            return "@" + value
    raise AssertionError(f"no socket in the bus address {address!r}")


def pending_connections(socket_path):
    """Connections waiting for the listener of `socket_path` to accept them (ss's Recv-Q)."""
    out = subprocess.run(["ss", "-xlH", "src", socket_path], capture_output=True,
                         text=True).stdout.split()
    return int(out[2]) if len(out) > 2 else 0


# How long the bus stalls from the first copy's first connection: longer than
# the wait on another copy (3 s), as a loaded login's bus was seen to.
BUS_STALL = 4


def case_stalled_bus_at_first_start(program, env):
    """The session bus daemon stopped while the first copy starts, and going on
    BUS_STALL seconds after that copy connected: the copy waits for its own bus
    and owns its name, shows its window, and a second start hands over to it
    (a copy whose registration was cut short ran without its name, and every
    later start was refused with "cannot reach that copy")."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    (daemon,) = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                              GLib.Variant("(s)", ("org.freedesktop.DBus",)), None,
                              Gio.DBusCallFlags.NONE, 5000, None).unpack()
    socket_path = bus_socket(env.vars["DBUS_SESSION_BUS_ADDRESS"])
    check(pending_connections(socket_path) == 0, "connections wait on the bus before the test")
    first = None
    stop_process(daemon)
    try:
        first = subprocess.Popen([program], env=env.vars, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        wait_until("the first copy's connection to the stopped bus",
                   lambda: pending_connections(socket_path) > 0 or first.poll() is not None,
                   timeout=60)
        check(first.poll() is None, f"the first copy ended with {first.returncode}")
        time.sleep(BUS_STALL)  # the stall itself: how long the bus keeps it waiting
    finally:
        os.kill(daemon, signal.SIGCONT)
    try:
        wait_until("the first copy's window", one_mapped_window, timeout=60)
        wait_until("the first copy's log", lambda: starts(env) == 1)
        code, out, err, _ = start_again(program, env)
        check(code == 0 and "was brought to the front" in out,
              f"second start: exit code {code}, stdout {out!r}, stderr {err!r}")
        check(one_mapped_window(), f"main windows after the second start: {main_windows()}")
        check(first.poll() is None, f"the first copy ended with {first.returncode}")
    finally:
        first.kill()
        first.wait()


# What a file system that does not do flock answers (see refusal_shim.c).
FLOCK_REFUSALS = {"EBADF": errno.EBADF, "ENOLCK": errno.ENOLCK, "EOPNOTSUPP": errno.EOPNOTSUPP,
                  "EINVAL": errno.EINVAL}
# The system's texts of those, as the log gives them under every locale.
FLOCK_REFUSAL_TEXTS = {"EBADF": "Bad file descriptor", "ENOLCK": "No locks available",
                       "EOPNOTSUPP": "Operation not supported", "EINVAL": "Invalid argument"}


def starts_where_flock_is_refused(program, env, refusal):
    """flock refused on every descriptor (the refusal shim preloaded, as an
    NFS home without a lock daemon or a FUSE file system): the program starts
    to its window with one warning in its log, saves a setting, and a second
    start still hands over to it through the bus."""
    use_refusal_shim(env, flock=refusal)
    s = Session(program, env)
    try:
        wait_until("the window", one_mapped_window, timeout=60)
        warnings = lambda: [line for line in log_text(env).splitlines()
                            if " - [VORN] WARN - " in line and "cannot be locked" in line]
        lines = wait_until("the lock's warning in the log", warnings)
        check(len(lines) == 1 and env.data_dir in lines[0] and
              f"{FLOCK_REFUSAL_TEXTS[refusal]} (os error {FLOCK_REFUSALS[refusal]})" in lines[0],
              f"warnings {lines}")
        got = bridge_call(s, "set_general_settings",
                          {"cfg": {"minimizeToTray": False, "logLevel": "info"}})
        check(got == {"id": 1, "ok": True, "data": None}, f"saving a setting: {got}")
        config = read_config(env)
        check(config and dict(config[1]).get("minimizeToTray") is False, f"config.json {config}")
        (pid,) = s.program_pids(program)
        check(link_copy(env) == (socket.gethostname(), pid), f"the link names {link_copy(env)}")
        check(f"the link {link_path(env)} holds it" in lines[0], f"warnings {lines}")
        code, out, err, _ = start_again(program, env)
        check(code == 0, f"second start: exit code {code}, stderr {err!r}")
        check(one_mapped_window(), f"main windows {main_windows()}")
        check(len(warnings()) == 1, f"warnings after the second start: {warnings()}")
        # Quit (the window's close, with the tray setting off) takes the link along.
        post_close(s)
        wait_until("the program to end", lambda: not is_program(pid, program), timeout=30)
        check(not os.path.lexists(link_path(env)), f"the link stays: {link_copy(env)}")
    finally:
        s.close()


for _refusal in FLOCK_REFUSALS:
    globals()[f"case_flock_refused_{_refusal.lower()}"] = (
        lambda program, env, refusal=_refusal: starts_where_flock_is_refused(program, env, refusal))

def link_path(env):
    return os.path.join(env.data_dir, "instance.link")


def link_copy(env):
    """(host, pid) the folder's link lock names; None without one."""
    try:
        host, _boot, pid, _start = os.readlink(link_path(env)).rsplit(":", 3)
    except FileNotFoundError:
        return None
    return host, int(pid)


def start_copy(program, env, extra=None):
    """A copy of the program outside any driver session, up to its window."""
    proc = subprocess.Popen([program], env=dict(env.vars, **(extra or {})),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until("the copy's window", lambda: one_mapped_window() or proc.poll() is not None,
               timeout=60)
    check(proc.poll() is None, f"the copy ended with {proc.returncode}")
    return proc


def kill_copy(proc):
    proc.kill()
    proc.wait()
    wait_until("the killed copy's window to go", lambda: not main_windows())


def link_lock_keeps_second_copy_off(program, env, bus_of_second):
    """flock refused (ENOLCK) and the bus unable to decide: the link beside
    instance.lock keeps a second copy off the folder, its text names this host
    and the first copy's pid, and after kill -9 of the first a new start runs.
    `bus_of_second` gives the second start's bus address (another login's bus,
    or none); without a bus the first copy runs without one too."""
    use_refusal_shim(env, flock="ENOLCK")
    no_bus = {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={env.root}/no-bus"}
    other = OtherSession() if bus_of_second == "other" else None
    second = {"DBUS_SESSION_BUS_ADDRESS": other.address} if other else no_bus
    first_env = None if other else no_bus
    first = start_copy(program, env, first_env)
    try:
        code, _, err, _ = start_again(program, env, second)
        check(code == 1, f"second start: exit code {code}, stderr {err!r}")
        check(link_copy(env) == (socket.gethostname(), first.pid),
              f"the link names {link_copy(env)}, the first copy is {first.pid}")
        lines = err.splitlines()
        check(len(lines) == 1 and env.data_dir in lines[0] and
              f"on this computer ({socket.gethostname()}) as process {first.pid}," in lines[0] and
              "another session" in lines[0], f"second start: stderr {err!r}")
        check(one_mapped_window(), f"main windows {main_windows()}")
        kill_copy(first)
        # The killed copy's link stays, stale: the next start replaces it.
        check(link_copy(env) == (socket.gethostname(), first.pid), f"link {link_copy(env)}")
        first = start_copy(program, env, second)
        check(link_copy(env) == (socket.gethostname(), first.pid), f"link {link_copy(env)}")
    finally:
        if first.poll() is None:
            kill_copy(first)
        if other:
            other.close()


def case_link_lock_two_sessions(program, env):
    link_lock_keeps_second_copy_off(program, env, "other")


def case_link_lock_no_session_bus(program, env):
    link_lock_keeps_second_copy_off(program, env, None)


def case_link_of_another_host_refuses(program, env):
    """A link naming another machine (a home shared over NFS): the start ends
    at once, names that machine and what to remove when it no longer runs the
    program, and leaves the link."""
    use_refusal_shim(env, flock="ENOLCK")
    os.makedirs(env.data_dir, mode=0o700)
    target = "elsewhere.example:0e6c9a52-5a43-4e07-8b3b-7d2f41b6c0de:4242:777"
    os.symlink(target, link_path(env))
    code, _, err, _ = start_again(program, env)
    check(code == 1, f"exit code {code}, stderr {err!r}")
    lines = err.splitlines()
    check(len(lines) == 1 and "on the computer elsewhere.example (as process 4242 there)" in
          lines[0] and f"if VORN no longer runs on elsewhere.example, remove {link_path(env)} "
          "and start again" in lines[0], f"stderr {err!r}")
    check(os.readlink(link_path(env)) == target, "the link changed")
    check(not main_windows(), f"main windows {main_windows()}")


def case_no_lock_and_no_bus_refuses(program, env):
    """flock and symlink both refused: with the bus's name the copy runs (and
    says that only the bus keeps a second copy off); without a bus a start
    refuses rather than run beside a copy it cannot see."""
    use_refusal_shim(env, flock="ENOLCK", symlink="EPERM")
    code, _, err, _ = start_again(program, env,
                                  {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={env.root}/no-bus"})
    lines = err.splitlines()
    check(code == 1 and len(lines) == 1 and "can be locked neither with flock" in lines[0] and
          "rather than run beside one" in lines[0], f"exit code {code}, stderr {err!r}")
    check(not main_windows(), f"main windows {main_windows()}")
    first = start_copy(program, env)
    try:
        wait_until("the warning in the log", lambda: "only the session bus keeps a second copy "
                   "off it" in log_text(env))
        check(start_again(program, env).code == 0, "a start beside it did not hand over")
    finally:
        kill_copy(first)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
