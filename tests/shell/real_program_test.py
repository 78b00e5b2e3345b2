#!/usr/bin/python3
"""Tests of the real program: vorn runs under Xvfb with its own data and cache
folders and is driven through WebKitWebDriver (the program allows automation
with --automation).

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.

The page is driven with raw bridge messages, so the tests hold for whichever
page bundle is embedded."""
import json
import os
import signal
import subprocess
import sys
import time
import urllib.request

from program_support import (HERE, TITLE, FakeLeagueClient, Session, StallServer, TrayHost, TrayMenu,
                             check, log_text, main_window_mapped, png_bytes, post_close, read_config,
                             record_events, recorded_events, run_cases, use_client, use_late_bus_shim,
                             wait_until, with_tray)

def case_page_loads(program, env):
    s = Session(program, env)
    try:
        check(s.run("return document.title") == TITLE, "title")
        check(s.run("return location.href").startswith("vorn://localhost/"), "origin")
        check(s.run("return window.__VORN_WINDOW_LABEL__") == "main", "window label")
        check(s.run("return !!document.getElementById('root')"), "page shell")
        check(s.run("return typeof window.__VORN_IPC__?.dispatch") == "function", "page bridge")
    finally:
        s.close()


def case_session_start_port_taken(program, env):
    """Another process takes the inspector port the driver chose before the program
    binds it (inspector_port_taker.py does so on the first start): the session
    starts all the same, with a second driver and program."""
    mark = os.path.join(env.root, "taken")
    env.vars.update({"TAKEN_MARK": mark, "TAKEN_PROGRAM": program})
    try:
        s = Session(program, env, binary=os.path.join(HERE, "inspector_port_taker.py"))
        try:
            check(os.path.exists(mark), "the inspector port was never taken")
            check(s.run("return document.title") == TITLE, "title")
        finally:
            s.close()
    finally:
        with open(mark) as f:
            os.kill(int(f.read()), 9)


def case_bridge_replies(program, env):
    s = Session(program, env)
    try:
        cases = [
            ("app info", {"id": 1, "cmd": "get_app_info", "args": {}},
             '{"id":1,"ok":true,"data":{"name":"沃恩助手","version":"0.1.0"}}'),
            ("unknown command", {"id": 2, "cmd": "no_such_command", "args": {}},
             '{"id":2,"ok":false,"error":"command no_such_command not found"}'),
            ("args not an object", {"id": 3, "cmd": "get_app_info", "args": [1]},
             '{"id":3,"ok":false,"error":"invalid call message: args must be an object"}'),
            ("no cmd", {"id": 4, "args": {}},
             '{"id":4,"ok":false,"error":"invalid call message: cmd must be a text"}'),
            ("window op outside the rules", {"id": 5, "cmd": "plugin:window|set_size", "args": {}},
             '{"id":5,"ok":false,"error":"Command plugin:window|set_size not allowed by ACL"}'),
            ("other shell interface", {"id": 6, "cmd": "plugin:shell|open", "args": {}},
             '{"id":6,"ok":false,"error":"Command plugin:shell|open not allowed by ACL"}'),
            ("allowed window op", {"id": 7, "cmd": "plugin:window|set_focus", "args": {}},
             '{"id":7,"ok":true,"data":null}'),
        ]
        for name, message, want in cases:
            got = s.call(json.dumps(message, ensure_ascii=False))
            check(got == want, f"{name}: got {got!r}, want {want!r}")
        got = s.call("{not json")
        check(json.loads(got)["ok"] is False, f"bad JSON: {got}")
        got = s.run_async("const done = arguments[0];"
                          "window.webkit.messageHandlers.vorn.postMessage(42).then(done, e => done('rejected'));")
        check(json.loads(got)["ok"] is False, f"non-text message: {got}")
    finally:
        s.close()


def case_page_shell_policy(program, env):
    s = Session(program, env)
    try:
        # The page shell, told by what the page cannot change: its module script.
        shell_of = ("const m = document.querySelector('script[type=module]');"
                    "return [m && m.getAttribute('src'), !!document.getElementById('root')]")
        home = s.run(shell_of)
        check(home[0] and home[1], f"page shell at start: {home}")
        # The page's policy allows no fetch of its own origin (connect-src), so
        # the header is read back through the policy the document enforces:
        # a refused inline script reports the policy it broke. An allowed one
        # runs at once, on insertion. Only the probe's own report counts: the
        # page may break its policy in other ways while it runs.
        probe = (
            "const done = arguments[0];"
            "document.addEventListener('securitypolicyviolation', e => {"
            "  if (e.blockedURI === 'inline' && e.effectiveDirective.startsWith('script-src'))"
            "    done({policy: e.originalPolicy, ran: window.__inlineRan === true});"
            "});"
            "const el = document.createElement('script');"
            "el.textContent = 'window.__inlineRan = true';"
            "document.head.appendChild(el);"
            "if (window.__inlineRan === true) done({ran: true, policy: null});")
        for path in ("/career", "/no/such/file", "/career/"):
            s.request("POST", f"/session/{s.id}/url", {"url": "vorn://localhost" + path})
            wait_until(path, lambda: s.run("return document.readyState") == "complete")
            check(s.run("return location.pathname") == path, f"{path}: not shown")
            check(s.run(shell_of) == home, f"{path}: not the page shell")
            got = s.run_async(probe)
            check(got["ran"] is False, f"{path}: an inline script ran despite the policy")
            csp = got["policy"] or ""
            check(csp.startswith("default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' asset:"),
                  f"{path}: policy {csp!r}")
            script_src = [d for d in csp.split("; ") if d.startswith("script-src ")]
            check(len(script_src) == 1 and script_src[0].startswith("script-src 'self' 'sha256-"),
                  f"{path}: script-src in {csp!r}")
    finally:
        s.close()


def case_asset_scheme(program, env):
    images = os.path.join(env.cache_dir, "quor-images", "champion")
    os.makedirs(images)
    cached = os.path.join(images, "103.png")
    with open(cached, "wb") as f:
        f.write(png_bytes(3, 2))
    os.makedirs(env.data_dir, exist_ok=True)
    data_file = os.path.join(env.data_dir, "logo.png")
    with open(data_file, "wb") as f:
        f.write(png_bytes(5, 5))
    escape = os.path.join(env.cache_dir, "quor-images", "..", "..", "..", "data",
                          "local.quor.app", "logo.png")
    link = os.path.join(images, "7.png")
    os.symlink(data_file, link)
    s = Session(program, env)
    try:
        load = ("const done = arguments[1]; const img = new Image();"
                "img.onload = () => done(img.naturalWidth + 'x' + img.naturalHeight);"
                "img.onerror = () => done('refused'); img.src = arguments[0];")
        cases = [("cached image", cached, "3x2"), ("data folder", data_file, "refused"),
                 ("dot-dot escape", escape, "refused"), ("symlink out", link, "refused")]
        for name, path, want in cases:
            url = "asset://localhost/" + urllib.request.quote(path, safe="")
            got = s.run_async(load, url)
            check(got == want, f"{name}: got {got}, want {want}")
    finally:
        s.close()



def case_navigation_refused(program, env):
    s = Session(program, env)
    try:
        s.run("window.__stayed = true; location.href = 'https://example.com/'; return null")
        # The program logs each refusal once it has decided.
        wait_until("the refusal", lambda: "navigation refused: https://example.com/" in log_text(env))
        check(s.run("return window.__stayed === true && location.href").startswith(
            "vorn://localhost/"), "left the page")
        check(s.run("return window.open('https://example.com/') === null"), "new window opened")
        check(s.run("return document.readyState") == "complete", "page gone")
    finally:
        s.close()


def case_close_hides_with_tray(program, env):
    with with_tray(program, env) as (s, _):
        check(s.run("return document.visibilityState") == "visible", "visible at start")
        got = s.call('{"id":1,"cmd":"plugin:window|close","args":{}}')
        check(got == '{"id":1,"ok":true,"data":null}', f"close: {got}")
        wait_until("the window to hide", lambda: s.run("return document.visibilityState") == "hidden")
        check(s.program_pids(program), "the program ended on close")
        s.call('{"id":2,"cmd":"plugin:window|show","args":{}}')
        wait_until("the window to show", lambda: s.run("return document.visibilityState") == "visible")


def close_goes_ahead(s, menu, program):
    """With close to tray off: a close request closes the main window, and the
    tray keeps the program until its "quit"."""
    post_close(s)
    wait_until("the main window to close", lambda: not main_window_mapped())
    # The tray still reaches the program: it keeps running until "quit".
    check(s.program_pids(program), "the program ended although the tray is there")
    menu.click("显示 沃恩助手")  # no main window any more: nothing happens
    check(s.program_pids(program), "the program ended on show")
    menu.click("退出", ends_program=True)
    wait_until("the program to end", lambda: not s.program_pids(program))


def case_close_with_setting_off(program, env):
    with with_tray(program, env) as (s, menu):
        got = s.call('{"id":1,"cmd":"set_general_settings","args":'
                     '{"cfg":{"minimizeToTray":false,"logLevel":"info"}}}')
        check(got == '{"id":1,"ok":true,"data":null}', f"setting: {got}")
        close_goes_ahead(s, menu, program)


# config.json as the program writes it with default settings: its keys in file order.
CONFIG_DEFAULTS = [
    ("autoAccept", False), ("autoAcceptDelay", 0), ("autoReconnect", False), ("autoPick", False),
    ("autoComplete", False), ("autoPickDefault", []), ("autoPickTop", []), ("autoPickJug", []),
    ("autoPickMid", []), ("autoPickBot", []), ("autoPickSup", []), ("autoBan", False),
    ("autoBanDelay", 0), ("autoBanDefault", []), ("autoBanTop", []), ("autoBanJug", []),
    ("autoBanMid", []), ("autoBanBot", []), ("autoBanSup", []), ("autoAcceptCeilSwap", False),
    ("autoAcceptChampTrade", False), ("autoMayhemBenchSwap", False),
    ("mayhemBenchSwapChampionId", 0), ("mayhemBenchSwapBackupIds", []),
    ("lobbyName", "VORN Practice"), ("lobbyPassword", ""), ("minimizeToTray", True),
    ("logLevel", "info"),
]



def case_settings_page_toggle(program, env):
    toggle = ".settings-page .settings-toggle"
    box = toggle + " input[type=checkbox]"
    with with_tray(program, env) as (s, menu):
        wait_until("the sidebar", lambda: s.run("return !!document.querySelector("
                                                "'.nav-item[data-route=settings]')"))
        s.click(".nav-item[data-route=settings]")
        wait_until("the settings page", lambda: s.run(f"return !!document.querySelector('{box}')"))
        check(s.run(f"return document.querySelector('{box}').checked") is True,
              "close to tray is not shown on by default")
        check(read_config(env) is None, "config.json written before any change")
        # Off, back on, off again: the last leaves the program closing for real.
        for want in (False, True, False):
            s.click(toggle)
            got = wait_until(f"config.json with minimizeToTray {want}",
                             lambda: (c := read_config(env)) and dict(c[1]).get("minimizeToTray") is want and c)
            text, pairs = got
            expected = [(k, want if k == "minimizeToTray" else v) for k, v in CONFIG_DEFAULTS]
            check(pairs == expected, f"after setting {want}: {pairs}")
            # Two-space indent, one member a line, non-ASCII raw, no final line break.
            check(text == json.dumps(dict(pairs), indent=2, ensure_ascii=False),
                  f"after setting {want}: not the file's form: {text!r}")
            # The switch shows the saved value once the save is answered.
            shown = ("const b = document.querySelector(arguments[0]);"
                     "const state = document.querySelector('.settings-save-state');"
                     "return [b.disabled, state.classList.contains('saved'), b.checked]")
            wait_until(f"the switch to show {want}", lambda: s.run(shown, box) == [False, True, want])
        close_goes_ahead(s, menu, program)


def case_close_without_tray_ends(program, env):
    s = Session(program, env)
    try:
        check(s.program_pids(program), "program running")
        post_close(s)
        wait_until("the program to end", lambda: not s.program_pids(program))
    finally:
        s.close()


def case_tray_menu(program, env):
    with with_tray(program, env) as (s, menu):
        labels = [label for _, label in menu.items()]
        check(labels == ["显示 沃恩助手", "战绩", "查询", "对局", "设置", "退出"], f"menu: {labels}")
        # Events are recorded on their way to the page. Others come at any time
        # (the client status, whenever it changes), so only navigate events count.
        record_events(s, "quor://navigate")
        s.call('{"id":1,"cmd":"plugin:window|hide","args":{}}')
        wait_until("hidden", lambda: s.run("return document.visibilityState") == "hidden")
        menu.click("战绩")
        wait_until("the navigate event", lambda: recorded_events(s) == ['"career"'])
        wait_until("the window to show", lambda: s.run("return document.visibilityState") == "visible")


def case_tray_quit(program, env):
    host = TrayHost(env)
    proc = subprocess.Popen([program], env=env.vars)
    try:
        menu = TrayMenu(host.wait_item())
        menu.click("退出", ends_program=True)
        try:
            code = proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"exit code {code}")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        host.close()


def start_to_tray(program, env, host):
    """A start up to its tray icon's registration with `host`: the process, the
    registered item and the file that holds what it prints on standard error."""
    err_path = os.path.join(env.root, "stderr.txt")
    with open(err_path, "w") as err:
        proc = subprocess.Popen([program], env=env.vars, stdout=subprocess.DEVNULL, stderr=err)
    try:
        return proc, host.wait_item(pids=[proc.pid]), err_path
    except BaseException:
        proc.kill()
        proc.wait()
        raise


def criticals(err_path):
    with open(err_path, encoding="utf-8", errors="replace") as f:
        return [line for line in f.read().splitlines() if "CRITICAL" in line]


def case_sigterm_quits_without_a_critical(program, env):
    """100 starts, each ended by SIGTERM once its tray icon registered (the
    tray host already there, as on a desktop): each ends with 0 and none prints
    a GLib critical."""
    for i in range(100):
        host = TrayHost(env)
        try:
            proc, _, err_path = start_to_tray(program, env, host)
            proc.send_signal(signal.SIGTERM)
            try:
                code = proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                code = proc.wait()
        finally:
            host.close()
        found = criticals(err_path)
        check(code == 0 and not found, f"quit {i + 1}: exit code {code}, criticals {found}")


def case_tray_icon_when_its_bus_comes_late(program, env):
    """The indicator library's session bus comes 1.5 s late (the shim), so it
    learns of the tray host first and its item cannot register. The program
    makes the icon again under a new id: that item registers, its menu quits
    the program, nothing is printed as a critical and the log says why."""
    use_late_bus_shim(env, 1500)
    host = TrayHost(env)
    proc = None
    try:
        proc, item, err_path = start_to_tray(program, env, host)
        check(item[1].endswith("/quor_tray_1"), f"registered item: {item}")
        check("the icon is made again" in log_text(env), f"log: {log_text(env)[-2000:]}")
        TrayMenu(item).click("退出", ends_program=True)
        code = proc.wait(timeout=30)
        check(code == 0, f"exit code {code}")
        found = criticals(err_path)
        check(not found, f"criticals: {found}")
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        host.close()


def case_unchanged_status_not_handed_again(program, env):
    """Connected to the fake client, the status stays as it is: the program reads
    the summoner again every 10 s and builds the status every 2 s, but the page
    is handed it only when it changes. Over two more reads of the summoner (ten
    status rounds and more) the page got no status twice in a row, and the last
    one it got is the connected one."""
    check(env.fake_lcu, "needs --fake-lcu")
    lcu = FakeLeagueClient(env.fake_lcu, env)
    env.vars["VORN_LCU_ROOT_CA"] = lcu.root_ca
    s = None
    try:
        s = Session(program, env)
        record_events(s, "lcu://status")
        use_client(s, lcu)
        reads = lambda: [r for r in lcu.requests() if r["path"] == "/lol-summoner/v1/current-summoner"]
        after = len(reads())
        wait_until("two more reads of the summoner", lambda: len(reads()) >= after + 2, timeout=60)
        got = recorded_events(s)
        repeats = [a for a, b in zip(got, got[1:]) if a == b]
        check(got and not repeats, f"statuses handed to the page: {got}")
        last = json.loads(got[-1])
        check(last.get("connected") is True and last.get("pid") == lcu.pid, f"last status: {last}")
    finally:
        if s:
            s.close()
        lcu.close()


def case_tray_quit_with_work_in_flight(program, env):
    """Quit from the tray while a history sync, a runtime-loop request and
    sixteen image downloads wait on peers that never answer: the process has
    ended, with exit code 0, by the first check a second after the click."""
    check(env.fake_lcu, "needs --fake-lcu")
    mirror = StallServer()
    lcu = FakeLeagueClient(env.fake_lcu, env)
    # The driver starts the program through this wrapper, which records the
    # program's pid and exit code.
    exit_file = os.path.join(env.root, "exit-code")
    pid_file = os.path.join(env.root, "pid")
    wrapper = os.path.join(env.root, "run-program")
    with open(wrapper, "w") as f:
        f.write(f'#!/bin/sh\n"{program}" "$@" &\necho $! > "{pid_file}"\nwait $!\n'
                f'echo $? > "{exit_file}.tmp"\nmv "{exit_file}.tmp" "{exit_file}"\n')
    os.chmod(wrapper, 0o755)
    env.vars.update({"VORN_LCU_ROOT_CA": lcu.root_ca, "VORN_ASSET_MAIN_HOST": "127.0.0.1",
                     "VORN_WEB_ALLOW_HTTP": "1"})
    history_page = {"status": 200, "json": {"games": {"games": []}}}
    lcu.set_routes({FakeLeagueClient.HISTORY: history_page})
    try:
        with with_tray(wrapper, env) as (s, menu):
            def call(cmd, args):
                return json.loads(s.call(json.dumps({"id": 1, "cmd": cmd, "args": args})))

            got = call("select_lcu_client", {"pid": lcu.pid})
            check(got["ok"], f"select: {got}")
            wait_until("the connection to the fake client", lambda: (
                st := call("get_lcu_status", {})["data"]) and st["connected"] and st["pid"] == lcu.pid,
                timeout=30)
            got = call("get_career_page", {})
            check(got["ok"], f"career page: {got}")

            # From now on the fake answers neither the history nor the phase.
            stalled = dict(history_page, delayMs=60000)
            seen = len(lcu.requests())
            lcu.set_routes({FakeLeagueClient.HISTORY: stalled,
                            "GET /lol-gameflow/v1/gameflow-phase": {"status": 200, "json": "None",
                                                                    "delayMs": 60000}})
            got = call("refresh_career", {"targetPuuid": FakeLeagueClient.PUUID})
            check(got["ok"], f"refresh: {got}")
            for i in range(1, 17):
                message = {"id": 100 + i, "cmd": "cache_asset_image",
                           "args": {"kind": "champion", "assetId": i,
                                    "remoteUrl": f"http://127.0.0.1:{mirror.port}/img/{i}.png"}}
                s.run("window.webkit.messageHandlers.vorn.postMessage(arguments[0]); return null",
                      json.dumps(message))
            later = lambda path: [r for r in lcu.requests()[seen:] if r["path"] == path]
            wait_until("the sync's history request", lambda: later(FakeLeagueClient.HISTORY[4:]))
            wait_until("the runtime loop's phase request",
                       lambda: later("/lol-gameflow/v1/gameflow-phase"))
            wait_until("eight stalled downloads", lambda: mirror.accepted >= 8)

            with open(pid_file) as f:
                pid = int(f.read())
            clicked = time.monotonic()
            menu.click("退出", ends_program=True)
            deadline = clicked + 1.0
            while time.monotonic() < deadline and not os.path.exists(exit_file):
                time.sleep(0.01)
            ended = time.monotonic() - clicked
            check(os.path.exists(exit_file) and not os.path.exists(f"/proc/{pid}"),
                  "the program still runs a second after quit")
            with open(exit_file) as f:
                code = int(f.read())
            check(code == 0, f"exit code {code}")
            print(f"quit to end: {ended * 1000:.0f} ms")
    finally:
        mirror.close()
        lcu.close()


def case_screenshot_not_blank(program, env):
    s = Session(program, env)
    try:
        wait_until("the page text", lambda: s.run("return document.body.innerText.length > 0"))
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                              check=True).stdout
        ids = [line.split()[0] for line in tree.splitlines() if " 1280x820+" in line]
        check(ids, "no 1280x820 window on the screen")
        info = subprocess.run(["xwininfo", "-id", ids[0]], capture_output=True, text=True,
                              check=True).stdout
        corner = [int(l.split(":")[1]) for l in info.splitlines()
                  if "Absolute upper-left" in l]
        check(corner == [320, 130], f"not centred on the 1920x1080 screen: {corner}")
        hints = subprocess.run(["xprop", "-id", ids[0], "WM_NORMAL_HINTS"], capture_output=True,
                               text=True, check=True).stdout
        check("minimum size: 980 by 680" in hints, f"minimum size: {hints}")
        shot = os.path.join(env.root, "main.png")

        def colours():
            # The driver's own screenshot can show a stale frame under Xvfb; an
            # X capture of the window shows what is on screen.
            xwd = subprocess.run(["xwd", "-silent", "-id", ids[0]], capture_output=True,
                                 check=True).stdout
            subprocess.run(["convert", "xwd:-", shot], input=xwd, check=True)
            return int(subprocess.run(["convert", shot, "-format", "%k", "info:"],
                                      capture_output=True, text=True, check=True).stdout)

        # A painted page shows text on its background: many colours, not one.
        wait_until("a painted window", lambda: colours() > 8, timeout=20, step=0.2)
        size = subprocess.run(["identify", "-format", "%w %h", shot], capture_output=True,
                              text=True, check=True).stdout.split()
        check([int(v) for v in size] == [1280, 820], f"window size {size}")
    finally:
        s.close()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
