#!/usr/bin/python3
"""The automation, classic loadout, ranked and patch pages in the real program,
driven through their own controls beside the fake League client and the fake
web server (the champion catalogue and the statistics site).

One case runs as program_support says: `ctest --test-dir build -R shell.program.CASE`.
"""
import contextlib
import json
import os
import sys

from program_support import (HERE, FakeLeagueClient, FakeWeb, Session, bridge_call, check,
                             read_config, run_cases, use_client, wait_until)

RANKED_DATA = os.path.join(HERE, "..", "data", "ranked")
CHAMPION_SUMMARY = "GET /latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/champion-summary.json"
# The catalogue the pages pick from; the live champion of champion select is Ahri.
CHAMPIONS = [
    {"id": 103, "name": "阿狸", "alias": "Ahri"},
    {"id": 1, "name": "安妮", "alias": "Annie"},
    {"id": 266, "name": "亚托克斯", "alias": "Aatrox"},
]
AHRI = 103
SUMMONER_ID = 98123456  # the fake client's built-in current summoner


def champ_select_routes(queue_id):
    """The fake client in champion select of `queue_id`, the local player on
    Ahri with the middle lane assigned."""
    return {
        "GET /lol-gameflow/v1/gameflow-phase": {"status": 200, "json": "ChampSelect"},
        "GET /lol-gameflow/v1/session": {"status": 200, "json": {
            "phase": "ChampSelect",
            "gameData": {"gameId": 0, "isCustomGame": False,
                         "queue": {"id": queue_id, "gameMode": "CLASSIC", "type": ""}},
            "map": {"id": 11}}},
        "GET /lol-champ-select/v1/session": {"status": 200, "json": {
            "localPlayerCellId": 2,
            "myTeam": [{"cellId": 1, "championId": 266, "assignedPosition": "top"},
                       {"cellId": 2, "championId": AHRI, "assignedPosition": "middle"}]}},
    }


class Peers:
    """This case's fake client and fake web server, with the program's settings
    pointing at them; the web server serves the champion catalogue."""

    def __init__(self, env):
        check(env.fake_lcu and env.fake_web, "needs --fake-lcu and --fake-web")
        self.lcu = FakeLeagueClient(env.fake_lcu, env)
        try:
            self.web = FakeWeb(env.fake_web, env)
        except Exception:
            self.lcu.close()
            raise
        self.web_routes = {CHAMPION_SUMMARY: {"status": 200, "json": CHAMPIONS}}
        self.web.set_routes(self.web_routes)
        env.vars.update({
            "VORN_LCU_ROOT_CA": self.lcu.root_ca, "VORN_WEB_ALLOW_HTTP": "1",
            "VORN_ASSET_MAIN_HOST": "127.0.0.1",
            "VORN_GAME_DATA_URL": self.web.base, "VORN_STATS_SITE_URL": self.web.base,
            "VORN_STATS_IMAGE_URL": self.web.base, "VORN_SECRET_BACKEND": "file"})

    def add_web_routes(self, routes):
        self.web_routes.update(routes)
        self.web.set_routes(self.web_routes)

    def close(self):
        self.web.close()
        self.lcu.close()


def lcu_requests(lcu, method, path):
    return [r for r in lcu.requests() if r["method"] == method and r["path"] == path]






def enabled(s, css):
    return s.run("const e = document.querySelector(arguments[0]); return !!e && !e.disabled", css)


def open_page(s, route, ready_css):
    wait_until("the sidebar", lambda: s.run(
        "return !!document.querySelector(arguments[0])", f".nav-item[data-route={route}]"))
    s.click(f".nav-item[data-route={route}]")
    wait_until(f"the {route} page", lambda: s.run(
        "return !!document.querySelector(arguments[0])", ready_css), timeout=30)


@contextlib.contextmanager
def on_page(program, env, peers, route, ready_css):
    """A session with this case's fake client selected and the page of `route`
    open; the session and the peers end with it."""
    s = None
    try:
        s = Session(program, env)
        use_client(s, peers.lcu)
        open_page(s, route, ready_css)
        yield s
    finally:
        if s:
            s.close()
        peers.close()


def check_toast(s, *wants):
    """Waits for the page's first toast and checks it is a success holding one of
    `wants` (the interface follows the machine's language)."""
    shown = wait_until("a toast", lambda: s.run(
        "return [...document.querySelectorAll('[data-sonner-toast]')]"
        ".map(e => [e.dataset.type, e.textContent])"), timeout=30)
    check(shown[0][0] == "success" and any(w in shown[0][1] for w in wants), f"toasts: {shown}")


def case_automation_page_saves_and_creates_lobby(program, env):
    peers = Peers(env)
    lobby_answer = {"canStartActivity": True, "gameConfig": {"gameMode": "PRACTICETOOL"}}
    peers.lcu.set_routes({"POST /lol-lobby/v2/lobby": {"status": 200, "json": lobby_answer}})
    password = "Qu1et-Lobby-7f3k"
    card = ".aux-automation-card[data-setting=autoReconnect]"
    field = "input[name=lobbyPassword]"
    create = ".aux-practice-form .aux-primary-action"
    with on_page(program, env, peers, "auxiliary", ".auxiliary-page") as s:
        # The controls open once the stored record was read.
        wait_until("the switch to open", lambda: enabled(s, card + " input"), timeout=30)
        s.click(card + " .aux-toggle")
        saved = wait_until("config.json with autoReconnect on", lambda: (
            c := read_config(env)) and dict(c[1]).get("autoReconnect") is True and c, timeout=30)
        check(dict(saved[1])["lobbyPassword"] == "", f"a password before any was typed: {saved[0]}")

        # A champion typed into the picker and chosen lands in its lane's list.
        s.click(".aux-priority-row[data-list=autoPickMid] .aux-add-champion")
        wait_until("the picker", lambda: len(s.texts(".champion-picker-option")) == len(CHAMPIONS),
                   timeout=30)
        s.type_text(".champion-picker-search input", "10")
        wait_until("the filtered picker", lambda: s.texts(".champion-picker-option .champion-picker-name")
            == ["阿狸"], timeout=30)
        s.click(f".champion-picker-option[data-champion-id='{AHRI}']")
        wait_until("config.json with the chosen champion", lambda: (
            c := read_config(env)) and dict(c[1]).get("autoPickMid") == [AHRI], timeout=30)
        s.click(".champion-picker-close")

        s.type_text(field, password)
        wait_until("the lobby button", lambda: enabled(s, create), timeout=30)
        s.click(create)
        posts = wait_until("the lobby request", lambda: lcu_requests(
            peers.lcu, "POST", "/lol-lobby/v2/lobby"), timeout=30)
        check_toast(s, "已创建训练房", "Practice lobby created")

        # The client gets the typed password; the file holds it only protected.
        check(len(posts) == 1, f"{len(posts)} lobby requests")
        lobby = json.loads(posts[0]["body"])["customGameLobby"]
        check(lobby["lobbyPassword"] == password, f"lobby password sent: {lobby['lobbyPassword']!r}")
        check(lobby["configuration"]["gameMode"] == "PRACTICETOOL", f"lobby: {lobby}")
        check(lobby["lobbyName"] == dict(read_config(env)[1])["lobbyName"], f"lobby name: {lobby}")
        text, pairs = read_config(env)
        stored = dict(pairs)
        check(stored["autoReconnect"] is True and stored["autoPickMid"] == [AHRI],
              f"the password's save lost an earlier change: {stored}")
        check(stored["lobbyPassword"].startswith("vorn-protected:file:"),
              f"lobbyPassword not in its protected form: {stored['lobbyPassword']!r}")
        check(password not in text, "config.json holds the typed password in the clear")
        # The protected form reads back as the typed password.
        back = bridge_call(s, "get_aux_config")
        check(back["ok"] and back["data"]["lobbyPassword"] == password, f"read back: {back}")


RUNE_PAGE = {  # one recommendation of the fake client: nine perks, the keystone first
    "recommendationId": "r-electrocute",
    "position": "MIDDLE",
    "primaryPerkStyleId": 8100,
    "secondaryPerkStyleId": 8200,
    "summonerSpellIds": [4, 14],
    "perks": [{"id": pid, "name": name, "shortDesc": f"<b>{name}</b> effect",
               "iconPath": f"/lol-game-data/assets/v1/perk-images/{pid}.png",
               "slotType": "kKeyStone" if i == 0 else "kMixedRegularSplashable"}
              for i, (pid, name) in enumerate([
                  (8112, "电刑"), (8139, "血之滋味"), (8138, "眼球收集器"), (8135, "无情猎手"),
                  (8226, "法力流系带"), (8210, "明朗之翼"), (5008, "适应之力"),
                  (5008, "适应之力"), (5001, "生命值成长")])],
}
SECOND_PAGE = dict(RUNE_PAGE, recommendationId="r-aery", primaryPerkStyleId=8200,
                   secondaryPerkStyleId=8300,
                   perks=[dict(p, id=8214, name="召唤：艾黎") if i == 0 else p
                          for i, p in enumerate(RUNE_PAGE["perks"])])


def case_classic_page_shows_and_writes_runes(program, env):
    peers = Peers(env)
    routes = champ_select_routes(2450)
    routes.update({
        "GET /lol-perks/v1/recommended-champion-positions": {
            "status": 200, "json": {str(AHRI): {"recommendedPositions": ["MIDDLE"]}}},
        f"GET /lol-perks/v1/recommended-pages/champion/{AHRI}/position/MIDDLE/map/11": {
            "status": 200, "json": [RUNE_PAGE, SECOND_PAGE]},
        "GET /lol-perks/v1/pages": {"status": 200, "json": [
            {"id": 41, "name": "My own page", "isEditable": True}]},
        "POST /lol-perks/v1/pages": {"status": 200, "json": {"id": 555}},
        "PUT /lol-perks/v1/currentpage": {"status": 204},
    })
    peers.lcu.set_routes(routes)
    apply = ".mode-loadout-actions .mode-apply-button"
    with on_page(program, env, peers, "classic", ".mode-loadout-page") as s:
        # The live champion and the fake's two recommendations, the first shown.
        wait_until("the detected champion", lambda: "阿狸" in "".join(
            s.texts(".mode-champion-select strong")), timeout=30)
        wait_until("the recommendations", lambda: s.texts(".mode-rune-tabs button span")
            == ["电刑", "召唤：艾黎"], timeout=30)
        perks = s.texts(".mode-rune-perks .mode-rune-perk > span")
        check(perks == [p["name"] for p in RUNE_PAGE["perks"]], f"perks shown: {perks}")
        check(s.texts(".mode-rune-lane") == ["中路"], f"lane: {s.texts('.mode-rune-lane')}")

        wait_until("the apply button", lambda: enabled(s, apply), timeout=30)
        s.click(apply)
        created = wait_until("the rune page", lambda: lcu_requests(
            peers.lcu, "POST", "/lol-perks/v1/pages"), timeout=30)
        current = wait_until("the current page", lambda: lcu_requests(
            peers.lcu, "PUT", "/lol-perks/v1/currentpage"), timeout=30)
        page = json.loads(created[0]["body"])
        want = {"current": True, "name": "VORN · 经典 · 阿狸", "primaryStyleId": 8100,
                "subStyleId": 8200, "selectedPerkIds": [p["id"] for p in RUNE_PAGE["perks"]]}
        check(page == want, f"rune page written: {page}")
        check(json.loads(current[0]["body"]) == 555, f"current page: {current[0]['body']}")
        check(not lcu_requests(peers.lcu, "PUT", "/lol-perks/v1/pages/41"),
              "the player's own page was overwritten")
        check_toast(s, "VORN · 经典 · 阿狸")


def case_ranked_page_shows_build_and_writes_item_set(program, env):
    peers = Peers(env)
    build_page = "GET /zh-cn/lol/champions/ahri/build/mid?type=ranked"
    peers.add_web_routes({
        build_page: {"status": 200, "body_file": os.path.join(RANKED_DATA, "build-ahri-mid.html"),
                     "headers": {"Content-Type": "text/html; charset=utf-8"}},
        "GET /zh-cn/lol/champions?type=ranked": {
            "status": 200, "body_file": os.path.join(RANKED_DATA, "ranked-champions.html"),
            "headers": {"Content-Type": "text/html; charset=utf-8"}},
    })
    with open(os.path.join(RANKED_DATA, "build-ahri-mid.json"), encoding="utf-8") as f:
        record = json.load(f)  # what the program reads from that page
    sets_path = f"/lol-item-sets/v1/item-sets/{SUMMONER_ID}/sets"
    own_set = {"title": "My own set", "uid": "mine-1", "associatedChampions": [AHRI], "blocks": []}
    routes = champ_select_routes(420)
    routes.update({
        f"GET {sets_path}": {"status": 200, "json": {
            "accountId": 2364418392019392, "itemSets": [own_set], "timestamp": 1}},
        f"PUT {sets_path}": {"status": 201},
    })
    peers.lcu.set_routes(routes)
    write_items = ".ranked-rift-apply button:nth-of-type(2)"
    with on_page(program, env, peers, "rift", ".ranked-rift-page") as s:
        wait_until("the live champion", lambda: "阿狸" in "".join(
            s.texts(".ranked-rift-champion strong")), timeout=30)
        # The site's build: its rune builds, its patch and its core items.
        want_keystones = [b["keystoneName"] for b in record["runeBuilds"]]
        wait_until("the site's rune builds", lambda: s.texts(".ranked-rune-options button strong")
            == want_keystones, timeout=30)
        check(record["patch"] in "".join(s.texts(".ranked-rift-summary strong")),
              f"patch: {s.texts('.ranked-rift-summary strong')}")
        core = s.run("return document.querySelectorAll("
                     "'[data-stage=core] .ranked-item-variant').length")
        check(core == len(record["itemBuild"]["core"]), f"{core} core variants shown")
        check(any(r["path"] == "/zh-cn/lol/champions/ahri/build/mid" for r in peers.web.requests()),
              "the build page was not asked of the site")

        wait_until("the item button", lambda: enabled(s, write_items), timeout=30)
        s.click(write_items)
        puts = wait_until("the item set write", lambda: lcu_requests(peers.lcu, "PUT", sets_path),
                          timeout=30)
        check_toast(s, "VORN · 阿狸")
        doc = json.loads(puts[0]["body"])
        sets = doc["itemSets"]
        check(sets[0] == own_set, f"the player's own set changed: {sets[0]}")
        check(len(sets) == 2, f"{len(sets)} item sets written")
        written = sets[1]
        check(written["title"] == "VORN · 阿狸" and written["associatedChampions"] == [AHRI]
              and written["associatedMaps"] == [11], f"item set: {written}")
        blocks = {b["type"]: [int(i["id"]) for i in b["items"]] for b in written["blocks"]}
        build = record["itemBuild"]
        check(blocks.get("出门装") == build["starter"][0]["itemIds"], f"starter block: {blocks}")
        check(blocks.get("核心路线") == build["core"][0]["itemIds"], f"core block: {blocks}")


def case_patch_route_loads_its_chunk(program, env):
    s = Session(program, env)
    try:
        # Any script the policy refuses is reported; the chunk must not be one.
        s.run("window.__refused = [];"
              "document.addEventListener('securitypolicyviolation', e =>"
              "  window.__refused.push(e.effectiveDirective + ' ' + e.blockedURI));"
              "return null")
        wait_until("the patch button", lambda: s.run(
            "return !!document.querySelector('.topbar-patch-button')"))
        check(not s.run("return !!document.querySelector('.patch-page')"), "patch page at start")
        s.click(".topbar-patch-button")
        wait_until("the patch notes", lambda: s.run(
            "return document.querySelectorAll('.patch-page .patch-change-card').length > 0"),
            timeout=30)
        check("26.15" in s.run("return document.querySelector('.patch-hero h1').textContent"),
              "the notes' version")
        refused = s.run("return window.__refused")
        check(refused == [], f"refused by the policy: {refused}")
    finally:
        s.close()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
