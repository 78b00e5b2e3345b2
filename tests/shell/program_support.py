#!/usr/bin/python3
"""What the tests of the real program share: a fresh home for each run, the
WebKitWebDriver session, the fake tray host, the fake League client and the
fake web server of tests/peers as processes of the test, and the runner that
takes the cases of a test file.

The one way to run a case of a real-program test file is its ctest:

    ctest --test-dir build -R shell.program.CASE --output-on-failure

(shell.program.zh.CASE under zh_CN.UTF-8; -R takes a regular expression, so
`-R 'shell.program.CASE$'` runs that case alone). ctest gives the case what its line
in tests/shell/CMakeLists.txt names: a session bus of its own, an Xvfb of its
own (with_x_display.py, which picks a free display; never xvfb-run -a, which
races other tests for one), the peers' paths, a locale, and for some cases a
wider screen or a shim's path in the environment. `ctest ... -V` prints the
command line it runs, which is of the shape

    dbus-run-session -- tests/shell/with_x_display.py /usr/bin/python3 \
        tests/shell/FILE_program_test.py --program build/src/shell/vorn \
        --fake-lcu build/tests/peers/LeagueClientUx --fake-web build/tests/peers/fake_web CASE

and each run's Env starts an accessibility bus of its own.
"""
import argparse
import collections
import contextlib
import json
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "沃恩助手"

ProcStat = collections.namedtuple("ProcStat", "state parent user_ticks system_ticks")


def proc_stat(pid, task=None):
    """The fields of /proc/PID/stat (of its thread TASK when given) read here:
    the state letter, the parent's pid and the CPU time in user and in system
    mode (clock ticks). The line is "pid (comm) state ppid ..." and comm may
    hold spaces and ')', so the fields are counted from its last ')'. OSError
    once the process has ended; ValueError for a line of another shape."""
    path = f"/proc/{pid}/task/{task}/stat" if task is not None else f"/proc/{pid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return ProcStat(fields[0], int(fields[1]), int(fields[11]), int(fields[12]))


def wait_until(what, fn, timeout=15.0, step=0.05):
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            last = fn()
            if last:
                return last
        except Exception as e:  # the page may be loading
            last = e
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


def png_bytes(width=1, height=1, rgba=(200, 30, 30, 255)):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class AccessibilityBus:
    """An accessibility bus up before the program starts, as a desktop session
    starts one at log-in; `address` goes in AT_SPI_BUS_ADDRESS. Without it,
    WebKitGTK asks the session bus for org.a11y.Bus as the program starts its
    first web view and waits on the main loop up to 30 s for the answer: the
    session bus starts at-spi's launcher for it, late on a loaded machine, and the
    launcher, which gets no display and no runtime folder from the session bus,
    listens at ~/.cache/at-spi/bus, one path for every test on the machine, which
    another test's launcher takes over or removes.

    The socket is in `folder`; only the bus's user may connect (the daemon's
    default), and nothing is started on demand: with no accessibility registry,
    the web process notes once on its standard error that it found none (nothing
    here reads the accessibility tree). `timeout` bounds the daemon's start."""

    CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>accessibility</type>
  <auth>EXTERNAL</auth>
  <listen>unix:dir={folder}</listen>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

    def __init__(self, folder, timeout=30):
        config = os.path.join(folder, "a11y-bus.conf")
        with open(config, "w") as f:
            f.write(self.CONFIG.format(folder=dbus_address_value(folder)))
        log = os.path.join(folder, "a11y-bus.log")
        with open(log, "w") as err:
            self.proc = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork",
                                          "--print-address=1"], stdout=subprocess.PIPE,
                                         stderr=err, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        self.address = self.proc.stdout.readline().strip() if ready else ""
        if not self.address:
            self.close()
            with open(log) as f:
                raise AssertionError(f"the accessibility bus gave no address within {timeout} s: "
                                     f"{f.read().strip()!r}")

    def close(self):
        self.proc.kill()
        self.proc.wait()


def dbus_address_value(text):
    """`text` as a value in a D-Bus address: bytes other than [-0-9A-Za-z_/.\\*] as %XX."""
    safe = b"-_/.\\*0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return "".join(chr(b) if b in safe else f"%{b:02x}" for b in os.fsencode(text))


class Env:
    """A fresh home for one run: data, cache and runtime folders, and an
    accessibility bus of its own (`close` ends it)."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="vorn-shell-test-")
        self.vars = dict(os.environ)
        for name, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                          ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run")):
            path = os.path.join(self.root, sub)
            os.makedirs(path, mode=0o700)
            self.vars[name] = path
        # No accessibility bridge: under load the session's accessibility registry can
        # answer GTK's start-up only after D-Bus's 25 s time-out, once or twice, which
        # held the program's tray icon back past any sane wait. Nothing here reads the
        # accessibility tree.
        self.vars["NO_AT_BRIDGE"] = "1"
        self.data_dir = os.path.join(self.vars["XDG_DATA_HOME"], "local.quor.app")
        self.cache_dir = os.path.join(self.vars["XDG_CACHE_HOME"], "local.quor.app")
        self.a11y_bus = AccessibilityBus(self.vars["XDG_RUNTIME_DIR"])
        self.vars["AT_SPI_BUS_ADDRESS"] = self.a11y_bus.address

    def use_locale(self, name):
        """Runs the program under the locale `name` (such as "zh_CN.UTF-8"), made by
        localedef in a folder of this run's own: the machine's locales stay as they
        are. The other locale variables go, so that LANG alone decides."""
        lang, _, charset = name.partition(".")
        folder = os.path.join(self.root, "locale")
        os.makedirs(folder, exist_ok=True)
        # localedef exits 1 for warnings about the source files; the locale is
        # written all the same, and its LC_CTYPE is what matters here.
        subprocess.run(["localedef", "-i", lang, "-f", charset or "UTF-8",
                        os.path.join(folder, name)], capture_output=True)
        check(os.path.exists(os.path.join(folder, name, "LC_CTYPE")),
              f"localedef made no {name} (the locales package holds its sources)")
        for var in [v for v in self.vars if v.startswith("LC_")] + ["LANGUAGE"]:
            self.vars.pop(var, None)
        self.vars.update({"LOCPATH": folder, "LANG": name})

    def close(self):
        self.a11y_bus.close()
        shutil.rmtree(self.root, ignore_errors=True)


def use_refusal_shim(env, flock=None, symlink=None, rename=None, record_lock=None, linkat=None,
                     removals_under=None):
    """From the next start on, the program's calls fail as a file system that
    cannot do them says (tests/shell/refusal_shim.c, its path in
    VORN_TEST_REFUSAL_SHIM): `flock`, `symlink`, `record_lock` (fcntl's record
    locks) and `linkat` name the error of every such call ("ENOLCK"), `rename` is
    (path, error name) for the renames of that one path. `removals_under`, a list
    of folders, is a guard: a removal of anything outside them fails (EACCES), so
    that a program that goes wrong cannot remove the machine's files."""
    shim = os.environ.get("VORN_TEST_REFUSAL_SHIM", "")
    check(os.path.isfile(shim), f"VORN_TEST_REFUSAL_SHIM names no shim: {shim!r}")
    env.vars["LD_PRELOAD"] = shim
    if flock:
        env.vars["VORN_TEST_FLOCK_ERRNO"] = flock
    if symlink:
        env.vars["VORN_TEST_SYMLINK_ERRNO"] = symlink
    if rename:
        env.vars["VORN_TEST_REFUSED_RENAME"], env.vars["VORN_TEST_REFUSED_RENAME_ERRNO"] = rename
    if record_lock:
        env.vars["VORN_TEST_RECORD_LOCK_ERRNO"] = record_lock
    if linkat:
        env.vars["VORN_TEST_LINKAT_ERRNO"] = linkat
    if removals_under:
        env.vars["VORN_TEST_REMOVALS_UNDER"] = ":".join(os.path.realpath(d) for d in removals_under)


def use_late_bus_shim(env, delay_ms):
    """From the next start on, the tray indicator library's first request for the
    session bus answers `delay_ms` late (tests/shell/late_bus_shim.c, its path in
    VORN_TEST_LATE_BUS_SHIM): its watcher learns of the tray host before it has
    its bus, as it now and then does on a loaded machine."""
    shim = os.environ.get("VORN_TEST_LATE_BUS_SHIM", "")
    check(os.path.isfile(shim), f"VORN_TEST_LATE_BUS_SHIM names no shim: {shim!r}")
    env.vars["LD_PRELOAD"] = ":".join(p for p in (env.vars.get("LD_PRELOAD"), shim) if p)
    env.vars["VORN_TEST_INDICATOR_BUS_DELAY_MS"] = str(delay_ms)


class WindowManager:
    """Openbox on the test's display, up once it published its EWMH check window:
    it stacks the windows and gives the keyboard focus, as a desktop does. On a
    loaded machine its start alone has taken over half a minute."""

    def __init__(self):
        exe = shutil.which("openbox")
        check(exe, "needs openbox (scripts/packages-test.txt)")
        self.proc = subprocess.Popen([exe], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("the window manager", lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
            text=True).stdout, timeout=90)

    def close(self):
        self.proc.kill()
        self.proc.wait()


class TrayHost:
    """The fake status-notifier watcher; `item` is (bus name, object path) once
    the program registered its tray icon."""

    def __init__(self, env, timeout=30):
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_tray_host.py")],
                                     stdout=subprocess.PIPE, text=True, env=env.vars)
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready or self.proc.stdout.readline().strip() != "ready":
            self.close()
            raise AssertionError(f"the tray host owned no name within {timeout} s")
        self.env = env
        self.item = None

    # A margin for a busy machine: the tray icon comes only after GTK's start-up.
    # `pids`: the program's processes, whose main thread a failed wait shows on
    # stderr.
    def wait_item(self, timeout=45, pids=()):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready:
            raise AssertionError(f"the program registered no tray icon in {timeout} s "
                                 f"({self._why_no_item(pids)})")
        line = self.proc.stdout.readline().split()
        assert len(line) == 2, f"no tray item registered: {line}"
        self.item = tuple(line)
        return self.item

    def _why_no_item(self, pids):
        """What the log, the bus and the program's main thread say about a tray icon
        that never registered."""
        from gi.repository import Gio, GLib
        said = [line for line in log_text(self.env).splitlines() if "tray" in line.lower()]
        notes = [f"its log on the tray: {said}"]
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        def ask(name, path, iface, method, args):
            return bus.call_sync(name, path, iface, method, args, None,
                                 Gio.DBusCallFlags.NO_AUTO_START, 5000, None).unpack()
        try:
            ask("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.kde.StatusNotifierWatcher", "ProtocolVersion")))
            notes.append("the tray host answers")
        except GLib.Error as e:
            notes.append(f"the tray host does not answer: {e.message}")
        for name in ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "ListNames", None)[0]:
            if not name.startswith(":"):
                continue
            with contextlib.suppress(GLib.Error):
                pid = ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)))[0]
                if pid in pids:
                    xml = ask(name, "/org/ayatana/NotificationItem", "org.freedesktop.DBus."
                              "Introspectable", "Introspect", None)[0]
                    notes.append(f"the program's connection {name} exports an item: "
                                 f"{'<node name=' in xml}")
        for pid in pids:
            stack = subprocess.run(["timeout", "60", "gdb", "-p", str(pid), "-batch", "-ex", "bt"],
                                   capture_output=True, text=True).stdout
            print(f"the program's main thread ({pid}):\n{stack}", file=sys.stderr, flush=True)
        return "; ".join(notes)

    def close(self):
        self.proc.kill()
        self.proc.wait()


class Notifications:
    """The fake notification server (fake_notifications.py) on the session bus
    of `address` (the run's own when None), up once it owns its name; it tells
    `capabilities` (["body"] when None) to GetCapabilities."""

    def __init__(self, env, address=None, timeout=30, capabilities=None):
        bus = {"DBUS_SESSION_BUS_ADDRESS": address} if address else {}
        if capabilities:
            bus["FAKE_NOTIFICATIONS_CAPABILITIES"] = ",".join(capabilities)
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_notifications.py")],
                                     stdout=subprocess.PIPE, text=True, env=dict(env.vars, **bus))
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        if not ready or self.proc.stdout.readline().strip() != "ready":
            self.close()
            raise AssertionError(f"the notification server owned no name within {timeout} s")

    def calls(self):
        """The Notify calls received so far and not yet read. The server prints a
        call before it answers it, so a caller that has its answer finds it here."""
        out = []
        while select.select([self.proc.stdout], [], [], 0)[0]:
            line = self.proc.stdout.readline()
            if not line:
                break
            out.append(json.loads(line))
        return out

    def close(self):
        self.proc.kill()
        self.proc.wait()


class TrayMenu:
    """Reads and clicks the tray icon's menu over the session bus."""

    def __init__(self, item):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.name, path = item
        menu = self.call(path, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")))[0]
        self.menu_path = menu

    def call(self, path, iface, method, args):
        return self.bus.call_sync(self.name, path, iface, method, args, None,
                                  self.Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def items(self):
        """[(id, label)] of the top level, in order."""
        def layout():
            _, (_, _, children) = self.call(self.menu_path, "com.canonical.dbusmenu", "GetLayout",
                                            self.GLib.Variant("(iias)", (0, -1, [])))
            return [(c[0], c[1].get("label", "")) for c in children]
        return wait_until("the tray menu", layout)

    def click(self, label, ends_program=False):
        ids = [i for i, text in self.items() if text == label]
        assert ids, f"no menu item {label}"
        try:
            self.call(self.menu_path, "com.canonical.dbusmenu", "Event",
                      self.GLib.Variant("(isvu)", (ids[0], "clicked", self.GLib.Variant("i", 0), 0)))
        except self.GLib.Error as e:
            # An item that ends the program may end it before the menu's answer to
            # the click is sent; the caller checks that the program ended.
            if not (ends_program and e.matches(self.Gio.dbus_error_quark(),
                                               self.Gio.DBusError.NO_REPLY)):
                raise


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Session:
    """One WebKitWebDriver session with the program."""

    # The driver picks the port of the program's inspector server itself (bind to
    # port 0, close, pass the number on) and then connects to that port until
    # something answers. When another process takes the number in between, the
    # program runs without its inspector server, the driver waits on the other
    # process for ever and the new session never answers. Nothing outside the
    # driver can choose that port, so a session start that outlasts its bound
    # ends this driver and its program and starts both again on new numbers.
    START_TIMEOUT = 40

    def __init__(self, program, env, attempts=3, binary=None):
        self.program = program
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary or program, "args": ["--automation"]}}}}
        for attempt in range(1, attempts + 1):
            self._start_driver(env)
            try:
                self.id = self.request("POST", "/session", caps,
                                       timeout=self.START_TIMEOUT)["value"]["sessionId"]
                break
            except TimeoutError:
                seen = self._inspector_port_owner(program)
                if seen == "the program is not running":
                    seen += f"; its log ends: {log_text(env).splitlines()[-3:]}"
                self._end_driver(program)
                print(f"note: session start {attempt} of {attempts} timed out after "
                      f"{self.START_TIMEOUT} s ({seen})", file=sys.stderr, flush=True)
        else:
            raise AssertionError(f"no driver session started in {attempts} tries")
        wait_until("the page", lambda: self.run("return document.readyState") == "complete")

    def _inspector_port_owner(self, program):
        """Who listens on the inspector port the driver gave the program: for the note
        a timed-out start leaves."""
        pids = self.program_pids(program)
        if not pids:
            return "the program is not running"
        try:
            with open(f"/proc/{pids[0]}/environ", "rb") as f:
                vars_ = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
            port = int(vars_[b"WEBKIT_INSPECTOR_SERVER"].rsplit(b":", 1)[1])
        except (OSError, KeyError, ValueError):
            return "the program's inspector port is unknown"
        inodes = set()
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if int(fields[1].split(":")[1], 16) == port and fields[3] == "0A":
                    inodes.add(fields[9])
        if not inodes:
            return f"nothing listens on the inspector port {port}"
        mine = set()
        with contextlib.suppress(OSError):
            for fd in os.listdir(f"/proc/{pids[0]}/fd"):
                with contextlib.suppress(OSError):
                    mine.add(os.readlink(f"/proc/{pids[0]}/fd/{fd}"))
        if any(f"socket:[{i}]" in mine for i in inodes):
            return f"the program listens on the inspector port {port}"
        return f"another process listens on the inspector port {port}"

    def _end_driver(self, program):
        # The driver leaves a program whose session never started running when it
        # is stopped, so the program goes first.
        for pid in self.program_pids(program):
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, 9)
        self.driver.kill()
        self.driver.wait()

    def _start_driver(self, env, attempts=3):
        # The free port can be taken by another test's server before the driver binds
        # it; the driver then exits at once, and another port is tried.
        for _ in range(attempts):
            self.port = free_port()
            self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"],
                                           env=env.vars, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
            self.base = f"http://127.0.0.1:{self.port}"

            def ready():
                if self.driver.poll() is not None:
                    return "exited"
                return self.request("GET", "/status")["value"]["ready"]

            if wait_until("the driver", ready) is True:
                return
        raise AssertionError(f"the driver exited at start on {attempts} ports")

    def request(self, method, path, body=None, timeout=30):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read())
        except urllib.error.HTTPError as e:
            raise AssertionError(f"{method} {path}: {e.read().decode()}") from None
        except urllib.error.URLError as e:
            if isinstance(e.reason, TimeoutError):
                raise e.reason from None
            raise

    def run(self, script, *args):
        return self.request("POST", f"/session/{self.id}/execute/sync",
                            {"script": script, "args": list(args)})["value"]

    def run_async(self, script, *args):
        return self.request("POST", f"/session/{self.id}/execute/async",
                            {"script": script, "args": list(args)})["value"]

    def find(self, css, using="css selector"):
        """The WebDriver reference of the first element matching `css` (or another
        locator of the strategy `using`)."""
        value = self.request("POST", f"/session/{self.id}/element",
                             {"using": using, "value": css})["value"]
        return next(iter(value.values()))

    def click(self, css, using="css selector"):
        """A real click, at the element's centre, through the driver's input events."""
        self.request("POST", f"/session/{self.id}/element/{self.find(css, using)}/click", {})

    def click_xpath(self, xpath):
        """A real click on the first element `xpath` finds."""
        self.click(xpath, "xpath")

    def type_text(self, css, text):
        """Types `text` into the element through the driver's key events."""
        self.request("POST", f"/session/{self.id}/element/{self.find(css)}/value", {"text": text})

    def text(self, css):
        """The text of the first element matching `css`; None when there is none."""
        return self.run("const e = document.querySelector(arguments[0]); return e && e.textContent",
                        css)

    def texts(self, css):
        """The texts of every element matching `css`, in document order."""
        return self.run("return [...document.querySelectorAll(arguments[0])].map(e => e.textContent)",
                        css)

    def call(self, message_text):
        """Posts a raw bridge message; returns the reply text."""
        return self.run_async(
            "const done = arguments[arguments.length - 1];"
            "window.webkit.messageHandlers.vorn.postMessage(arguments[0])"
            ".then(done, e => done('rejected: ' + e));", message_text)

    def fetch(self, url, headers=None):
        return self.run_async(
            "const done = arguments[arguments.length - 1];"
            "fetch(arguments[0], {headers: arguments[1] || {}}).then(async r => {"
            "  const b = new Uint8Array(await r.arrayBuffer());"
            "  done({status: r.status, type: r.headers.get('content-type'),"
            "        csp: r.headers.get('content-security-policy'),"
            "        range: r.headers.get('content-range'),"
            "        body: Array.from(b)});"
            "}, e => done({error: String(e)}));", url, headers or {})

    def program_pids(self, program):
        """The program's processes started by this session's driver (other tests
        may run their own copies at the same time)."""
        out = []
        for pid in os.listdir("/proc"):
            if pid.isdigit():
                try:
                    if proc_stat(pid).parent == self.driver.pid and \
                            os.readlink(f"/proc/{pid}/exe") == os.path.realpath(program):
                        out.append(int(pid))
                except OSError:
                    pass
        return out

    def close(self, timeout=5):
        """Ends the session, the driver and the program. The program can outlive
        both (the driver does not wait for it), and a next start on the same
        folders would hand over to it and end at once; so its processes get
        `timeout` seconds to end, and are then killed."""
        pids = self.program_pids(self.program)
        try:
            self.request("DELETE", f"/session/{self.id}")
        except Exception:
            pass
        self.driver.terminate()
        self.driver.wait(timeout=10)
        end = time.monotonic() + timeout
        while (left := [p for p in pids if is_program(p, self.program)]) and time.monotonic() < end:
            time.sleep(0.05)
        for pid in left:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, 9)


def is_program(pid, program):
    """Whether `pid` is a live (not ended) process of the executable `program`."""
    try:
        return proc_stat(pid).state != "Z" and os.readlink(f"/proc/{pid}/exe") == os.path.realpath(program)
    except OSError:
        return False


def stop_process(pid, timeout=5):
    """SIGSTOP to `pid`, and back once each of its threads has stopped: kill()
    returns before the threads stop, and on a loaded machine one of them went on
    to append to the log after the caller had read it."""
    os.kill(pid, signal.SIGSTOP)

    def stopped():
        for tid in os.listdir(f"/proc/{pid}/task"):
            with contextlib.suppress(FileNotFoundError):
                if proc_stat(pid, tid).state not in ("T", "t"):
                    return False
        return True
    wait_until(f"process {pid} to stop", stopped, timeout=timeout, step=0.01)


def check(cond, text):
    if not cond:
        raise AssertionError(text)


@contextlib.contextmanager
def with_tray(program, env):
    """A driver session with the fake tray host running; yields (session, menu)."""
    host = TrayHost(env)
    s = None
    try:
        s = Session(program, env)
        yield s, TrayMenu(host.wait_item(pids=s.program_pids(program)))
    finally:
        if s:
            s.close()
        host.close()


def post_close(s):
    """Asks the window to close without waiting for the reply: the page (or
    the whole program) may be gone before it comes."""
    try:
        s.run("window.webkit.messageHandlers.vorn.postMessage("
              "'{\"id\":9,\"cmd\":\"plugin:window|close\",\"args\":{}}'); return null")
    except AssertionError:
        pass


def log_text(env):
    try:
        with open(os.path.join(env.data_dir, "logs", "quor.log"), encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def main_window_mapped():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return any(" 1280x820+" in line for line in tree.splitlines())


def main_windows():
    """[(X window id, mapped)] of the main windows (1280x820, the product's title)
    on the display, shown or hidden: a second copy's window counts too."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    out = []
    for line in tree.splitlines():
        if " 1280x820+" in line and f'"{TITLE}"' in line:
            wid = line.split()[0]
            info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
            out.append((wid, "Map State: IsViewable" in info))
    return out


def read_config(env):
    """(text, [(key, value)] in file order) of config.json; None while there is none."""
    path = os.path.join(env.data_dir, "config.json")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    return text, json.loads(text, object_pairs_hook=list)


class StallServer:
    """Accepts connections on 127.0.0.1 and never answers: a mirror that stalls
    before its headers. `accepted` counts the connections."""

    def __init__(self):
        import threading
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(128)
        self.port = self.sock.getsockname()[1]
        self.held = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)

    @property
    def accepted(self):
        return len(self.held)

    def close(self):
        self.sock.close()
        for c in self.held:
            c.close()


class ScenarioPeer:
    """A fake peer of tests/peers run by this test: it answers from a scenario
    file it re-reads and logs each request as a JSON line."""

    def _make_dir(self, env, name):
        self.dir = os.path.join(env.root, name)
        os.makedirs(self.dir)
        self.scenario = os.path.join(self.dir, "scenario.json")
        self.log = os.path.join(self.dir, "requests.jsonl")
        self.set_routes({})

    def set_routes(self, routes):
        tmp = self.scenario + ".tmp"
        with open(tmp, "w") as f:
            json.dump({"routes": routes}, f)
        os.replace(tmp, self.scenario)

    def requests(self):
        try:
            with open(self.log) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def close(self):
        self.proc.kill()
        self.proc.wait()


class FakeLeagueClient(ScenarioPeer):
    """The fake League client of tests/peers as a process of this test, with a
    certificate chain made here (openssl) and a scenario file it re-reads."""

    PUUID = "8c2a6f3e-1b7d-5e39-9a0c-7c1d2e3f4a5b"
    HISTORY = f"GET /lol-match-history/v1/products/lol/{PUUID}/matches"

    def __init__(self, exe, env, name="lcu", token="quit-test-token", ca_from=None):
        """`ca_from`: another fake whose root signs this one's certificate too,
        for a test that runs two (the program trusts one root)."""
        self._make_dir(env, name)
        d = self.dir
        ossl = lambda *a: subprocess.run(["openssl", *a], cwd=d, check=True, capture_output=True)
        if ca_from:
            for part in ("root.pem", "root.key"):
                shutil.copy(os.path.join(ca_from.dir, part), d)
        else:
            ossl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key", "-out",
                 "root.pem", "-days", "2", "-subj", "/CN=vorn test root")
        ossl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "leaf.key", "-out", "leaf.csr",
             "-subj", "/CN=127.0.0.1")
        with open(os.path.join(d, "ext"), "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        ossl("x509", "-req", "-in", "leaf.csr", "-CA", "root.pem", "-CAkey", "root.key",
             "-set_serial", "2", "-out", "leaf.pem", "-days", "2", "-sha256", "-extfile", "ext")
        self.root_ca = os.path.join(d, "root.pem")
        self.port = free_port()
        ready = os.path.join(d, "ready")
        self.proc = subprocess.Popen(
            [exe, f"--app-port={self.port}", f"--remoting-auth-token={token}",
             "--rso_platform_id=EUW1", f"--cert={d}/leaf.pem", f"--key={d}/leaf.key",
             f"--scenario={self.scenario}", f"--request-log={self.log}", f"--ready-file={ready}"])
        self.pid = self.proc.pid
        wait_until("the fake League client", lambda: os.path.exists(ready))


class FakeWeb(ScenarioPeer):
    """The fake web server of tests/peers (statistics site, mirror, content
    server) over plain HTTP, answering from a scenario this test rewrites."""

    def __init__(self, exe, env, name="web"):
        self._make_dir(env, name)
        d = self.dir
        ready = os.path.join(d, "ready")
        self.proc = subprocess.Popen([exe, "--port=0", f"--scenario={self.scenario}",
                                      f"--request-log={self.log}", f"--ready-file={ready}",
                                      f"--fixtures={d}"], stdout=subprocess.DEVNULL)
        self.port = int(wait_until("the fake web server", lambda: os.path.exists(ready) and
                                   open(ready).read().strip()))
        self.base = f"http://127.0.0.1:{self.port}"


def bridge_call(s, cmd, args=None):
    """One command over the page's bridge; the parsed reply."""
    return json.loads(s.call(json.dumps({"id": 1, "cmd": cmd, "args": args or {}},
                                        ensure_ascii=False)))


def record_events(s, name):
    """From now on, the payload texts of the `name` events that reach the page,
    in order, are kept for `recorded_events`."""
    s.run("const [name] = arguments; const page = window.__VORN_IPC__;"
          "window.__recorded = [];"
          "window.__VORN_IPC__ = {dispatch(e, p) {"
          " if (e === name) window.__recorded.push(p); page.dispatch(e, p); }};"
          "return null", name)


def recorded_events(s):
    """The payload texts that record_events kept, oldest first."""
    return s.run("return window.__recorded")


def use_client(s, lcu, timeout=30):
    """Selects this test's fake League client (the machine may run others) and
    waits until the status shows it connected."""
    got = bridge_call(s, "select_lcu_client", {"pid": lcu.pid})
    check(got["ok"], f"select: {got}")
    wait_until("the connection to the fake client", lambda: (
        st := bridge_call(s, "get_lcu_status")["data"]) and st["connected"] and st["pid"] == lcu.pid,
        timeout=timeout)


def run_cases(cases):
    """The command line of a test file: --program, the peers' executables and
    the names of the cases to run (all when none is named). Each case gets a
    fresh Env, which carries the peers' paths."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--fake-lcu", help="the fake League client (LeagueClientUx of tests/peers)")
    ap.add_argument("--fake-web", help="the fake web server (fake_web of tests/peers)")
    ap.add_argument("--locale", help="the program's locale, such as zh_CN.UTF-8 (made for the run)")
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    program = os.path.realpath(a.program)
    failed = 0
    for name in a.cases or cases:
        env = Env()
        env.fake_lcu, env.fake_web = a.fake_lcu, a.fake_web
        try:
            if a.locale:
                env.use_locale(a.locale)
            cases[name](program, env)
            print(f"PASS {name}")
        except Exception as e:
            failed += 1
            print(f"FAIL {name}: {e}")
        finally:
            env.close()
    return 1 if failed else 0


def flight_page(chunks):
    """A page of the statistics site streaming `chunks` as its flight data, in order."""
    calls = "".join(f"<script>self.__next_f.push([1,{json.dumps(c, ensure_ascii=False)}])</script>"
                    for c in chunks)
    return f"<!DOCTYPE html><html><body><div>[not data]</div>{calls}</body></html>"
