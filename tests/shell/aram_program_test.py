#!/usr/bin/python3
"""The ARAM page of the real program beside the fake League client in an ARAM
Mayhem champion select and the fake statistics site: the program moves to the
page by itself, a bench candidate is reserved with a click, the automatic swap
is switched off and on again, and the Mayhem tab shows the ranking's first
champion with its augments and their built-in icons, in Chinese and in
English.

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import json
import os
import sys

from program_support import (FakeLeagueClient, FakeWeb, Session, check, flight_page, read_config,
                             run_cases, use_client, wait_until)
from real_program_test import CONFIG_DEFAULTS

# The player holds Garen; Ashe, Caitlyn and Lux wait on the bench.
LOCAL_CHAMPION = 86
BENCH = [22, 51, 99]
RESERVED = 51
NAMES = {86: "盖伦", 22: "艾希", 51: "凯特琳", 99: "拉克丝", 222: "金克丝", 103: "阿狸",
         1: "安妮", 2: "奥拉夫"}

# The stored automation choice the page must leave alone: it is not the
# reserved champion, so a save that wrote the reservation into it shows.
SEEDED = {"mayhemBenchSwapChampionId": 103, "mayhemBenchSwapBackupIds": [1, 2]}

MODE_PATH = "/zh-cn/lol/modes/aram-mayhem"
FIRST_KEY = "jinx"

# The first champion's augments as the site ranks them: two the catalogue
# knows (its names win) and one it does not (the site's name, shown as text).
AUGMENTS = [
    {"id": 1001, "key": "titan", "name": "site-name-1001", "tier": 0, "performance": 8.5,
     "popular": 12.5},
    {"id": 2065, "key": "terror", "name": "site-name-2065", "tier": 1, "performance": 123.44,
     "popular": 99.999},
    {"id": 777777, "key": "mystery", "name": "<b>神秘</b>", "tier": 7, "performance": 0,
     "popular": 3},
]
# (order, icon shown, name, tier letter, strength, popularity) of each row.
WANT_ROWS = [
    ["1", True, "泰坦的坚决", "S", "强度指数 8.50", "热门度 12.50%"],
    ["2", True, "惊惧", "A", "强度指数 123.4", "热门度 100.00%"],
    ["3", False, "<b>神秘</b>", "—", "强度指数 —", "热门度 3.00%"],
]




def mode_page():
    """The mode page: 120 ranked champions, Jinx first, and 20 augments' champions."""
    ranking = [{"key": FIRST_KEY, "name": NAMES[222], "champion_id": 222, "rank": 1, "tier": 1}]
    ranking += [{"key": f"champ-{i}", "name": f"英雄{i}", "champion_id": 1000 + i, "rank": i,
                 "tier": 1 + i % 4} for i in range(2, 121)]
    suitability = [{"id": 1001 + i, "champion_ids": [{"id": 222, "key": FIRST_KEY,
                                                      "name": NAMES[222]}]} for i in range(20)]
    return flight_page([
        "1:" + json.dumps({"champions": ranking}, ensure_ascii=False),
        "2:" + json.dumps({"data": suitability}, ensure_ascii=False),
    ])


def champion_page():
    rows = [dict(a, largeIcon=f"https://img.example/aram-augment/{a['id']}.png") for a in AUGMENTS]
    return flight_page(["1:" + json.dumps({"data": rows}, ensure_ascii=False)])


def champ_select_routes():
    """The fake client's answers in an ARAM Mayhem champion select with the bench above."""
    session = {
        "gameId": 4242,
        "localPlayerCellId": 0,
        "myTeam": [{"cellId": 0, "championId": LOCAL_CHAMPION, "puuid": FakeLeagueClient.PUUID}],
        "theirTeam": [],
        "actions": [],
        "benchEnabled": True,
        "benchChampions": [{"championId": c, "isPriority": False} for c in BENCH],
        "timer": {"phase": "BAN_PICK", "adjustedTimeLeftInPhase": 60000},
    }
    gameflow = {"phase": "ChampSelect", "gameData": {
        "gameId": 4242, "isCustomGame": False,
        "queue": {"id": 2400, "gameMode": "KIWI", "type": "KIWI"}}, "map": {"id": 12}}
    return {
        "GET /lol-gameflow/v1/gameflow-phase": {"status": 200, "json": "ChampSelect"},
        "GET /lol-gameflow/v1/session": {"status": 200, "json": gameflow},
        "GET /lol-champ-select/v1/session": {"status": 200, "json": session},
        f"POST /lol-champ-select/v1/session/bench/swap/{RESERVED}": {"status": 204},
    }


def seed_config(env):
    os.makedirs(env.data_dir, exist_ok=True)
    with open(os.path.join(env.data_dir, "config.json"), "w", encoding="utf-8") as f:
        json.dump({k: SEEDED.get(k, v) for k, v in CONFIG_DEFAULTS}, f, indent=2,
                  ensure_ascii=False)


def config_with(swap_on):
    """config.json's pairs with the seeded choice and `autoMayhemBenchSwap`."""
    return [(k, swap_on if k == "autoMayhemBenchSwap" else SEEDED.get(k, v))
            for k, v in CONFIG_DEFAULTS]


def wait_config(env, swap_on):
    got = wait_until(f"config.json with autoMayhemBenchSwap {swap_on}", lambda: (
        c := read_config(env)) and dict(c[1]).get("autoMayhemBenchSwap") is swap_on and c,
        timeout=30)
    check(got[1] == config_with(swap_on), f"after autoMayhemBenchSwap {swap_on}: {got[1]}")


def click_when_shown(s, css):
    wait_until(css, lambda: s.run("return !!document.querySelector(arguments[0])", css), timeout=30)
    s.click(css)




def case_aram_mayhem_workbench(program, env):
    check(env.fake_lcu and env.fake_web, "needs --fake-lcu and --fake-web")
    lcu = FakeLeagueClient(env.fake_lcu, env)
    web = FakeWeb(env.fake_web, env)
    try:
        web.set_routes({
            "GET " + MODE_PATH: {"body": mode_page()},
            f"GET {MODE_PATH}/{FIRST_KEY}/augments": {"body": champion_page()},
            "GET /latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/champion-summary.json": {
                "json": [{"id": i, "name": n, "alias": f"Champ{i}"} for i, n in NAMES.items()]},
        })
        env.vars.update({"VORN_LCU_ROOT_CA": lcu.root_ca, "VORN_WEB_ALLOW_HTTP": "1",
                         "VORN_ASSET_MAIN_HOST": "127.0.0.1",
                         "VORN_STATS_SITE_URL": web.base, "VORN_GAME_DATA_URL": web.base})
        seed_config(env)
        s = Session(program, env)
        try:
            use_client(s, lcu)
            # The champion select starts once the program follows this client.
            lcu.set_routes(champ_select_routes())
            wait_until("the ARAM page", lambda: s.run(
                "return !!document.querySelector('.aram-module')"
                " && !!document.querySelector('.nav-item.active[data-route=aram]')"), timeout=30)
            tabs = s.run("return [...document.querySelectorAll('.aram-mode-tabs button')]"
                         ".map(b => [b.textContent, b.classList.contains('active'), b.disabled])")
            check(tabs == [["极地大乱斗", False, True], ["海克斯大乱斗", True, False]],
                  f"tabs: {tabs}")

            # The bench as the client has it, named from the champion list.
            candidates = ".mayhem-candidate-grid button"
            bench = ("return [...document.querySelectorAll(arguments[0])]"
                     ".map(b => [b.querySelector('strong').textContent, b.disabled])")
            want = [[NAMES[c], False] for c in BENCH]
            wait_until("the bench", lambda: s.run(bench, candidates) == want, timeout=30)
            check(read_config(env)[1] == config_with(False), "config.json changed before any click")

            s.click(f"{candidates}:nth-child({BENCH.index(RESERVED) + 1})")
            wait_config(env, True)
            wait_until("the reservation shown", lambda: s.text(".mayhem-target-card.filled strong")
                == NAMES[RESERVED], timeout=30)
            swap = f"/lol-champ-select/v1/session/bench/swap/{RESERVED}"
            wait_until("the swap loop's request", lambda: any(
                r["method"] == "POST" and r["path"] == swap for r in lcu.requests()), timeout=30)

            box = ".aram-live-workbench .mayhem-switch input"
            shown = "const b = document.querySelector(arguments[0]); return [b.checked, b.disabled]"
            wait_until("the switch on", lambda: s.run(shown, box) == [True, False], timeout=30)
            for on in (False, True):
                s.click(".aram-live-workbench .mayhem-switch")
                wait_config(env, on)
                wait_until(f"the switch {on}", lambda: s.run(shown, box) == [on, False], timeout=30)

            # The Mayhem tab: the ranking's first champion is chosen, its augments listed.
            wait_until("the first champion", lambda: s.text(".mayhem-selected-champion strong")
                == NAMES[222], timeout=30)
            active = s.text(".mayhem-ranking-list button.active .mayhem-ranking-name")
            check(active == NAMES[222], f"ranking's active entry: {active!r}")
            rows = ("return [...document.querySelectorAll('.mayhem-recommended-augment')].map(li => ["
                    "li.querySelector('.mayhem-recommendation-order').textContent,"
                    "!!li.querySelector('img'),"
                    "li.querySelector('.mayhem-recommended-augment-title strong').textContent,"
                    "li.querySelector('.mayhem-augment-tier').textContent,"
                    "...[...li.querySelectorAll('small > span')].map(x => x.textContent)"
                    ".filter(t => t !== '')])")
            wait_until("the augments", lambda: s.run(rows) == WANT_ROWS, timeout=30)
            check(s.run("return document.querySelectorAll('.mayhem-recommended-augment b').length")
                  == 0, "a site name was read as markup")
            asked = [r["path"] for r in web.requests()]
            check(f"{MODE_PATH}/{FIRST_KEY}/augments" in asked, f"statistics site asked: {asked}")
            # The catalogue's icons are made at build time into the embedded bundle; the
            # rows load them lazily, so they are scrolled into view first.
            s.run("document.querySelector('.mayhem-recommended-augments').scrollIntoView(); return null")
            icons = ("return [...document.querySelectorAll('.mayhem-recommended-augment img')]"
                     ".map(i => [new URL(i.src).pathname, i.complete && i.naturalWidth, i.naturalHeight])")
            want_icons = [[f"/assets/aram-mayhem/augments/{a}.png", 64, 64] for a in (1001, 2065)]
            wait_until("the augment icons", lambda: s.run(icons) == want_icons, timeout=30)

            # In English the page's own texts change; the reservation and the rows stay.
            click_when_shown(s, ".nav-item[data-route=settings]")
            click_when_shown(s, ".settings-choice[data-choice=en]")
            click_when_shown(s, ".nav-item[data-route=aram]")
            wait_until("the English Mayhem page", lambda: [
                s.text(".mayhem-hero h1"), s.text(".mayhem-augment-head h2")] == [
                "ARAM Mayhem Center", "Mayhem augment catalog"], timeout=30)
            wait_until("the reservation in English", lambda: s.text(".mayhem-target-card.filled strong")
                == NAMES[RESERVED], timeout=30)
            wait_until("the augments in English", lambda: s.run(rows) == WANT_ROWS, timeout=30)
        finally:
            s.close()
    finally:
        web.close()
        lcu.close()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
