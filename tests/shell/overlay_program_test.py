#!/usr/bin/python3
"""The in-game ARAM Mayhem overlay in the real program: the fake League client
goes through a champion select into a game, a bare X11 window stands in for the
game (tests/peers/fake_game_window), the grave-accent key is pressed and
released through XTest (xdotool), and the overlay's X window is read back with
xwininfo. The overlay's page is read through the driver, where it is the
second window handle.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.

case_overlay_above_fullscreen_game runs Openbox as the window manager.
case_overlay_follows_game_monitor needs a wider screen that keeps its RandR
monitors (its ctest gives it Xvfb -noreset -screen 0 3840x1200x24): it sets two
monitors itself."""
import json
import os
import re
import select
import subprocess
import sys
import time

from program_support import (FakeLeagueClient, FakeWeb, Session, WindowManager, check, flight_page,
                             run_cases, use_client, wait_until)

SUMMONER_ID = 98123456  # the fake client's current summoner
CHAMPION_ID = 103
CHAMPION_KEY = "ahri"
CHAMPION_NAME = "阿狸"
MAYHEM_QUEUE = 2400
MODE_PAGE = "/zh-cn/lol/modes/aram-mayhem"
CHAMPION_PAGE = f"{MODE_PAGE}/{CHAMPION_KEY}/augments"
OVERLAY_SIZE = (680, 390)  # logical pixels
SCREEN_WIDTH = 1920


# --- the statistics site's pages -------------------------------------------------------------



def mode_page():
    """The mode page: a ranking of 120 champions (the player's among them) and the
    augment suitability table."""
    ranking = [{"key": f"champ-{i}", "name": f"英雄{i}", "champion_id": i, "rank": 121 - i,
                "tier": 1 + i % 4, "win_rate": 0.5} for i in range(1, 121)]
    ranking[CHAMPION_ID - 1].update(key=CHAMPION_KEY, name=CHAMPION_NAME)
    suitability = [{"id": 1001 + i, "champion_ids": [{"id": CHAMPION_ID, "key": CHAMPION_KEY,
                                                      "name": CHAMPION_NAME}]}
                   for i in range(25)]
    return flight_page(['1:{"champions":' + json.dumps(ranking, ensure_ascii=False) + "}",
                        '2:{"data":' + json.dumps(suitability, ensure_ascii=False) + "}"])


def champion_page(count=30):
    """The player's champion page with `count` recommended augments (the overlay shows 24)."""
    augments = [{"id": 1 + i, "key": f"aug-{i}", "name": f"海克斯{i}", "tier": i % 5,
                 "performance": 50.5 + i, "popular": 3,
                 "largeIcon": f"https://img.example/aram-augment/{i}.png"} for i in range(count)]
    return flight_page(['1:{"data":' + json.dumps(augments, ensure_ascii=False) + "}"])


# --- the League client's answers -------------------------------------------------------------

def client_routes(phase, queue):
    """The client in `phase` of a game of `queue`, the player on CHAMPION_ID."""
    session = {"phase": phase, "map": {"id": 12},
               "gameData": {"gameId": 7001, "isCustomGame": False,
                            "queue": {"id": queue, "gameMode": "ARAM", "type": "ARAM"},
                            "teamOne": [{"summonerId": SUMMONER_ID, "championId": CHAMPION_ID}],
                            "teamTwo": []}}
    routes = {"GET /lol-gameflow/v1/gameflow-phase": {"status": 200, "json": phase},
              "GET /lol-gameflow/v1/session": {"status": 200, "json": session}}
    if phase == "ChampSelect":
        routes["GET /lol-champ-select/v1/session"] = {"status": 200, "json": {
            "localPlayerCellId": 0,
            "myTeam": [{"cellId": 0, "championId": CHAMPION_ID, "summonerId": SUMMONER_ID}],
            "theirTeam": [], "actions": [], "benchEnabled": True, "benchChampions": [],
            "timer": {"phase": "BAN_PICK"}}}
    return routes


# --- the X side: the game's window, the key, the overlay's window ----------------------------

class GameWindow:
    """tests/peers/fake_game_window as a process of this test."""

    def __init__(self, env, x, y, width, height, fullscreen=False):
        exe = os.path.join(os.path.dirname(os.path.realpath(env.fake_lcu)), "fake_game_window")
        args = [exe, str(x), str(y), str(width), str(height)] + (["--fullscreen"] if fullscreen else [])
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 30)
        check(ready, "the fake game window was not mapped")
        self.id = int(self.proc.stdout.readline())

    def move(self, x, y):
        subprocess.run(["xdotool", "windowmove", str(self.id), str(x), str(y)], check=True)
        wait_until("the game window at its new place",
                   lambda: window_info(self.id)[:2] == (x, y))

    def close(self):
        self.proc.kill()
        self.proc.wait()


def key(action):
    """Presses ("keydown") or releases ("keyup") the grave-accent key through XTest."""
    subprocess.run(["xdotool", action, "grave"], check=True)


def window_info(wid):
    """(x, y, width, height, mapped) of an X window, x and y on the root."""
    out = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True).stdout
    field = lambda name: re.search(rf"{name}:\s+(\S+)", out).group(1)
    return (int(field("Absolute upper-left X")), int(field("Absolute upper-left Y")),
            int(field("Width")), int(field("Height")), field("Map State") == "IsViewable")


def overlay_window_id(scale):
    """The overlay's X window; None while it has none. It is the program's only
    top-level window of the overlay's size."""
    size = f"{OVERLAY_SIZE[0] * scale}x{OVERLAY_SIZE[1] * scale}+"
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    ids = [int(line.split()[0], 16) for line in tree.splitlines()
           if line.strip().startswith("0x") and f" {size}" in line]
    check(len(ids) <= 1, f"more than one window of the overlay's size: {ids}")
    return ids[0] if ids else None


def overlay_window(scale):
    """(x, y, width, height, mapped) of the overlay's X window; None while it has none."""
    wid = overlay_window_id(scale)
    return window_info(wid) if wid else None


def overlay_shown(scale):
    w = overlay_window(scale)
    return w if w and w[4] else None


def stays_hidden(what, scale, seconds=1.5):
    """The overlay stays unmapped for `seconds`: six context passes and about a
    hundred key polls, more than any show would need."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        check(not overlay_shown(scale), f"the overlay was shown {what}")
        time.sleep(0.05)


def root_property(name):
    return subprocess.run(["xprop", "-root", name], capture_output=True, text=True).stdout


def top_level_of(wid):
    """The root's child that holds window `wid` (its frame under a window manager)."""
    while True:
        out = subprocess.run(["xwininfo", "-id", str(wid), "-children"], capture_output=True,
                             text=True).stdout
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1), 16)
        if parent == root:
            return wid
        wid = parent


def stacking_top_first():
    """The root's children, the top one first (the order xwininfo lists them in)."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    return [int(line.split()[0], 16) for line in tree.splitlines() if line.strip().startswith("0x")]


# --- the overlay's page through the driver ---------------------------------------------------

def overlay_view(s):
    """(champion name, number of augment cells) the overlay's page shows, read in
    its own window handle."""
    main = s.request("GET", f"/session/{s.id}/window")["value"]
    handles = wait_until("the overlay's window handle", lambda: (
        h := s.request("GET", f"/session/{s.id}/window/handles")["value"]) and len(h) >= 2 and h)
    others = [h for h in handles if h != main]
    check(len(others) == 1, f"window handles: {handles}")
    s.request("POST", f"/session/{s.id}/window", {"handle": others[0]})
    try:
        check(s.run("return window.__VORN_WINDOW_LABEL__") == "mayhem-overlay", "overlay label")
        return wait_until("the recommendations in the overlay", lambda: (
            v := s.run("const name = document.querySelector('.mayhem-overlay-champion-name');"
                       "return [name && name.textContent,"
                       "        document.querySelectorAll('.mayhem-overlay-cell').length]"))
            and v[1] > 0 and tuple(v), timeout=30)
    finally:
        s.request("POST", f"/session/{s.id}/window", {"handle": main})


# --- the set-up ------------------------------------------------------------------------------

class Stage:
    """The peers, the game's window and the program of one case."""

    def __init__(self, program, env, game_rect, scale=1, fullscreen=False):
        check(env.fake_lcu and env.fake_web, "needs --fake-lcu and --fake-web")
        self.scale = scale
        self.lcu = self.web = self.game = self.s = None
        try:
            self.lcu = FakeLeagueClient(env.fake_lcu, env)
            self.web = FakeWeb(env.fake_web, env)
            self.web.set_routes({f"GET {MODE_PAGE}": {"status": 200, "body": mode_page()},
                                 f"GET {CHAMPION_PAGE}": {"status": 200, "body": champion_page()}})
            env.vars.update({"VORN_LCU_ROOT_CA": self.lcu.root_ca, "VORN_WEB_ALLOW_HTTP": "1",
                             "VORN_ASSET_MAIN_HOST": "127.0.0.1",
                             "VORN_STATS_SITE_URL": self.web.base,
                             "VORN_GAME_DATA_URL": self.web.base})
            if scale != 1:
                env.vars["GDK_SCALE"] = str(scale)
            self.game = GameWindow(env, *game_rect, fullscreen=fullscreen)
            self.s = Session(program, env)
            use_client(self.s, self.lcu)
        except BaseException:
            self.close()
            raise

    def phase(self, phase, queue=MAYHEM_QUEUE):
        self.lcu.set_routes(client_routes(phase, queue))

    def champion_fetched(self):
        return any(r["path"] == CHAMPION_PAGE for r in self.web.requests())

    def close(self):
        subprocess.run(["xdotool", "keyup", "grave"], capture_output=True)
        for part in (self.s, self.game, self.web, self.lcu):
            if part:
                part.close()


def expected_position(monitor, scale):
    """Where the overlay's corner goes on a monitor (x, y, width): 24 logical
    pixels from its right edge, 118 below its top."""
    x, y, width = monitor
    return (x + width - (OVERLAY_SIZE[0] + 24) * scale, y + 118 * scale)


def shown_at(st, want):
    w = wait_until("the overlay shown", lambda: overlay_shown(st.scale), timeout=30)
    check(w[:2] == want, f"overlay at {w[:2]}, want {want}")
    return w


# --- the cases -------------------------------------------------------------------------------

def case_overlay_shows_while_held(program, env):
    """Champion select with the key down shows nothing; GameStart while it is held
    shows the champion and 24 of the 30 augments at the top right; key up hides
    it, key down in the game shows it again."""
    st = Stage(program, env, (0, 0, SCREEN_WIDTH, 1080))
    try:
        st.phase("ChampSelect")
        key("keydown")
        wait_until("the champion's recommendations fetched", st.champion_fetched, timeout=30)
        stays_hidden("in champion select", 1)

        st.phase("GameStart")
        w = shown_at(st, expected_position((0, 0, SCREEN_WIDTH), 1))
        check(w[2:4] == OVERLAY_SIZE, f"overlay size {w[2:4]}")
        name, cells = overlay_view(st.s)
        check((name, cells) == (CHAMPION_NAME, 24), f"overlay shows {name!r} with {cells} cells")

        st.phase("InProgress")
        key("keyup")
        wait_until("the overlay hidden after key up", lambda: not overlay_shown(1), timeout=30)
        key("keydown")
        shown_at(st, expected_position((0, 0, SCREEN_WIDTH), 1))
        key("keyup")
        wait_until("the overlay hidden after the second key up", lambda: not overlay_shown(1),
                   timeout=30)
    finally:
        st.close()


def case_overlay_scaled_placement(program, env):
    """At GDK_SCALE=2 the overlay's margins and size double in physical pixels."""
    st = Stage(program, env, (0, 0, SCREEN_WIDTH, 1080), scale=2)
    try:
        st.phase("ChampSelect")
        wait_until("the champion's recommendations fetched", st.champion_fetched, timeout=30)
        key("keydown")
        st.phase("InProgress")
        w = shown_at(st, expected_position((0, 0, SCREEN_WIDTH), 2))
        check(w[2:4] == (OVERLAY_SIZE[0] * 2, OVERLAY_SIZE[1] * 2), f"overlay size {w[2:4]}")
        key("keyup")
        wait_until("the overlay hidden after key up", lambda: not overlay_shown(2), timeout=30)
    finally:
        st.close()


def case_overlay_never_in_other_queues(program, env):
    """An ARAM game of queue 450 is never tracked: the key held through its
    champion select and game shows nothing and fetches no recommendations."""
    st = Stage(program, env, (0, 0, SCREEN_WIDTH, 1080))
    try:
        key("keydown")
        seen = len(st.lcu.requests())
        st.phase("ChampSelect", queue=450)
        session_read = lambda: any(r["path"] == "/lol-champ-select/v1/session"
                                   for r in st.lcu.requests()[seen:])
        wait_until("the champion select read", session_read, timeout=30)
        stays_hidden("in a queue 450 champion select", 1)
        seen = len(st.lcu.requests())
        st.phase("InProgress", queue=450)
        wait_until("the game's session read", lambda: any(
            r["path"] == "/lol-gameflow/v1/session" for r in st.lcu.requests()[seen:]), timeout=30)
        stays_hidden("in a queue 450 game", 1)
        asked = [r["path"] for r in st.web.requests() if r["path"].endswith("/augments")]
        check(not asked, f"champion recommendations fetched: {asked}")
    finally:
        st.close()


def case_overlay_follows_game_monitor(program, env):
    """With two RandR monitors the overlay goes to the one holding the game
    window's centre, and follows the window when it moves to the other."""
    a, b = (0, 0, 1920, 1080), (1920, 100, 1280, 1024)
    subprocess.run(["xrandr", "--setmonitor", "vorn-a", f"{a[2]}/508x{a[3]}/286+{a[0]}+{a[1]}",
                    "screen"], check=True, capture_output=True)
    subprocess.run(["xrandr", "--setmonitor", "vorn-b", f"{b[2]}/338x{b[3]}/271+{b[0]}+{b[1]}",
                    "none"], check=True, capture_output=True)
    listed = subprocess.run(["xrandr", "--listmonitors"], capture_output=True, text=True).stdout
    check("vorn-a" in listed and "vorn-b" in listed, f"monitors not set (needs Xvfb -noreset): {listed}")
    st = Stage(program, env, (a[0], a[1], 1280, 800))
    try:
        st.phase("ChampSelect")
        wait_until("the champion's recommendations fetched", st.champion_fetched, timeout=30)
        st.phase("InProgress")
        key("keydown")
        shown_at(st, expected_position((a[0], a[1], a[2]), 1))
        key("keyup")
        wait_until("the overlay hidden after key up", lambda: not overlay_shown(1), timeout=30)

        st.game.move(b[0] + 100, b[1] + 50)
        key("keydown")
        shown_at(st, expected_position((b[0], b[1], b[2]), 1))
        key("keyup")
        wait_until("the overlay hidden after key up", lambda: not overlay_shown(1), timeout=30)
    finally:
        st.close()


def case_overlay_above_fullscreen_game(program, env):
    """Under an EWMH window manager, which keeps a focused fullscreen window above
    "always on top" ones, the overlay still shows above the game, and the game
    keeps the focus."""
    wm = WindowManager()
    st = None
    try:
        st = Stage(program, env, (0, 0, SCREEN_WIDTH, 1080), fullscreen=True)
        game = st.game.id
        subprocess.run(["xdotool", "windowactivate", "--sync", str(game)], check=True,
                       capture_output=True)
        wait_until("the game focused and fullscreen", lambda: (
            f"{game:#x}" in root_property("_NET_ACTIVE_WINDOW") and "_NET_WM_STATE_FULLSCREEN" in
            subprocess.run(["xprop", "-id", str(game), "_NET_WM_STATE"], capture_output=True,
                           text=True).stdout), timeout=30)
        st.phase("ChampSelect")
        wait_until("the champion's recommendations fetched", st.champion_fetched, timeout=30)
        st.phase("InProgress")
        key("keydown")
        shown_at(st, expected_position((0, 0, SCREEN_WIDTH), 1))
        order = stacking_top_first()
        check(order.index(overlay_window_id(1)) < order.index(top_level_of(game)),
              f"the overlay is below the game: {[hex(w) for w in order]}")
        check(f"{game:#x}" in root_property("_NET_ACTIVE_WINDOW"), "the overlay took the focus")
        key("keyup")
        wait_until("the overlay hidden after key up", lambda: not overlay_shown(1), timeout=30)
    finally:
        if st:
            st.close()
        wm.close()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
