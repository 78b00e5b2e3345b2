#!/usr/bin/python3
"""What a screen reader hears from the real program: the accessibility bridges
on, an accessibility registry on the run's own accessibility bus, and a real
AT-SPI client (Atspi through python3-gi) that reads the tree and listens to the
focus and state events as a screen reader does. Keys go through the X server
(XTest); the driver only says where to start from and reads the page back.

The caller provides the display and a session bus:

    dbus-run-session -- tests/shell/with_x_display.py python3 screen_reader_program_test.py \
        --program build/src/shell/vorn --fake-lcu build/tests/peers/LeagueClientUx \
        --fake-web build/tests/peers/fake_web [--locale zh_CN.UTF-8] CASE
"""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

import board_program_test as board  # noqa: E402
import career_program_test as career  # noqa: E402
from dialog_program_test import CLEAR_BUTTON  # noqa: E402
from pages_program_test import AHRI, CHAMPION_SUMMARY, CHAMPIONS, RANKED_DATA, Peers  # noqa: E402
from program_support import (TITLE, Session, WindowManager, check, run_cases,  # noqa: E402
                             use_client)
from typing_program_test import Screen, wait_page  # noqa: E402

REGISTRY = "/usr/libexec/at-spi2-registryd"
# What the page says in each language, as the interface's text tables have it.
TEXTS = {
    "en": {"add_top": "Add champion: Auto pick champion, Top", "dialog": "VORN", "game": "Game",
           "not_found": "Career unavailable: summoner not found",
           "tables": ["Blue team: Defeat", "Red team: Victory"],
           "headers": ["Player", "Spells & items", "KDA", "CS", "Gold", "Champion damage",
                       "Vision", "VORN score"],
           "team_view": "Team view", "allies": "Allies", "rank": "GOLD II · 40 LP"},
    "zh-CN": {"add_top": "添加英雄：自动选英雄，上路", "dialog": TITLE, "game": "对局",
              "not_found": "暂时无法打开生涯：summoner not found",
              "tables": ["蓝色方：败方", "红色方：胜方"],
              "headers": ["玩家", "技能与装备", "KDA", "补刀", "金币", "英雄伤害", "视野",
                          "沃恩助手评分"],
              "team_view": "对局阵容", "allies": "己方", "rank": "黄金 II · 40 胜点"},
}
# Rounds of the confirm per key that answers it: the web view's own accessible
# took the focus after the page's button in some rounds, not in every one.
CONFIRM_ROUNDS = 5
TIER_HEADERS = ["排名", "英雄", "强度", "胜率", "选用率", "禁用率", "版本变化"]

# The game-data mirror's catalogues: the items of the site's build page and the spells of its
# first pair, whose names the pictures must say.
ITEMS = {1056: "多兰之戒", 2003: "生命药水"}
SPELLS = {4: "闪现", 14: "点燃"}
CATALOGUE = "GET /latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/"
HTML = {"Content-Type": "text/html; charset=utf-8"}
# The catalogue's entry for the site's first middle-lane champion, whose row opens its build.
TIER_CHAMPION = {"id": 902, "name": "英雄二", "alias": "champ002"}


def catalogue(kind, names):
    return {"status": 200, "json": [
        {"id": i, "name": name, "iconPath": f"/lol-game-data/assets/ASSETS/{kind}/{i}.png"}
        for i, name in names.items()]}


def content_routes(peers):
    """The searched player's history and one match's detail (with an item) in the fake
    client; the tier list, a build page and the catalogues on the fake web server.
    Returns the client's routes, which the board's champion select adds to later."""
    history = career.games(7_300_000_000, 3, 100, career.NEWEST_MS)
    detail = career.match_detail(history[0], career.PLAYER, career.RIVAL)
    detail["participants"][0]["stats"]["item0"] = 1056
    routes = {**career.player_routes(career.PLAYER, history),
              f"GET /lol-match-history/v1/games/{history[0]['gameId']}":
              {"status": 200, "json": detail}}
    peers.lcu.set_routes(routes)
    peers.add_web_routes({
        "GET /zh-cn/lol/champions?type=ranked": {
            "status": 200, "body_file": os.path.join(RANKED_DATA, "ranked-champions.html"),
            "headers": HTML},
        CHAMPION_SUMMARY: {"status": 200, "json": CHAMPIONS + [TIER_CHAMPION]},
        "GET /zh-cn/lol/champions/champ002/build/mid?type=ranked": {
            "status": 200, "body_file": os.path.join(RANKED_DATA, "build-ahri-mid.html"),
            "headers": HTML},
        f"{CATALOGUE}items.json": catalogue("Items", ITEMS),
        f"{CATALOGUE}summoner-spells.json": catalogue("Spells", SPELLS),
    })
    return routes


class Registry:
    """at-spi2-registryd on the run's accessibility bus, up (its name owned)
    before the program starts, so that the program's bridges register with it as
    they do at a desktop's log-in."""

    def __init__(self, env):
        check(os.access(REGISTRY, os.X_OK), "needs at-spi2-core (scripts/packages-test.txt)")
        self.proc = subprocess.Popen([REGISTRY], env=env.vars, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        bus = Gio.DBusConnection.new_for_address_sync(
            env.vars["AT_SPI_BUS_ADDRESS"], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

        def owned():
            return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "NameHasOwner",
                                 GLib.Variant("(s)", ("org.a11y.atspi.Registry",)), None,
                                 Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        pump_until("the accessibility registry", owned, timeout=60)
        bus.close_sync(None)

    def close(self):
        self.proc.kill()
        self.proc.wait()


def pump_until(what, fn, timeout=30.0):
    """Runs the main loop (where AT-SPI's events arrive) until `fn` holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        try:
            last = fn()
            if last:
                return last
        except GLib.Error as e:  # an object gone meanwhile
            last = e
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


def text_of(obj):
    """The text an object holds, as a screen reader reads an inserted node."""
    try:
        text = obj.get_text_iface()
        if text:
            return Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text))
        return obj.get_name() or ""
    except GLib.Error:
        return ""


class Events:
    """The focus and pressed-state events of the bus, as (kind, on, role, name)
    read when they arrive, as a screen reader reads them; and the nodes
    inserted into live regions, as ("live", politeness, role, text)."""

    KINDS = ("object:state-changed:focused", "object:state-changed:pressed",
             "object:children-changed:add")

    def __init__(self):
        self.seen = []
        self.listener = Atspi.EventListener.new(self._on_event)
        for kind in self.KINDS:
            self.listener.register(kind)


    def _on_event(self, event):
        try:
            if event.type.startswith("object:children-changed"):
                live = (event.source.get_attributes() or {}).get("live")

                if live and isinstance(event.any_data, Atspi.Accessible):
                    self.seen.append(("live", live, event.source.get_role_name(),
                                      text_of(event.any_data)))
                return
            self.seen.append((event.type, event.detail1, event.source.get_role_name(),
                              event.source.get_name()))
        except GLib.Error as e:
            self.seen.append((event.type, event.detail1, "gone", str(e)))

    def mark(self):
        return len(self.seen)

    def wait(self, what, since, kind, role=None, name=None, timeout=30):
        """The first event after `since` of `kind`, turned on, with `role` and
        `name` where given; a failure lists what came instead."""
        def found():
            for got in self.seen[since:]:
                if got[0] == kind and got[1] == 1 and role in (None, got[2]) and \
                        name in (None, got[3]):
                    return got
            return None
        try:
            return pump_until(what, found, timeout)
        except AssertionError:
            raise AssertionError(f"no {what}; events heard: {self.seen[since:]}") from None

    def heard(self, what, since, politeness, text, timeout=30):
        """The node inserted into a live region of `politeness` after `since`
        whose text starts with `text`; a failure lists what the live regions
        got instead."""
        def found():
            return any(got[0] == "live" and got[1] == politeness and got[3].startswith(text)
                       for got in self.seen[since:])
        try:
            return pump_until(what, found, timeout)
        except AssertionError:
            said = [got for got in self.seen[since:] if got[0] == "live"]
            raise AssertionError(f"no {what}; the live regions got: {said}") from None

    def last_focus(self, since, app):
        """The last focus event after `since`, once the program's own process
        has sent everything it had sent before a call of ours: its events and
        its reply come on one connection, in the order it sent them."""
        window = windows_of(app)[0]
        window.clear_cache()
        window.get_extents(Atspi.CoordType.SCREEN)
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        focus = [got for got in self.seen[since:]
                 if got[0] == "object:state-changed:focused" and got[1] == 1]
        return focus[-1] if focus else None


def application(pid):
    """The desktop's application of the process `pid`."""
    def find():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app and app.get_process_id() == pid:
                return app
        return None
    return pump_until("the program on the accessibility bus", find, timeout=60)


def live_regions(app):
    """The window's live regions, found by a walk from the top down as a screen
    reader finds them when it reads the page: WebKit tells the changes of an
    object a client has seen, and the regions hold nothing a focus event would
    have shown it."""
    def walk():
        found, queue, seen = {}, [app], 0
        while queue and seen < 5000:
            obj = queue.pop(0)
            seen += 1
            live = (obj.get_attributes() or {}).get("live")
            if live in ("polite", "assertive") and obj.get_role_name() in ("status bar",
                                                                            "notification"):
                found[live] = obj
                if len(found) == 2:
                    return found
            queue.extend(obj.get_child_at_index(i) for i in range(obj.get_child_count()))
        return None
    return pump_until("the window's two live regions", walk, timeout=60)


def windows_of(app):
    return [app.get_child_at_index(i) for i in range(app.get_child_count())]


def press(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True)


def focus_on(s, css):
    """Focus on the page's control `css` as the place keys start from."""
    check(s.run("const e = document.querySelector(arguments[0]);"
                "if (!e) return false; e.focus(); return document.activeElement === e", css),
          f"cannot focus {css}")


def children(obj):
    return [obj.get_child_at_index(i) for i in range(obj.get_child_count())]


def under(root, limit=40000):
    """`root` and every object under it, depth first, as a screen reader's review walks."""
    out, todo = [], [root]
    while todo and len(out) < limit:
        obj = todo.pop()
        if obj is None:
            continue
        out.append(obj)
        try:
            todo.extend(reversed(children(obj)))
        except GLib.Error:  # gone meanwhile
            pass
    return out


def said(obj, named=True):
    """What a screen reader says of `obj`: its name, else (or with `named` false) its text with
    each embedded object said in its place."""
    name = obj.get_name()
    if name and named:
        return name
    if "Text" not in obj.get_interfaces():
        return " ".join(filter(None, (said(kid) for kid in children(obj))))
    text = Atspi.Text.get_text(obj, 0, -1)
    kids = iter(children(obj))
    parts = []
    for ch in text:
        if ch == "\ufffc":
            kid = next(kids, None)
            parts.append(f" {said(kid)} " if kid else " ")
        else:
            parts.append(ch)
    return " ".join("".join(parts).split())


def table_rows(table):
    """A table's rows as (role, what is said) of each cell, header rows included."""
    rows = [r for r in children(table) if r.get_role_name() == "table row"]
    if rows:
        return [[(c.get_role_name(), said(c)) for c in children(r)] for r in rows]
    n_rows, n_columns = Atspi.Table.get_n_rows(table), Atspi.Table.get_n_columns(table)
    return [[(cell.get_role_name(), said(cell)) for cell in (
        Atspi.Table.get_accessible_at(table, r, c) for c in range(n_columns)) if cell]
        for r in range(n_rows)]


def document_of(app):
    """The web page's document in the application's main window."""
    def find():
        for window in windows_of(app):
            for obj in under(window, limit=200):
                if obj.get_role_name() == "document web":
                    return obj
        return None
    return pump_until("the page's document", find)


def objects(doc, role, name=None, within=None):
    """The objects of `role` (and `name`) in the page, or under `within`."""
    return [o for o in under(within or doc) if o.get_role_name() == role
            and (name is None or o.get_name() == name)]


def case_screen_reader(program, env):
    env.vars.pop("NO_AT_BRIDGE", None)
    os.environ["AT_SPI_BUS_ADDRESS"] = env.vars["AT_SPI_BUS_ADDRESS"]
    Atspi.init()
    registry = Registry(env)
    peers = wm = s = None
    try:
        events = Events()
        peers = Peers(env)
        routes = content_routes(peers)
        wm = WindowManager()
        s = Session(program, env)
        use_client(s, peers.lcu)
        screen = Screen(s)
        wait_page(s, ".nav-item[data-route=search]")
        hear(program, s, screen, events)
        read_content(program, s, screen, peers, routes)
    finally:
        for end in (s, wm, peers, registry):
            if end:
                end.close()


def read_content(program, s, screen, peers, routes):
    """A match's tables, the tier list's table, a build page's pictures and a player card, as
    a screen reader reads them from the accessibility tree."""
    texts = TEXTS[s.run("return document.documentElement.lang")]
    doc = document_of(application(s.program_pids(program)[0]))

    # The match detail: each team a table named by the team and its result, the losers first.
    screen.click(".nav-item[data-route=search]")
    wait_page(s, ".search-career-form input")
    focus_on(s, ".search-career-form input")
    subprocess.run(["xdotool", "type", "--delay", "30", "Night Owl#EUW"], check=True)
    pump_until("the name in the search field", lambda: s.run(
        "return document.querySelector('.search-career-form input').value") == "Night Owl#EUW")
    press("Return")
    row = ".career-match-list .career-match-row:not(:disabled)"
    wait_page(s, row)
    focus_on(s, row)
    press("Return")
    wait_page(s, ".match-detail-player")
    tables = pump_until("the match's two tables", lambda: [
        t for t in objects(doc, "table") if t.get_name() in texts["tables"]] or None)
    check([t.get_name() for t in tables] == texts["tables"],
          f"the match's tables: {[t.get_name() for t in tables]}")
    rows = table_rows(tables[0])
    check(rows and rows[0] == [("column header", h) for h in texts["headers"]],
          f"the team table's header row: {rows[:1]}")
    mine = [r for r in rows[1:] if r and "Night Owl#EUW" in r[0][1]]
    check(len(mine) == 1, f"the player's row among {rows}")
    (row,) = mine
    check([role for role, _ in row] == ["row header"] + ["table cell"] * 7,
          f"the player's row: {row}")
    # Spells and the item by name; then K/D/A, CS, gold, damage and vision as the page shows them.
    check(all(name in row[1][1] for name in (SPELLS[4], SPELLS[14], ITEMS[1056])),
          f"the player's loadout cell: {row[1]}")
    check([said for _, said in row[2:7]] == ["1/3/5", "151", "10.0k", "15.1k", "11"],
          f"the player's numbers: {row[2:7]}")
    press("Escape")
    pump_until("the match detail to close", lambda: s.run(
        "return !document.querySelector('.match-detail-modal')"))

    # The tier list: a table, and a row's champion cell that holds the row's one control.
    screen.click(".nav-item[data-route=rift]")
    wait_page(s, ".ranked-rift-tabs button")
    screen.click(".ranked-rift-tabs button:nth-of-type(2)")
    wait_page(s, ".ranked-tier-position button[data-lane=MIDDLE]")
    screen.click(".ranked-tier-position button[data-lane=MIDDLE]")
    wait_page(s, ".ranked-tier-open")
    shown = s.run("return [...document.querySelectorAll('.ranked-tier-row')[0].children]"
                  ".map(c => c.textContent.trim())")
    tier = pump_until("the tier table", lambda: objects(doc, "table", "单双排英雄强度"))[0]
    rows = pump_until("the tier rows", lambda: (lambda r: r if len(r) > 1 else None)(
        table_rows(tier)))
    check(rows[0] == [("column header", h) for h in TIER_HEADERS], f"the tier headers: {rows[0]}")
    check([role for role, _ in rows[1]] == ["table cell", "row header"] + ["table cell"] * 5,
          f"the tier row: {rows[1]}")
    check(["".join(said.split()) for _, said in rows[1]] == ["".join(t.split()) for t in shown],
          f"the tier row {rows[1]} against the page's {shown}")
    buttons = [(b.get_name(), b.get_parent().get_role_name())
               for b in objects(doc, "push button", within=tier)]
    champion = s.text(".ranked-tier-open strong")  # the site's name of the champion
    check(buttons == [(champion, "row header")], f"the tier table's controls: {buttons}")

    # Its button opens the champion's build, whose item and spell pictures say what they are.
    focus_on(s, ".ranked-tier-open")
    press("Return")
    wait_page(s, ".ranked-item-icons img")
    names = pump_until("the build's pictures named", lambda: (lambda n: n if {
        ITEMS[1056], SPELLS[4]} <= set(n) else None)([o.get_name() for o in objects(doc, "image")]))
    check(ITEMS[1056] in names and SPELLS[4] in names, f"the build page's pictures: {names}")

    # Champion select: the board's own team is a region of player cards, each named by its
    # player, with the rank and lane inside. The page switches by itself once as champion
    # select begins; the board is asked for after that.
    peers.lcu.set_routes({**routes, **board.champ_select_routes()})
    pump_until("the switch away from the ranked page", lambda: s.run(
        "const e = document.querySelector('.nav-item[aria-current=page]');"
        "return !!e && e.dataset.route !== 'rift'"), timeout=60)
    screen.click(".nav-item[data-route=game]")
    wait_page(s, ".game-player-column.self .game-player-rank")
    headings = [o.get_name() for o in objects(doc, "heading")]
    check(texts["team_view"] in headings and texts["allies"] in headings,
          f"the board's headings: {headings}")
    regions = [o for o in under(doc) if o.get_name() == texts["allies"]
               and o.get_role_name() not in ("heading", "push button")]
    check(len(regions) == 1, f"the allies' region: {[(o.get_role_name()) for o in regions]}")
    cards = pump_until("the own card", lambda: [
        c for c in objects(doc, "article", within=regions[0])
        if c.get_name().startswith(board.SELF_NAME)])
    # Each an object of its own: the lane and the rank are not run together.
    card = said(cards[0], named=False)
    check(f"MIDDLE {texts['rank']}" in card, f"the own card says {card!r}")


def hear(program, s, screen, events):
    """The checks of the case, on the program's main window."""
    lang = s.run("return document.documentElement.lang")
    check(lang in TEXTS, f"the page's lang is {lang!r}")
    texts = TEXTS[lang]

    # The application is called by the program's name, not its binary's.
    pids = s.program_pids(program)
    app = application(pids[0])
    check(app.get_name() == "VORN", f"the application is called {app.get_name()!r}")

    # A page without a heading (the game page, no game on) says its name: a
    # node inserted into the polite live region.
    live_regions(app)
    since = events.mark()
    screen.click(".nav-item[data-route=game]")
    wait_page(s, ".game-intel-page")
    events.heard(f"the game page's name {texts['game']!r}", since, "polite", texts["game"])

    # A search that finds nobody is said at once, focus staying in the field.
    screen.click(".nav-item[data-route=search]")
    wait_page(s, ".search-career-form input")
    focus_on(s, ".search-career-form input")
    since = events.mark()
    subprocess.run(["xdotool", "type", "--delay", "20", "Nobody#0000"], check=True)
    pump_until("the name in the field", lambda: s.run(
        "return document.activeElement.value") == "Nobody#0000")
    press("Return")
    events.heard("the failed search", since, "assertive", texts["not_found"])
    check(s.run("return document.activeElement.matches('.search-career-form input')"),
          "focus left the search field")

    # A page change from the side navigation: focus goes to the page's heading.
    since = events.mark()
    screen.click(".nav-item[data-route=auxiliary]")
    wait_page(s, ".auxiliary-page h1")
    heading = s.text(".auxiliary-page h1")
    events.wait(f"focus on the heading {heading!r}", since, "object:state-changed:focused",
                "heading", heading)

    # A priority list's add button says its list and lane; the picker's
    # champion says it is pressed once picked (the picker stays open).
    add = "[data-list=autoPickTop] .aux-add-champion"
    pump_until("the add buttons usable", lambda: s.run(
        "const e = document.querySelector(arguments[0]); return !!e && !e.disabled &&"
        " e.getAttribute('aria-disabled') !== 'true'", add))
    since = events.mark()
    focus_on(s, add)
    events.wait("focus on the add button", since, "object:state-changed:focused", None,
                texts["add_top"])
    press("Return")
    option = f".champion-picker-option[data-champion-id='{AHRI}']"
    wait_page(s, option)
    name = s.text(f"{option} .champion-picker-name")
    focus_on(s, option)
    since = events.mark()
    press("Return")
    events.wait(f"{name!r} pressed", since, "object:state-changed:pressed", None, name)
    press("Escape")
    wait_page(s, ".auxiliary-page:not([inert]) .aux-add-champion")

    # A field Tab reaches shows whole in its page, not cut off at the bottom.
    focus_on(s, "[data-list=autoBanSup] .aux-add-champion")
    since = events.mark()
    press("Tab")
    events.wait("focus on the lobby name", since, "object:state-changed:focused", "entry")
    cut = s.run("const e = document.querySelector('input[name=lobbyName]');"
                "if (document.activeElement !== e) return 'not focused';"
                "const r = e.getBoundingClientRect(), v = e.closest('.page').getBoundingClientRect();"
                "return r.top >= v.top && r.bottom <= v.bottom ? '' :"
                " `field ${r.top}..${r.bottom}, page ${v.top}..${v.bottom}`")
    check(not cut, f"the focused lobby name is not whole in its page: {cut}")

    # The window's last control: Tab comes round to its first, never to the
    # web view's own widget.
    last = s.run("const all = [...document.querySelectorAll('button, input, [tabindex]')]"
                 ".filter(e => e.tabIndex >= 0 && !e.disabled && e.getClientRects().length);"
                 "all.at(-1).focus(); return all.length")
    check(last > 0, "no control to Tab through")
    since = events.mark()
    press("Tab")
    got = events.wait("a focus after the last control", since, "object:state-changed:focused")
    check(got[2] not in ("filler", "panel"), f"Tab from the last control went to {got}")
    check(s.run("return !!document.activeElement.closest('.topbar')"),
          "Tab from the last control did not come to the top bar")

    # And Shift+Tab from the first control goes round to the last, with no stop
    # on the web view's own widget on the way.
    stops = ("[...document.querySelectorAll('button, input, [tabindex]')]"
             ".filter(e => e.tabIndex >= 0 && !e.disabled && e.getClientRects().length)")
    since = events.mark()
    if s.run(f"const first = {stops}[0], moved = document.activeElement !== first;"
             "first.focus(); return moved"):
        events.wait("focus on the first control", since, "object:state-changed:focused")
    since = events.mark()
    press("shift+Tab")
    pump_until("focus on the last control", lambda: s.run(
        f"return document.activeElement === {stops}.at(-1)"))
    events.wait("a focus after the first control", since, "object:state-changed:focused")
    events.last_focus(since, app)
    stops_heard = [got for got in events.seen[since:]
                   if got[0] == "object:state-changed:focused" and got[1] == 1]
    check(all(got[2] not in ("filler", "panel") for got in stops_heard),
          f"Shift+Tab from the first control stopped on {stops_heard}")

    # The program's confirm: named as the program's window, and when it goes
    # focus comes back to the button it was asked from, with a focus event.
    since = events.mark()
    screen.click(".nav-item[data-route=settings]")
    wait_page(s, CLEAR_BUTTON)
    events.wait("focus on the settings heading", since, "object:state-changed:focused",
                "heading", s.text(".settings-page h1"))
    clear = s.text(CLEAR_BUTTON)
    focus_on(s, CLEAR_BUTTON)
    # Each round asks from the focused button; the dialog's Cancel has the
    # focus, so both keys answer "no". The last focus event a screen reader
    # gets is the page's button's, never the web view's own accessible's.
    for key in ["Escape", "Return"] * CONFIRM_ROUNDS:
        press("Return")
        # The window manager gives the new dialog the keyboard focus, as a desktop does.
        dialog = pump_until("the confirm, active, in the accessibility tree", lambda: [
            w for w in windows_of(app) if w and w.get_role_name() in ("alert", "dialog")
            and w.get_state_set().contains(Atspi.StateType.ACTIVE)])
        shown = [w.get_name() for w in dialog]
        check(shown == [texts["dialog"]], f"the confirm is announced as {shown}")
        since = events.mark()
        press(key)
        pump_until("the confirm to close", lambda: not any(
            w and w.get_role_name() in ("alert", "dialog") for w in windows_of(app)))
        got = events.wait(f"focus back on {clear!r} after {key}", since,
                          "object:state-changed:focused", "push button", clear)
        last = events.last_focus(since, app)
        check(last == got, f"after {key} on the confirm the focus went on to {last}; "
              f"events heard: {events.seen[since:]}")

CASES = {"screen_reader": case_screen_reader}

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
