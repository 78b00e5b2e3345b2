#!/usr/bin/python3
"""The career pages of the real program beside the fake League client: a
player searched by Name#Tag, their history paged from the career database the
program fills, a match's detail, a participant's career and the way back, and
a refresh that brings new games.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys

from program_support import (FakeLeagueClient, Session, bridge_call, check, is_program,
                             log_text, main_window_mapped, proc_stat, record_events,
                             recorded_events, run_cases, use_client, use_refusal_shim, wait_until,
                             with_tray)

PLAYER = ("Night Owl", "EUW", "3d4e5f60-7a8b-4c9d-8e1f-203142536475")
RIVAL = ("Rival", "EUW", "9a8b7c6d-5e4f-4a3b-9c2d-1e0f1a2b3c4d")
THIRD = ("Third", "EUW", "5b6c7d8e-9f01-4a2b-8c3d-4e5f60718293")
HOUR_MS = 3_600_000
NEWEST_MS = 1_765_000_000_000


def history_game(game_id, creation, cs, win, champion=103):
    """One game as the client's match history lists it: only the player's own
    participant. `cs` tells the rows apart on the page."""
    return {
        "gameId": game_id, "gameCreation": creation, "gameDuration": 1800, "queueId": 420,
        "participantIdentities": [], "participants": [{
            "participantId": 1, "championId": champion, "teamId": 100, "spell1Id": 4,
            "spell2Id": 14,
            "stats": {"win": win, "kills": 4, "deaths": 3, "assists": 9, "totalMinionsKilled": cs,
                      "neutralMinionsKilled": 0, "champLevel": 15, "goldEarned": 11000,
                      "totalDamageDealtToChampions": 18000, "visionScore": 20,
                      "item0": 0, "item1": 0, "item2": 0, "item3": 0, "item4": 0, "item5": 0,
                      "item6": 0, "gameEndedInEarlySurrender": False}}],
    }


def games(first_id, count, cs_from, newest):
    """`count` games an hour apart, newest first."""
    return [history_game(first_id + i, newest - i * HOUR_MS, cs_from + i, win=i % 3 != 0)
            for i in range(count)]


def match_detail(game, player, rival):
    """The detail of `game`: the player on team 100, the rival on team 200 and
    eight others, the player's team winning as the history says."""
    won = game["participants"][0]["stats"]["win"]
    people = [player] + [(f"Mate{i}", "EUW", f"00000000-0000-4000-8000-00000000000{i}")
                         for i in range(1, 5)]
    people += [rival] + [(f"Foe{i}", "EUW", f"00000000-0000-4000-8000-00000000001{i}")
                         for i in range(1, 5)]
    participants, identities = [], []
    for n, (name, tag, puuid) in enumerate(people, start=1):
        team = 100 if n <= 5 else 200
        participants.append({
            "participantId": n, "teamId": team, "championId": 100 + n, "spell1Id": 4,
            "spell2Id": 14,
            "stats": {"win": won == (team == 100), "kills": n, "deaths": 3, "assists": 5,
                      "totalMinionsKilled": 150 + n, "neutralMinionsKilled": 0, "champLevel": 14,
                      "goldEarned": 10000 + n, "totalDamageDealtToChampions": 15000 + 100 * n,
                      "visionScore": 10 + n}})
        identities.append({"participantId": n,
                           "player": {"gameName": name, "tagLine": tag, "puuid": puuid}})
    return {"gameId": game["gameId"], "gameCreation": game["gameCreation"],
            "gameDuration": game["gameDuration"], "queueId": game["queueId"],
            "participants": participants, "participantIdentities": identities,
            "teams": [{"teamId": 100, "towerKills": 8, "dragonKills": 3, "baronKills": 1,
                       "inhibitorKills": 2},
                      {"teamId": 200, "towerKills": 3, "dragonKills": 1, "baronKills": 0,
                       "inhibitorKills": 0}]}


def player_routes(who, history, delay_ms=0):
    """The client's answers about one player: the search by Name#Tag, the rank
    and the history pages the program asks for (50 games a page)."""
    name, tag, puuid = who
    summoner = {"puuid": puuid, "gameName": name, "tagLine": tag, "displayName": "",
                "summonerLevel": 88, "profileIconId": 1}
    routes = {
        f"GET /lol-summoner/v1/summoners?name={name}#{tag}": {"status": 200, "json": summoner},
        f"GET /lol-ranked/v1/ranked-stats/{puuid}": {"status": 200, "json": {"queueMap": {
            "RANKED_SOLO_5x5": {"tier": "GOLD", "division": "II", "leaguePoints": 40,
                                "wins": 29, "losses": 171}}}},
    }
    for begin in range(0, 200, 50):
        route = {"status": 200, "json": {"games": {"games": history[begin:begin + 50]}}}
        if delay_ms:
            route["delayMs"] = delay_ms
        routes[f"GET /lol-match-history/v1/products/lol/{puuid}/matches"
               f"?begIndex={begin}&endIndex={begin + 49}"] = route
    return routes






ROW_CS = ("return [...document.querySelectorAll('.career-match-row')]"
          ".map(r => r.querySelectorAll('.career-match-metric strong')[1].textContent)")
TOTAL = "return document.querySelector('.career-sync-line span:last-child').textContent"
SHOWN_NAME = "const h = document.querySelector('.career-display-name'); return h && h.textContent"
DIALOG_ID = ("const m = document.querySelector('.match-detail-modal');"
             "return m && [...m.querySelectorAll('.match-detail-summary-cell strong')]"
             ".map(c => c.textContent)")


def case_career_search_detail_refresh(program, env):
    check(env.fake_lcu, "needs --fake-lcu")
    lcu = FakeLeagueClient(env.fake_lcu, env, name="lcu-career")
    env.vars.update({"VORN_LCU_ROOT_CA": lcu.root_ca, "VORN_ASSET_MAIN_HOST": "127.0.0.1",
                     "VORN_WEB_ALLOW_HTTP": "1"})
    # The page follows the system language; the texts below are the English ones.
    env.vars.pop("LANGUAGE", None)
    env.vars.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    history = games(7_100_000_000, 60, 100, NEWEST_MS)
    rival_history = games(7_200_000_000, 3, 300, NEWEST_MS)
    # The two games at the top of page 2 (ten a page) have their detail.
    opened, other = history[10], history[11]
    details = {f"GET /lol-match-history/v1/games/{g['gameId']}":
               {"status": 200, "json": match_detail(g, PLAYER, RIVAL)} for g in (opened, other)}
    routes = {**player_routes(PLAYER, history), **player_routes(RIVAL, rival_history), **details}
    lcu.set_routes(routes)
    s = Session(program, env)
    try:
        use_client(s, lcu)
        record_events(s, "career://updated")
        wait_until("the sidebar", lambda: s.run(
            "return !!document.querySelector('.nav-item[data-route=search]')"))
        s.click(".nav-item[data-route=search]")
        wait_until("the search box", lambda: s.run(
            "return !!document.querySelector('.search-career-form input')"))
        s.type_text(".search-career-form input", "Night Owl#EUW")
        s.click(".search-career-form button[type=submit]")
        wait_until("the searched player", lambda: s.run(SHOWN_NAME) == "Night Owl#EUW", timeout=30)
        wait_until("page 1", lambda: s.run(ROW_CS) == [str(100 + i) for i in range(10)],
                   timeout=30)
        # The first answer stored the newest 50; the sync it starts stores the other 10.
        wait_until("all 60 games in the career database", lambda: s.run(TOTAL) == "60 matches",
            timeout=30)

        s.click_xpath("//button[contains(@class,'career-page-number') and text()='2']")
        wait_until("page 2", lambda: s.run(ROW_CS) == [str(110 + i) for i in range(10)],
                   timeout=30)
        check(s.run("return document.querySelector('.career-page-label').textContent")
              == "Page 2 / 6", "page label")

        s.click(".career-match-list .career-match-row:nth-child(1)")
        wait_until("the match detail", lambda: str(opened["gameId"]) in (s.run(DIALOG_ID) or []),
                   timeout=30)
        names = s.run("return [...document.querySelectorAll('.match-detail-names strong')]"
                      ".map(n => n.textContent)")
        check(len(names) == 10 and "Night Owl#EUW" in names and "Rival#EUW" in names,
              f"participants: {names}")
        check(s.run("return document.querySelector('.match-detail-player.focus "
                    ".match-detail-names strong').textContent") == "Night Owl#EUW",
              "the searched player is not the highlighted one")

        s.click_xpath("//button[contains(@class,'match-detail-identity')]"
                       "[.//strong[@title='Rival#EUW']]")
        wait_until("the rival's career", lambda: s.run(SHOWN_NAME) == "Rival#EUW", timeout=30)
        wait_until("the rival's games", lambda: s.run(ROW_CS) == ["300", "301", "302"],
                   timeout=30)
        check(s.run(DIALOG_ID) is None, "the dialog stayed open on the rival's page")

        s.click(".search-back-detail")
        wait_until("the first player again", lambda: s.run(SHOWN_NAME) == "Night Owl#EUW",
                   timeout=30)
        wait_until("the same dialog", lambda: str(opened["gameId"]) in (s.run(DIALOG_ID) or []),
                   timeout=30)
        asked = [r["query"] for r in lcu.requests() if r["path"] == "/lol-summoner/v1/summoners"]
        check(asked == ["name=Night Owl#EUW", "name=Rival#EUW"],
              f"searches the client got (each player once, later from the database): {asked}")

        s.click(".match-detail-close")
        wait_until("the dialog to close", lambda: s.run(DIALOG_ID) is None)
        # The sync started by coming back ends before the client has new games.
        wait_until("the idle Refresh button", lambda: s.run(
            "const b = document.querySelector('.career-refresh');"
            "return b && !b.disabled && b.textContent") == "Refresh", timeout=30)
        wait_until("the sync to end", lambda: bridge_call(s, "get_career_page", {
            "targetPuuid": PLAYER[2], "page": 1, "pageSize": 10})["data"]["syncStatus"]
            != "syncing", timeout=30)

        # Three new games; the client holds its history answer past the view's own
        # reload after Refresh, so the new rows come with the sync's event.
        newer = games(7_300_000_000, 3, 500, NEWEST_MS + 3 * HOUR_MS)
        lcu.set_routes({**routes, **player_routes(PLAYER, newer + history, delay_ms=3000)})
        seen = len(recorded_events(s))
        s.click(".career-refresh")
        wait_until("the new games on page 1", lambda: s.run(ROW_CS)[:4] == ["500", "501", "502",
                                                                            "100"], timeout=30)
        updates = [json.loads(p) for p in recorded_events(s)[seen:]]
        check(PLAYER[2] in updates, f"no career://updated for the player: {updates}")
        check(s.run(TOTAL) == "63 matches", "total after the refresh")
        wait_until("Refresh usable again", lambda: s.run(
            "const b = document.querySelector('.career-refresh');"
            "return !b.disabled && b.textContent") == "Refresh", timeout=30)
    finally:
        s.close()
        lcu.close()


def quit_from_tray(s, menu, program, pid):
    menu.click("退出", ends_program=True)


def quit_by_sigterm(s, menu, program, pid):
    os.kill(pid, signal.SIGTERM)


def quit_by_display_end(s, menu, program, pid):
    """Ends the run's X server (a logout that ends the display before the
    session's programs): with_x_display.py, this test's parent, started it."""
    servers = []
    for other in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{other}/comm") as f:
                if f.read().strip() == "Xvfb" and proc_stat(other).parent == os.getppid():
                    servers.append(int(other))
        except OSError:
            pass
    check(len(servers) == 1, f"the run's X servers: {servers}")
    os.kill(servers[0], signal.SIGTERM)


def database_after_quit(program, env, quit):
    """A searched player's 60 games stored (the page, then a sync), then `quit`:
    the database file alone (as a backup copies it) holds them, no write-ahead
    log is left beside it, and the size the settings page showed counted the
    log."""
    check(env.fake_lcu, "needs --fake-lcu")
    lcu = FakeLeagueClient(env.fake_lcu, env, name="lcu-career-quit")
    env.vars.update({"VORN_LCU_ROOT_CA": lcu.root_ca, "VORN_ASSET_MAIN_HOST": "127.0.0.1",
                     "VORN_WEB_ALLOW_HTTP": "1"})
    lcu.set_routes(player_routes(PLAYER, games(7_400_000_000, 60, 100, NEWEST_MS)))
    db = os.path.join(env.data_dir, "quor-career.db")
    try:
        with with_tray(program, env) as (s, menu):
            use_client(s, lcu)
            # The first page stores the newest 50; the sync stores the other 10.
            first = bridge_call(s, "get_career_page", {"name": "Night Owl#EUW"})
            check(first["ok"] and first["data"]["total"] == 50, f"first page: {first}")
            got = bridge_call(s, "refresh_career", {"targetPuuid": PLAYER[2]})
            check(got["ok"], f"refresh: {got}")
            wait_until("all 60 games stored and the sync ended", lambda: (
                p := bridge_call(s, "get_career_page", {"targetPuuid": PLAYER[2]})["data"])
                and p["total"] == 60 and p["syncStatus"] != "syncing", timeout=60)
            shown = bridge_call(s, "get_career_cache_status")["data"]["bytes"]
            sizes = {name: os.path.getsize(db + name) for name in ("", "-wal")
                     if os.path.exists(db + name)}
            check(shown >= sum(sizes.values()) - 4096 * 4,
                  f"the settings page shows {shown} bytes, the files hold {sizes}")
            pid = s.program_pids(program)[0]
            quit(s, menu, program, pid)
            wait_until("the program to end", lambda: not is_program(pid, program), timeout=20)
        left = sorted(n for n in os.listdir(env.data_dir) if n.startswith("quor-career.db"))
        check(left == ["quor-career.db"], f"the database's files after quit: {left}")
        copy = os.path.join(env.root, "backup.db")
        shutil.copyfile(db, copy)
        with sqlite3.connect(copy) as c:
            stored = c.execute("SELECT COUNT(*) FROM player_matches").fetchone()[0]
        check(stored == 60, f"the copied file holds {stored} games")
    finally:
        lcu.close()


def case_career_database_after_quit(program, env):
    database_after_quit(program, env, quit_from_tray)


def case_career_database_after_sigterm(program, env):
    """The session's end (logout, `kill`) quits as the tray does."""
    database_after_quit(program, env, quit_by_sigterm)


def stored_total(s, who):
    got = bridge_call(s, "get_career_page", {"targetPuuid": who[2]})
    return got["data"]["total"] if got["ok"] else got


def case_career_without_record_locks(program, env):
    """Where flock and fcntl's record locks are both refused (NFS without its
    lock daemon): the program shows its main window, syncs a player's games and
    keeps them across a restart; two vorn-invoke runs beside it, each storing
    another player's games in the same file while the sync runs, lose nothing."""
    check(env.fake_lcu, "needs --fake-lcu")
    invoke = os.environ.get("VORN_TEST_INVOKE", "")
    check(os.path.isfile(invoke), f"VORN_TEST_INVOKE names no vorn-invoke: {invoke!r}")
    use_refusal_shim(env, flock="ENOLCK", record_lock="ENOLCK")
    lcu = FakeLeagueClient(env.fake_lcu, env, name="lcu-career-no-record-locks")
    env.vars.update({"VORN_LCU_ROOT_CA": lcu.root_ca, "VORN_ASSET_MAIN_HOST": "127.0.0.1",
                     "VORN_WEB_ALLOW_HTTP": "1"})
    routes = player_routes(PLAYER, games(7_500_000_000, 120, 100, NEWEST_MS))
    routes.update(player_routes(RIVAL, games(7_600_000_000, 30, 300, NEWEST_MS)))
    routes.update(player_routes(THIRD, games(7_700_000_000, 40, 500, NEWEST_MS)))
    lcu.set_routes(routes)
    try:
        with with_tray(program, env) as (s, menu):
            wait_until("the main window", main_window_mapped, timeout=30)
            use_client(s, lcu)
            first = bridge_call(s, "get_career_page", {"name": "Night Owl#EUW"})
            check(first["ok"] and first["data"]["total"] == 50, f"first page: {first}")
            got = bridge_call(s, "refresh_career", {"targetPuuid": PLAYER[2]})
            check(got["ok"], f"refresh: {got}")
            tools = [subprocess.Popen(
                [invoke, "--data-dir", env.data_dir, "--cache-dir", env.cache_dir,
                 "--lcu-pid", str(lcu.pid), "get_career_page",
                 json.dumps({"name": f"{who[0]}#{who[1]}"})],
                env=env.vars, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                for who in (RIVAL, THIRD)]
            for tool in tools:
                out, _ = tool.communicate(timeout=120)
                check(tool.returncode == 0, f"vorn-invoke beside the program: {out}")
            wait_until("all 120 games stored and the sync ended", lambda: (
                p := bridge_call(s, "get_career_page", {"targetPuuid": PLAYER[2]})["data"])
                and p["total"] == 120 and p["syncStatus"] != "syncing", timeout=60)
            totals = [stored_total(s, who) for who in (RIVAL, THIRD)]
            check(totals == [30, 40], f"the tools' players as the program reads them: {totals}")
            pid = s.program_pids(program)[0]
            quit_from_tray(s, menu, program, pid)
            wait_until("the program to end", lambda: not is_program(pid, program), timeout=20)
        text = log_text(env)
        said = [line for line in text.splitlines() if "Career database" in line]
        check(said and all("unix-dotfile" in line for line in said),
              f"the journal lines of the log: {said}")
        with with_tray(program, env) as (s, menu):
            wait_until("the main window after the restart", main_window_mapped, timeout=30)
            totals = [stored_total(s, who) for who in (PLAYER, RIVAL, THIRD)]
            check(totals == [120, 30, 40], f"the games after the restart: {totals}")
    finally:
        lcu.close()


def case_career_database_after_display_end(program, env):
    """The display's end quits as the tray does."""
    database_after_quit(program, env, quit_by_display_end)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
