#!/usr/bin/python3
"""One running copy per data folder, in the real program under Xvfb with one
session bus: a second start with the same home hands over to the running copy
(which shows its main window) and ends with 0; one that cannot reach it, or
whose copy does not answer, ends non-zero and leaves the folders as they were;
another data folder is another copy; a copy killed with SIGKILL leaves nothing
behind that stops the next; where the file system refuses flock, and on a
network home mounted twice, the lock link decides, judged only by a start of its
machine and PID namespace; where links are refused too, the bus alone decides.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import collections
import errno
import os
import pwd
import select
import shutil
import signal
import socket
import subprocess
import sys
import time

from program_support import (Env, Notifications, Session, TrayHost, WindowManager, bridge_call,
                             check, free_port, is_program, log_text, main_windows, post_close,
                             read_config, run_cases, stop_process, use_refusal_shim, wait_until)
from start_failure_program_test import close_and_end, failure_dialog, stderr_line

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
    """A refused start appended `line` to the log (the English line whatever
    the locale: a str, or the words it holds), and changed no other file."""
    gained = log_after[len(log_before):]
    words = [line] if isinstance(line, str) else line
    check(log_after.startswith(log_before) and gained.count("\n") == 1 and
          " - [VORN] ERROR - " in gained and all(w in gained for w in words) and
          (not isinstance(line, str) or gained.endswith(f" - [VORN] ERROR - {line}\n")),
          f"{name}: the log gained {gained!r}")
    log_file = os.path.join(env.data_dir, "logs", "quor.log")
    changed = sorted(p for p in set(before) | set(after)
                     if before.get(p) != after.get(p) and p != log_file)
    check(not changed, f"{name}: files changed: {changed}")


def check_notified(desktop, env, words):
    """The refused start told the desktop once, as the program of the start's
    language, in that language: the body holds `words`, and says what to do in
    words, with no command (those are the terminal line's)."""
    zh = env.vars.get("LANG", "").startswith("zh")
    calls = desktop.calls()
    check(len(calls) == 1, f"notifications {calls}")
    (got,) = calls
    want = ("沃恩助手", "沃恩助手已在运行") if zh else ("VORN", "VORN is already running")
    body = got["body"]
    check((got["app_name"], got["summary"]) == want and
          got["hints"].get("desktop-entry") == "local.quor.app", f"notification {got}")
    check(all(w in body for w in words) and "kill" not in body and
          body.startswith("沃恩助手" if zh else "VORN"), f"notification body {body!r}")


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
                check_notified(desktops[name], env, [env.data_dir, "another session",
                                                     "stop it first"])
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
        english = [env.data_dir, f"as process {pid},", "did not answer", f"(kill {pid})"]
        zh = env.vars.get("LANG", "").startswith("zh")
        said = [env.data_dir, f"（进程 {pid}）", "没有应答", f"（kill {pid}）"] if zh else english
        check(len(lines) == 1 and all(w in lines[0] for w in said) and
              "another session" not in lines[0], f"stderr {err!r}")
        check_refusal_left_trace("unanswered", env, before, after, log_before, log_after,
                                 english if zh else lines[0])
        check_notified(desktop, env, [env.data_dir, "没有应答" if zh else "does not answer",
                                      "继续运行" if zh else "let it go on"])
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


class SilentBus:
    """A unix socket that takes every connection and never answers: a session
    bus daemon hung before the handshake."""

    def __init__(self, env):
        import threading
        self.path = os.path.join(env.root, "silent-bus")
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.bind(self.path)
        self.sock.listen(16)
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()
        self.address = f"unix:path={self.path}"

    def _accept(self):
        while True:
            try:
                self.held.append(self.sock.accept()[0])
            except OSError:
                return

    def close(self):
        self.sock.close()
        for conn in self.held:
            conn.close()


# D-Bus's own bound on the connection (25 s) and the start itself on a loaded machine.
SILENT_BUS_WINDOW = 45


def case_silent_bus_at_start(program, env):
    """A session bus that takes the connection and never answers: past D-Bus's
    25 s the start goes on without a bus (the window shows, the log says so),
    and the lock keeps a second start on that bus off the folder."""
    bus = SilentBus(env)
    first = None
    try:
        first = start_copy(program, env, {"DBUS_SESSION_BUS_ADDRESS": bus.address},
                           timeout=SILENT_BUS_WINDOW)
        check(bus.held, "the program never connected to the silent bus")
        said = [line for line in log_text(env).splitlines() if "session bus did not answer" in line]
        check(len(said) == 1 and " - [VORN] WARN - " in said[0] and "within 25 s" in said[0],
              f"the log on the bus: {said}")
        began = time.monotonic()
        proc = subprocess.run([program], env=dict(env.vars, DBUS_SESSION_BUS_ADDRESS=bus.address),
                              capture_output=True, text=True, timeout=SILENT_BUS_WINDOW)
        lines = proc.stderr.splitlines()
        check(proc.returncode == 1 and len(lines) == 1 and "cannot reach that copy" in lines[0],
              f"second start after {time.monotonic() - began:.1f} s: exit code "
              f"{proc.returncode}, stderr {proc.stderr!r}")
        check(one_mapped_window(), f"main windows {main_windows()}")
    finally:
        if first and first.poll() is None:
            kill_copy(first)
        bus.close()


def signal_mask(pid, field):
    """The signals of /proc/PID/status's mask `field` (SigIgn, SigCgt)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                mask = int(line.split()[1], 16)
                return {n for n in range(1, 65) if mask & (1 << (n - 1))}
    raise AssertionError(f"no {field} for {pid}")


def case_sighup_ignored_at_start(program, env):
    """Started with SIGHUP ignored (as `nohup` starts a program): the program
    keeps it ignored and runs on after a SIGHUP; SIGTERM still quits it."""
    first = start_copy(program, env,
                       preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
    try:
        wait_until("the first copy's log", lambda: starts(env) == 1)
        # The handlers are set after the log's first line: SIGHUP is judged once
        # SIGTERM's handler is there.
        wait_until("SIGTERM caught", lambda: signal.SIGTERM in signal_mask(first.pid, "SigCgt"),
                   timeout=60)
        check(signal.SIGHUP in signal_mask(first.pid, "SigIgn") and
              signal.SIGHUP not in signal_mask(first.pid, "SigCgt"),
              f"SIGHUP not ignored: ignored {signal_mask(first.pid, 'SigIgn')}, "
              f"caught {signal_mask(first.pid, 'SigCgt')}")
        os.kill(first.pid, signal.SIGHUP)
        # A hand-over goes through the copy's event loop, after the signal.
        check(start_again(program, env).code == 0, "a start after SIGHUP did not hand over")
        check(first.poll() is None, f"the copy ended with {first.returncode} after SIGHUP")
        first.send_signal(signal.SIGTERM)
        first.wait(timeout=30)
        check(first.returncode == 0, f"exit code {first.returncode} after SIGTERM")
    finally:
        if first.poll() is None:
            kill_copy(first)


# A data folder whose path reads as markup: the refusal's text holds it.
MARKUP_HOME = "Tom & Jerry <b>data"


def case_refusal_body_markup(program, env):
    """The refused start's notification body as the server receives it: escaped
    for a server that takes body markup, as it stands for one that does not."""
    use_refusal_shim(env, flock="ENOLCK")
    home = os.path.join(env.root, MARKUP_HOME)
    env.vars["XDG_DATA_HOME"] = home
    data_dir = os.path.join(home, "local.quor.app")
    os.makedirs(data_dir, mode=0o700)
    os.symlink("elsewhere.example:0e6c9a52-5a43-4e07-8b3b-7d2f41b6c0de:4242:777",
               os.path.join(data_dir, "instance.link"))
    for capabilities, escaped in ((["body", "body-markup"], True), (["body"], False)):
        desktop = Notifications(env, capabilities=capabilities)
        try:
            code, _, err, _ = start_again(program, env)
            check(code == 1 and MARKUP_HOME in err, f"exit code {code}, stderr {err!r}")
            calls = desktop.calls()
            check(len(calls) == 1, f"{capabilities}: notifications {calls}")
            body = calls[0]["body"]
            want = "Tom &amp; Jerry &lt;b&gt;data" if escaped else MARKUP_HOME
            check(want in body and (MARKUP_HOME in body) != escaped,
                  f"{capabilities}: body {body!r}")
        finally:
            desktop.close()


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
        target = os.readlink(link_path(env))
    except FileNotFoundError:
        return None
    if target.rsplit(":", 1)[-1].startswith("pidns="):
        target = target.rsplit(":", 2)[0]
    host, _boot, pid, _start = target.rsplit(":", 3)
    return host, int(pid)


def start_copy(program, env, extra=None, timeout=60, preexec_fn=None):
    """A copy of the program outside any driver session, up to its window."""
    proc = subprocess.Popen([program], env=dict(env.vars, **(extra or {})),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=preexec_fn)
    wait_until("the copy's window", lambda: one_mapped_window() or proc.poll() is not None,
               timeout=timeout)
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


def case_link_place_taken_by_a_file(program, env):
    """flock refused and a session bus: a plain file where the link goes is no
    reason to run unlocked. The start ends through its dialog, which names the
    file; no main window shows and the file stays."""
    use_refusal_shim(env, flock="ENOLCK")
    os.makedirs(env.data_dir, mode=0o700)
    with open(link_path(env), "w") as f:
        f.write("12345")
    proc = subprocess.Popen([program], env=env.vars, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    dialog = failure_dialog(proc, env)
    code, err = close_and_end(proc, dialog, "Escape")
    check(code == 1, f"exit code {code}")
    # The dialog's reason is this line's after its prefix.
    line = stderr_line(err, "error while running VORN: the data folder ")
    check(f"{link_path(env)} is in the way of the lock" in line, f"stderr line {line!r}")
    with open(link_path(env)) as f:
        check(f.read() == "12345", "the file changed")


def root_only():
    check(os.geteuid() == 0, "needs root for namespaces and bind mounts")


def bound_over_prefix(env, files):
    """A command prefix that runs the program with {system file: text} bound over
    those files in a mount namespace of its own."""
    ids = os.path.join(env.root, "ids")
    os.makedirs(ids, exist_ok=True)
    script, args = [], []
    for n, (target, text) in enumerate(files.items()):
        source = os.path.join(ids, str(n))
        with open(source, "w") as f:
            f.write(text)
        script.append(f'{{ [ ! -e "{target}" ] || mount --bind "${n + 1}" "{target}"; }}')
        args.append(source)
    script.append(f"shift {len(args)} && exec \"$@\"")
    return ["unshare", "--mount", "sh", "-c", " && ".join(script), "sh"] + args


def other_ids_prefix(env):
    """The program with a machine id and a boot id of another machine, under
    this host name."""
    return bound_over_prefix(env, {
        "/etc/machine-id": "0123456789abcdef0123456789abcdef\n",
        "/proc/sys/kernel/random/boot_id": "01234567-89ab-cdef-0123-456789abcdef\n"})


def case_link_lock_other_namespace_or_machine(program, env):
    """flock refused and no bus: a start in another PID namespace (which cannot
    see the running copy's process), and one with another machine's machine and
    boot ids under this host name, each find the live copy's link held: they end
    with 1, name the copy and what to remove once it no longer runs, and leave
    the link as it was."""
    root_only()
    use_refusal_shim(env, flock="ENOLCK")
    no_bus = {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={env.root}/no-bus"}
    host = socket.gethostname()
    cases = [
        ("another PID namespace",
         ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"],
         f"on this computer ({host}) as process {{pid}} of another process namespace"),
        ("another machine of this host name", other_ids_prefix(env),
         f"on another computer that is also named {host} (as process {{pid}} there)"),
    ]
    first = start_copy(program, env, no_bus)
    try:
        target = os.readlink(link_path(env))
        for name, prefix, want in cases:
            began = time.monotonic()
            proc = subprocess.Popen(prefix + [program], env=dict(env.vars, **no_bus),
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            try:
                _, err = proc.communicate(timeout=SECOND_START_LIMIT)
            except subprocess.TimeoutExpired:
                proc.kill()
                _, err = proc.communicate()
            print(f"{name}: ended after {(time.monotonic() - began) * 1000:.0f} ms")
            lines = [line for line in err.splitlines() if line.startswith("VORN already runs")]
            check(proc.returncode == 1 and len(lines) == 1 and
                  want.format(pid=first.pid) in lines[0] and
                  f"remove {link_path(env)} and start again" in lines[0],
                  f"{name}: exit code {proc.returncode}, stderr {err!r}")
            check(os.readlink(link_path(env)) == target, f"{name}: the link changed")
            check(one_mapped_window(), f"{name}: main windows {main_windows()}")
            check(first.poll() is None, f"{name}: the first copy ended")
    finally:
        kill_copy(first)


def case_link_lock_without_machine_id(program, env):
    """flock refused on a system whose machine-id files are empty (an image made
    to be cloned): the copy runs on its link, which it judges by host name and
    boot id, and its log says so once."""
    root_only()
    use_refusal_shim(env, flock="ENOLCK")
    prefix = bound_over_prefix(env, {"/etc/machine-id": "", "/var/lib/dbus/machine-id": ""})
    proc = subprocess.Popen(prefix + [program], env=env.vars, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        wait_until("the copy's window", lambda: one_mapped_window() or proc.poll() is not None,
                   timeout=60)
        check(proc.poll() is None, f"the copy ended with {proc.returncode}")
        warned = lambda: [line for line in log_text(env).splitlines()
                          if "this system has no machine id" in line]
        lines = wait_until("the warning in the log", warned)
        check(len(lines) == 1 and " - [VORN] WARN - " in lines[0] and link_path(env) in lines[0],
              f"warnings {lines}")
        target = os.readlink(link_path(env))
        check(":machine=:pidns=" in target, f"the link names {target!r}")
    finally:
        kill_copy(proc)


class SshServer:
    """An ssh server of the test's own on 127.0.0.1, with a host key and a
    client key made for it, for sshfs mounts of this machine's folders."""

    def __init__(self, folder, attempts=3):
        for tool in ("sshd", "sshfs", "ssh-keygen"):
            check(shutil.which(tool) or os.path.exists(f"/usr/sbin/{tool}"),
                  f"needs {tool} (scripts/packages-test.txt)")
        self.folder = folder
        os.makedirs(folder, mode=0o700)
        for key in ("host_key", "client_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                            os.path.join(folder, key)], check=True)
        shutil.copy(os.path.join(folder, "client_key.pub"), os.path.join(folder, "authorized"))
        # Debian's sshd will not start without its privilege separation folder.
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        for _ in range(attempts):
            self.port = free_port()
            config = os.path.join(folder, "sshd_config")
            with open(config, "w") as f:
                f.write(f"""ListenAddress 127.0.0.1:{self.port}
HostKey {folder}/host_key
AuthorizedKeysFile {folder}/authorized
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile none
Subsystem sftp internal-sftp
LogLevel ERROR
""")
            self.proc = subprocess.Popen([shutil.which("sshd") or "/usr/sbin/sshd", "-D", "-e",
                                          "-f", config], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.PIPE, text=True)

            def listening():
                if self.proc.poll() is not None:
                    return "ended"
                with socket.socket() as probe:
                    return probe.connect_ex(("127.0.0.1", self.port)) == 0
            if wait_until("the ssh server", listening, timeout=30) != "ended":
                break
        else:
            raise AssertionError(f"the ssh server did not start: {self.proc.stderr.read()!r}")
        self.mounts = []

    def mount(self, remote, at):
        """Mounts the folder `remote` of this machine at `at` with sshfs."""
        os.makedirs(at)
        user = pwd.getpwuid(os.geteuid()).pw_name
        subprocess.run(["sshfs", "-p", str(self.port), "-o",
                        f"IdentityFile={self.folder}/client_key,StrictHostKeyChecking=no,"
                        "UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR",
                        f"{user}@127.0.0.1:{remote}", at], check=True, timeout=60)
        self.mounts.append(at)

    def close(self):
        for at in self.mounts:
            subprocess.run(["fusermount", "-u", "-z", at], capture_output=True)
        self.proc.kill()
        self.proc.wait()


def case_network_home_mounted_twice(program, env):
    """One folder mounted twice with sshfs, as two machines mount one home, a
    login with its own bus on each: flock succeeds within each mount, so the
    link beside it decides. The second start is refused and names the first;
    once the first has quit, the second starts."""
    server = SshServer(os.path.join(env.root, "ssh"))
    other = OtherSession()
    second_env = Env()
    first = second = None
    try:
        remote = os.path.join(env.root, "remote")
        os.makedirs(remote, mode=0o700)
        for home, at in ((env, "mnt-a"), (second_env, "mnt-b")):
            server.mount(remote, os.path.join(env.root, at))
            home.vars["XDG_DATA_HOME"] = os.path.join(env.root, at)
            home.data_dir = os.path.join(env.root, at, "local.quor.app")
        second_bus = {"DBUS_SESSION_BUS_ADDRESS": other.address}
        first = start_copy(program, env)
        wait_until("the network file system in the log",
                   lambda: "lies on a network file system (fuse.sshfs)" in log_text(env))
        check(link_copy(env) == (socket.gethostname(), first.pid), f"the link: {link_copy(env)}")
        code, _, err, _ = start_again(program, second_env, second_bus)
        lines = err.splitlines()
        check(code == 1 and len(lines) == 1 and second_env.data_dir in lines[0] and
              f"as process {first.pid}," in lines[0], f"exit code {code}, stderr {err!r}")
        check(one_mapped_window(), f"main windows {main_windows()}")
        first.send_signal(signal.SIGTERM)
        first.wait(timeout=60)
        wait_until("the first copy's window to go", lambda: not main_windows())
        check(link_copy(env) is None, f"the first copy left its link: {link_copy(env)}")
        # The other mount's cache of names shows the link for up to 20 s (sshfs's
        # dcache_timeout): a start before then would find the first copy's ended
        # link still in its way.
        wait_until("the other mount to see the link gone",
                   lambda: not os.path.lexists(link_path(second_env)), timeout=60, step=0.5)
        try:
            second = start_copy(program, second_env, second_bus)
        except AssertionError as e:
            raise AssertionError(f"{e}; its log: {log_text(second_env)[-3000:]!r}") from None
        check(link_copy(second_env) == (socket.gethostname(), second.pid),
              f"the link: {link_copy(second_env)}")
    finally:
        for proc in (first, second):
            if proc and proc.poll() is None:
                kill_copy(proc)
        server.close()
        other.close()
        second_env.close()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
