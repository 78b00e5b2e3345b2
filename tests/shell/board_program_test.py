#!/usr/bin/python3
"""The live game board and the start page of the real program beside this
test's fake League client: champion select and the running game on the game
page, the summoner, last five matches and quick switches on the start page,
and the waiting panel with its client list and diagnostics.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.

The page is shown in English (the stored language choice), so its texts are fixed."""
import json
import os
import sys
import time

from program_support import (FakeLeagueClient, FakeWeb, Session, bridge_call, check, read_config,
                             run_cases, use_client, wait_until)
from real_program_test import CONFIG_DEFAULTS

# The fake's own summoner (its built-in current-summoner answer).
SELF_ID = 98123456
SELF_NAME = "Fake Player#EUW"
HISTORY = FakeLeagueClient.HISTORY


def ok(value):
    return {"status": 200, "json": value}


def summoner(puuid, game_name, tag="EUW"):
    return {"puuid": puuid, "gameName": game_name, "tagLine": tag, "summonerLevel": 101,
            "profileIconId": 7, "xpSinceLastLevel": 1, "xpUntilNextLevel": 2}


def history_game(game_id, creation, win, kills=5, deaths=2, assists=7):
    stats = {"win": win, "kills": kills, "deaths": deaths, "assists": assists,
             "totalMinionsKilled": 150, "neutralMinionsKilled": 10,
             "gameEndedInEarlySurrender": False, "item0": 3031}
    return {"gameId": game_id, "queueId": 420, "gameCreation": creation, "gameDuration": 1500,
            "participants": [{"championId": 51, "spell1Id": 4, "spell2Id": 7, "stats": stats}]}


# The own summoner's history, newest first: the five newest are 3 W 2 L with KDA
# (25 + 35) / 10 = 6.00; all seven would be 4 W 3 L, 57 %, KDA 2.73.
GAMES = [history_game(9100 + i, 1_800_000_000_000 - i * 60_000, win)
         for i, win in enumerate([True, False, True, True, False])]
GAMES += [history_game(9105, 1_799_999_000_000, True, 0, 10, 0),
          history_game(9106, 1_799_998_000_000, False, 0, 10, 0)]
SELF_RANK = {"queueMap": {"RANKED_SOLO_5x5": {"tier": "GOLD", "division": "II",
                                               "leaguePoints": 40, "wins": 9, "losses": 3}}}

# (summoner id, cell, champion, lane, name): the allies of champion select in the
# order the client lists them (not by cell); one name holds markup, shown as text.
ALLIES = [(201, 3, 103, "bottom", "Ally Three"), (202, 0, 266, "top", "Ally Zero"),
          (SELF_ID, 2, 51, "middle", None), (204, 4, 412, "utility", "<b>Ally Four</b>"),
          (205, 1, 64, "jungle", "Ally One")]
ENEMIES = [(300 + i, 0, 10 + i, "", f"Enemy {i}") for i in range(1, 6)]
GAME_ID = 7001


def player_routes(players):
    routes = {}
    for sid, _, _, _, name in players:
        if sid == SELF_ID:
            answer = summoner(FakeLeagueClient.PUUID, "Fake Player")
        else:
            answer = summoner(f"puuid-{sid}", name)
        routes[f"GET /lol-summoner/v1/summoners/{sid}"] = ok(answer)
    return routes


def own_routes():
    return {HISTORY: ok({"games": {"games": GAMES}}),
            f"GET /lol-ranked/v1/ranked-stats/{FakeLeagueClient.PUUID}": ok(SELF_RANK)}


def gameflow(phase, teams=None):
    data = {"gameId": GAME_ID, "isCustomGame": False,
            "queue": {"id": 0, "gameMode": "CLASSIC", "type": ""}}
    if teams:
        data["teamOne"], data["teamTwo"] = teams
    return {"GET /lol-gameflow/v1/gameflow-phase": ok(phase),
            "GET /lol-gameflow/v1/session": ok({"phase": phase, "gameData": data, "map": {"id": 11}})}


def champ_select_routes():
    my_team = [{"summonerId": sid, "cellId": cell, "championId": champ, "assignedPosition": lane}
               for sid, cell, champ, lane, _ in ALLIES]
    session = {"benchEnabled": False, "localPlayerCellId": 2, "myTeam": my_team, "theirTeam": []}
    return {**gameflow("ChampSelect"), "GET /lol-champ-select/v1/session": ok(session),
            **player_routes(ALLIES), **own_routes()}


def in_game_routes():
    team = lambda players: [{"summonerId": sid, "championId": champ, "selectedPosition": lane}
                            for sid, _, champ, lane, _ in players]
    return {**gameflow("InProgress", (team(ALLIES), team(ENEMIES))),
            **player_routes(ALLIES + ENEMIES), **own_routes()}


def start(program, env, *routes_per_client):
    """The fake web server and one fake client per routes table (all signed by
    the first one's root), the settings that point the program at them, and the
    session in English. Returns (session, web, clients)."""
    web = FakeWeb(env.fake_web, env)
    clients = []
    try:
        for i, routes in enumerate(routes_per_client):
            lcu = FakeLeagueClient(env.fake_lcu, env, name=f"lcu{i + 1}", token=f"board-token-{i + 1}",
                                   ca_from=clients[0] if clients else None)
            clients.append(lcu)
            lcu.set_routes(routes)
        env.vars.update({"VORN_LCU_ROOT_CA": clients[0].root_ca, "VORN_WEB_ALLOW_HTTP": "1",
                         "VORN_ASSET_MAIN_HOST": "127.0.0.1",
                         "VORN_GAME_DATA_URL": web.base})
        s = Session(program, env)
        try:
            in_english(s)
        except BaseException:
            s.close()
            raise
    except BaseException:
        for peer in (web, *clients):
            peer.close()
        raise
    return s, web, clients


def stop(s, web, clients):
    s.close()
    for peer in (web, *clients):
        peer.close()


def in_english(s):
    """Stores English as the language choice and reloads the page."""
    s.run("localStorage.setItem('quor-language', 'en'); window.__before_reload = true;"
          "location.reload(); return null")
    wait_until("the reloaded page", lambda: s.run(
        "return !window.__before_reload && document.readyState === 'complete' &&"
        " !!document.querySelector('.nav-item[data-route=game]')"))






def board_names(s):
    return s.texts(".game-player-column:not(.placeholder) .game-player-name")


def shown_name(name, sid):
    return f"{SELF_NAME} · You" if sid == SELF_ID else f"{name}#EUW"


def case_board_champ_select_and_in_game(program, env):
    s, web, clients = start(program, env, champ_select_routes())
    (lcu,) = clients
    try:
        use_client(s, lcu)
        s.click(".nav-item[data-route=game]")
        by_cell = sorted(ALLIES, key=lambda p: p[1])
        want = [shown_name(name, sid) for sid, _, _, _, name in by_cell]
        wait_until("the five allies of champion select", lambda: board_names(s) == want, timeout=30)
        check(s.texts(".game-player-lane") == [lane.upper() for _, _, _, lane, _ in by_cell],
              f"lanes: {s.texts('.game-player-lane')}")
        check(s.run("return document.querySelectorAll('.game-player-column.self').length") == 1,
              "not one own column")
        check(s.run("return document.querySelectorAll('.game-player-column b').length") == 0,
              "a name's markup became an element")
        # The own column: rank and the recent matches fitted to the column (5 at least).
        own = ".game-player-column.self"
        check(s.texts(f"{own} .game-player-rank") == ["GOLD II · 40 LP"],
              f"own rank: {s.texts(f'{own} .game-player-rank')}")
        rows = s.run(f"return document.querySelectorAll('{own} .game-recent-row').length")
        check(5 <= rows <= len(GAMES), f"own recent rows: {rows}")
        check(s.texts(".game-side-count") == ["5/5", "0/5"], f"side counts: {s.texts('.game-side-count')}")

        # The game starts: the board follows with both teams.
        lcu.set_routes(in_game_routes())
        want_allies = [shown_name(name, sid) for sid, _, _, _, name in ALLIES]
        wait_until("the allies in game", lambda: board_names(s) == want_allies, timeout=30)
        check(s.texts(".game-side-count") == ["5/5", "5/5"], f"side counts: {s.texts('.game-side-count')}")
        s.click(".game-side-switch button.enemy")
        want_enemies = [f"{name}#EUW" for _, _, _, _, name in ENEMIES]
        wait_until("the enemies in game", lambda: board_names(s) == want_enemies)
        check(s.run("return document.querySelector('.game-team').classList.contains('enemy')"),
              "the enemy side is not shown as the enemy team")
    finally:
        stop(s, web, clients)


def case_board_start_page_summoner(program, env):
    # A record as a user may have left it: the save must keep every other key as it is.
    seeded = [(k, {"autoAcceptDelay": 3, "autoPickDefault": [103], "autoBanTop": [7, 8],
                   "mayhemBenchSwapBackupIds": [1, 2], "lobbyName": "Room 7"}.get(k, v))
              for k, v in CONFIG_DEFAULTS]
    os.makedirs(env.data_dir, exist_ok=True)
    with open(os.path.join(env.data_dir, "config.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(dict(seeded), indent=2, ensure_ascii=False))
    s, web, clients = start(program, env, own_routes())
    try:
        use_client(s, clients[0])
        wait_until("the greeting", lambda: s.texts(".start-dashboard-title") == [f"Welcome back, {SELF_NAME}"],
                   timeout=30)
        stats = lambda: s.texts(".start-dashboard-stat strong")
        want = ["GOLD II · 40 LP", "3W 2L", "60%", "6.00"]
        wait_until(f"the rank and last five {want}", lambda: stats() == want, timeout=30)

        accept = "//label[contains(@class,'start-dashboard-toggle')][.//*[text()='Accept']]"
        box = ".start-dashboard-toggle input[type=checkbox]"
        wait_until("the automation switches", lambda: s.run(
            f"return document.querySelector('{box}')?.disabled === false"), timeout=30)
        check(s.run(f"return document.querySelector('{box}').checked") is False, "Accept shown on")
        for want_on in (True, False):
            s.click_xpath(accept)
            got = wait_until(f"config.json with autoAccept {want_on}", lambda: (
                c := read_config(env)) and dict(c[1]).get("autoAccept") is want_on and c)
            expected = [(k, want_on if k == "autoAccept" else v) for k, v in seeded]
            check(got[1] == expected, f"after Accept {want_on}: {got[1]}")
            wait_until(f"the switch to show {want_on}", lambda: s.run(
                f"const b = document.querySelector('{box}'); return [b.disabled, b.checked]") == [False, want_on])
    finally:
        stop(s, web, clients)


def case_board_waiting_panel(program, env):
    """A second client whose summoner request fails, selected: the waiting panel
    lists both clients and the diagnostics its error; Connect on the first
    connects at the next status round."""
    failing = {"GET /lol-summoner/v1/current-summoner": {
        "status": 503, "json": {"errorCode": "RPC_ERROR", "httpStatus": 503, "message": "Not ready"}}}
    s, web, clients = start(program, env, own_routes(), failing)
    first, second = clients
    try:
        use_client(s, first)
        got = bridge_call(s, "select_lcu_client", {"pid": second.pid})
        check(got["ok"], f"select: {got}")
        # The button whose label is exactly this client's (another run's pid may hold this one's digits).
        for_pid = lambda lcu: (f"//button[contains(@class,'start-client-button')]"
                               f"[span[normalize-space(.)='EUW1 · PID {lcu.pid}']]")
        # A button's text ends "PID <pid>" then its "Connect": no pid matches a longer one.
        buttons = lambda: s.texts(".start-client-button")
        listed = lambda: all(any(b.endswith(f"PID {lcu.pid}Connect") for b in buttons())
                             for lcu in clients)
        wait_until("both clients in the waiting panel", listed, timeout=30)
        check(s.texts(".start-disconnected-title") == ["Waiting for the League client"],
              f"title: {s.texts('.start-disconnected-title')}")
        # The panel follows each status round; on a loaded machine one click left
        # it folded, so a folded panel is clicked again.
        def open_diagnostics():
            if s.run("return document.querySelector('details.start-diagnostics')?.open === true"):
                return True
            s.click_xpath("//details[contains(@class,'start-diagnostics')]/summary")
            return False
        wait_until("the open diagnostics", open_diagnostics, timeout=30, step=0.5)
        shown = lambda: s.run(
            "const d = document.querySelector('details.start-diagnostics');"
            "return [[...d.querySelectorAll('dd')].map(e => e.innerText),"
            " d.querySelector('.start-diagnostics-error').innerText]")
        want = [[str(second.pid), str(second.port), "EUW1"], "[http_status] LCU HTTP 503"]
        wait_until(f"the diagnostics {want}", lambda: shown() == want)

        # Connect on the first: the status round that runs at the click may still
        # ask the second; the next one connects to the first.
        asked_second = lambda since: [r for r in second.requests() if r["steadyNs"] > since
                                      and r["path"] == "/lol-summoner/v1/current-summoner"]
        clicked = time.monotonic_ns()
        s.click_xpath(for_pid(first))
        wait_until("the dashboard of the first client", lambda: s.texts(".start-dashboard-title") ==
                   [f"Welcome back, {SELF_NAME}"], timeout=30)
        status = bridge_call(s, "get_lcu_status")["data"]
        check(status["connected"] and status["pid"] == first.pid, f"status: {status}")
        check(len(asked_second(clicked)) <= 1,
              f"the second client was asked {len(asked_second(clicked))} times after Connect")
    finally:
        stop(s, web, clients)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
