// The live game board in headless Chromium against a scripted backend.
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { careerMatch, matchDetail } from "./support/careerFixtures";
import { gameSnapshot, kEmptyGame, livePlayer, recentMatches } from "./support/gameFixtures";
import { ScriptedPage, type Fixture, type PageOptions, type Reply } from "./support/scriptedBridge";
import { fail, kDefer, ok, pageServer } from "./support/pageHarness";

const pages = pageServer();

const kXss = "<img src=x onerror=alert(1)>&amp;";
const kConnected = { connected: true, pid: 7, port: 1, platform: "EUW1", summonerName: "Ann#EUW", error: null };

const kBaseReplies: Record<string, Reply> = {
  get_lcu_status: ok(kConnected),
  get_game_session_context: ok(null),
  get_game_snapshot: ok(gameSnapshot()),
  list_champions: ok([{ id: 101, name: "Xerath", alias: "Xerath", positions: ["MIDDLE"] }]),
  list_items: ok([]),
  list_summoner_spells: ok([]),
  get_match_detail: ok(matchDetail(7011)),
  cache_asset_image: fail("image cache refused the address"),
};

async function openBoard(fixture: Fixture = {}, opts: PageOptions & { viewport?: { width: number; height: number } } = {}) {
  const p = await pages.open({ language: "en", ...fixture, replies: { ...kBaseReplies, ...fixture.replies } },
    opts,
  );
  p.page.setDefaultTimeout(8000);
  if (opts.viewport) await p.page.setViewportSize(opts.viewport);
  // No internet here: every picture of the mirror answers 404.
  await p.page.route(/^https:\/\//, (route) => route.fulfill({ status: 404, body: "" }));
  await p.page.locator(".app-shell").waitFor();
  await p.page.locator(".nav-item[data-route='game']").click();
  await p.page.locator(".game-intel-page").waitFor();
  return p;
}

async function expectClean(p: ScriptedPage) {
  expect(await p.violations()).toEqual([]);
  expect(p.pageErrors).toEqual([]);
}

const columns = (p: ScriptedPage) => p.page.locator(".game-player-column:not(.placeholder)");
const names = (p: ScriptedPage) => p.page.locator(".game-player-name").allTextContents();
const toasts = (p: ScriptedPage) => p.page.locator("[data-sonner-toast]");

/** Waits until the board shows exactly these player names. */
async function expectNames(p: ScriptedPage, want: string[]) {
  await expect.poll(() => names(p)).toEqual(want);
}

describe("live board: what shows", () => {
  // One page, one payload after the other: each replaces the whole snapshot.
  const cases = [
    {
      name: "champion select with both lists still empty shows five placeholders",
      payload: gameSnapshot({ ally: [] }),
      want: { waiting: "", columns: 0, slots: ["Slot 1", "Slot 2", "Slot 3", "Slot 4", "Slot 5"], switch: ["Allies0/5", "Enemies0/5"] },
    },
    {
      name: "a skipped queue in game shows only the notice",
      payload: gameSnapshot({ phase: "InProgress", skipped: true, ally: [] }),
      want: { waiting: "This queue (TFT/Arena, etc.) is not supported here.", columns: 0, slots: [], switch: [] },
    },
    {
      name: "three players give three columns and two placeholders",
      payload: gameSnapshot({ ally: [livePlayer(1), livePlayer(2), livePlayer(3)] }),
      want: { waiting: "", columns: 3, slots: ["Slot 4", "Slot 5"], switch: ["Allies3/5", "Enemies0/5"] },
    },
    {
      name: "the lobby without players shows the waiting panel",
      payload: { ...kEmptyGame, phase: "Lobby" },
      want: { waiting: "Waiting for a gameAlly info appears after champ select or game start.", columns: 0, slots: [], switch: [] },
    },
    {
      name: "ally not a list and enemy with players in game",
      payload: gameSnapshot({ phase: "InProgress", ally: "oops", enemy: [livePlayer(6)] }),
      want: { waiting: "", columns: 0, slots: ["Slot 1", "Slot 2", "Slot 3", "Slot 4", "Slot 5"], switch: ["Allies0/5", "Enemies1/5"] },
    },
    {
      name: "more than five players show the first five",
      payload: gameSnapshot({ ally: [1, 2, 3, 4, 5, 6].map((n) => livePlayer(n)) }),
      want: { waiting: "", columns: 5, slots: [], switch: ["Allies6/5", "Enemies0/5"] },
    },
  ];
  it("follows each payload", async () => {
    const p = await openBoard();
    await expect.poll(() => columns(p).count()).toBe(5);
    for (const c of cases) {
      await p.emit("lcu://game", c.payload);
      await expect
        .poll(async () => ({
          waiting: (await p.page.locator(".game-waiting").allTextContents()).join(""),
          columns: await columns(p).count(),
          slots: await p.page.locator(".game-placeholder-slot").allTextContents(),
          switch: await p.page.locator(".game-side-switch button").allTextContents(),
        }), { message: c.name })
        .toEqual(c.want);
    }
    await expectClean(p);
    await p.close();
  });

  it("draws mistyped and repeated players with defaults, one column each", async () => {
    const odd = [
      livePlayer(1, { premadeGroup: 1, isSelf: true, displayName: kXss }),
      livePlayer(2, { premadeGroup: 6, championId: -5, selectedPosition: "" }),
      livePlayer(3, { premadeGroup: 27, selectedPosition: "utility", wins: 29, losses: 171 }),
      livePlayer(4, { premadeGroup: 1e12, rank: null, recentMatches: "none", wins: "3", losses: null }),
      livePlayer(4, { premadeGroup: "2", championId: 101, displayName: "  " }),
    ];
    const p = await openBoard({ replies: { get_game_snapshot: ok(gameSnapshot({ ally: odd })) } });
    await expect.poll(() => columns(p).count()).toBe(5);
    const read = await columns(p).evaluateAll((cols) =>
      cols.map((col) => ({
        classes: col.className,
        mark: col.querySelector(".game-premade-mark")?.textContent ?? null,
        name: col.querySelector(".game-player-name")?.textContent,
        champion: col.querySelector(".game-player-champion")?.textContent,
        placeholderIcon: col.querySelector("span.game-player-icon") !== null,
        lane: col.querySelector(".game-player-lane")?.textContent,
        rank: col.querySelector(".game-player-rank")?.textContent,
        wr: col.querySelector(".game-player-wr")?.textContent,
        rows: col.querySelectorAll(".game-recent-row").length,
        empty: col.querySelector(".game-recent-empty")?.textContent ?? null,
        headDisabled: (col.querySelector(".game-player-head") as HTMLButtonElement).disabled,
      })),
    );
    expect(read).toEqual([
      {
        classes: "game-player-column self has-premade premade-group-1",
        mark: "Party A",
        name: `${kXss} · You`,
        champion: "Xerath",
        placeholderIcon: false,
        lane: "MIDDLE",
        rank: "GOLD II · 45 LP",
        wr: "75%",
        rows: 2,
        empty: null,
        headDisabled: false,
      },
      {
        classes: "game-player-column has-premade premade-group-1",
        mark: "Party F",
        name: "Player2#EUW",
        champion: "Champion -5",
        placeholderIcon: true,
        lane: "No role",
        rank: "GOLD II · 45 LP",
        wr: "75%",
        rows: 2,
        empty: null,
        headDisabled: false,
      },
      {
        classes: "game-player-column has-premade premade-group-2",
        mark: "Party Z",
        name: "Player3#EUW",
        champion: "Champion 103",
        placeholderIcon: false,
        lane: "UTILITY",
        rank: "GOLD II · 45 LP",
        // Halves up: 14.5 % shows 15 %.
        wr: "15%",
        rows: 2,
        empty: null,
        headDisabled: false,
      },
      {
        classes: "game-player-column has-premade premade-group-5",
        mark: "Party Z",
        name: "Player4#EUW",
        champion: "Champion 104",
        placeholderIcon: false,
        lane: "MIDDLE",
        rank: "Unranked",
        wr: "0%",
        rows: 0,
        empty: "No recent matches",
        headDisabled: false,
      },
      {
        classes: "game-player-column",
        mark: null,
        name: "  ",
        champion: "Xerath",
        placeholderIcon: false,
        lane: "MIDDLE",
        rank: "GOLD II · 45 LP",
        wr: "75%",
        rows: 2,
        empty: null,
        headDisabled: true,
      },
    ]);
    expect(await p.page.locator("img[src='x']").count()).toBe(0);
    await expectClean(p);
    await p.close();
  });

  it("shows the ARAM badge only in ARAM, as text, with the title when the win rate is empty", async () => {
    const buffs = [
      livePlayer(1, { aramBuff: { title: "Buffed", winRate: "52.1%", buff: kXss } }),
      livePlayer(2, { aramBuff: { title: kXss, winRate: "", buff: "dmg +5%" } }),
      livePlayer(3, { aramBuff: null }),
    ];
    const p = await openBoard({ replies: { get_game_snapshot: ok(gameSnapshot({ isAram: false, ally: buffs })) } });
    await expect.poll(() => columns(p).count()).toBe(3);
    expect(await p.page.locator(".game-aram-badge").count()).toBe(0);
    await p.emit("lcu://game", gameSnapshot({ isAram: true, queueId: 450, ally: buffs }));
    await expect.poll(() => p.page.locator(".game-aram-badge").allTextContents()).toEqual([
      "ARAM buff · 52.1%",
      `ARAM buff · ${kXss}`,
    ]);
    expect(await p.page.locator(".game-aram-badge").first().getAttribute("title")).toBe(kXss);
    expect(await p.page.locator("img[src='x']").count()).toBe(0);
    await expectClean(p);
    await p.close();
  });

  it("ignores a payload that is no object", async () => {
    const p = await openBoard();
    await expect.poll(() => columns(p).count()).toBe(5);
    for (const payload of [null, "InProgress", 42, [gameSnapshot()]]) await p.emit("lcu://game", payload);
    await p.emit("lcu://game", gameSnapshot({ ally: [livePlayer(9)] }));
    await expectNames(p, ["Player9#EUW"]);
    await expectClean(p);
    await p.close();
  });
});

describe("live board: following the snapshot", () => {
  const settledCases = [
    { name: "an older answer", reply: ok(gameSnapshot({ ally: [livePlayer(8)] })) },
    { name: "a failure", reply: fail("[timeout] LCU request timed out: slow") },
  ] as const;
  it.each(settledCases)("a payload that came first wins over $name of the request", async ({ reply }) => {
    const p = await openBoard({ replies: { get_game_snapshot: kDefer } });
    await p.page.locator(".game-waiting").waitFor();
    await p.emit("lcu://game", gameSnapshot({ phase: "InProgress", ally: [livePlayer(1)], enemy: [livePlayer(6)] }));
    await expectNames(p, ["Player1#EUW"]);
    await p.settle("get_game_snapshot", reply);
    await p.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await names(p)).toEqual(["Player1#EUW"]);
    await expectClean(p);
    await p.close();
  });

  it("after a change of client the fresh answer wins over the old client's last payload", async () => {
    const p = await openBoard({ replies: { get_game_snapshot: ok(gameSnapshot({ ally: [livePlayer(1)] })) } });
    await expectNames(p, ["Player1#EUW"]);
    await p.emit("lcu://game", gameSnapshot({ phase: "InProgress", ally: [livePlayer(2)] }));
    await expectNames(p, ["Player2#EUW"]);
    await p.startOver({ get_game_snapshot: [kDefer] });
    await p.emit("lcu://status", { ...kConnected, pid: 8 });
    await p.settle("get_game_snapshot", ok(gameSnapshot({ ally: [livePlayer(3)] })));
    await expectNames(p, ["Player3#EUW"]);
    await expectClean(p);
    await p.close();
  });

  it("a failed request shows the waiting panel and no error", async () => {
    const p = await openBoard({ replies: { get_game_snapshot: fail("LCU not connected") } });
    await expect.poll(() => p.page.locator(".game-waiting strong").textContent()).toBe("Waiting for a game");
    expect(await toasts(p).count()).toBe(0);
    await p.close();
  });

  it("an identical payload renders nothing new and asks the image cache nothing", async () => {
    const full = gameSnapshot({ ally: [1, 2, 3, 4, 5].map((n) => livePlayer(n, { recentMatches: recentMatches(20, n * 100) })) });
    const p = await openBoard({ replies: { get_game_snapshot: ok(full) } });
    await expect.poll(() => columns(p).count()).toBe(5);
    await p.emit("lcu://game", full);
    await p.page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    const asked = (await p.calls("cache_asset_image")).length;
    await p.page.evaluate(() => {
      const w = window as unknown as { __mutations: number };
      w.__mutations = 0;
      new MutationObserver((list) => (w.__mutations += list.length)).observe(document.querySelector(".game-intel-page")!, {
        subtree: true,
        childList: true,
        attributes: true,
        characterData: true,
      });
    });
    await p.emit("lcu://game", JSON.parse(JSON.stringify(full)));
    await p.page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    expect(await p.page.evaluate(() => (window as unknown as { __mutations: number }).__mutations)).toBe(0);
    expect((await p.calls("cache_asset_image")).length).toBe(asked);
    await expectClean(p);
    await p.close();
  });

  it("a newer match keeps the older rows' elements and asks the image cache for its row only", async () => {
    const older = recentMatches(4, 500);
    const p = await openBoard({ replies: { get_game_snapshot: ok(gameSnapshot({ ally: [livePlayer(1, { recentMatches: older })] })) } });
    const rows = p.page.locator(".game-recent-row");
    await expect.poll(() => rows.count()).toBe(4);
    await p.page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    const asked = (await p.calls("cache_asset_image")).length;
    await p.page.evaluate(() => document.querySelectorAll(".game-recent-row").forEach((row) => Object.assign(row, { __kept: true })));
    const newer = careerMatch(499, { championId: 64 });
    await p.emit("lcu://game", gameSnapshot({ ally: [livePlayer(1, { recentMatches: [newer, ...older] })] }));
    await expect.poll(() => rows.count()).toBe(5);
    const kept = () => [...document.querySelectorAll(".game-recent-row")].map((row) => "__kept" in row);
    expect(await p.page.evaluate(kept)).toEqual([false, true, true, true, true]);
    await p.page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    expect((await p.calls("cache_asset_image")).slice(asked).map((call) => call.args.assetId)).toEqual([64]);
    await expectClean(p);
    await p.close();
  });

  it("a status every 2 s with the same pid reloads nothing; a pid change asks again; disconnect ends the subscription", async () => {
    const p = await openBoard();
    await expect.poll(() => columns(p).count()).toBe(5);
    // The start page asked before the board was opened: counted from here on.
    const asked = async (cmd: string) => (await p.calls(cmd)).length - base[cmd];
    const base: Record<string, number> = {};
    for (const cmd of ["get_game_snapshot", "list_champions"]) base[cmd] = (await p.calls(cmd)).length;
    for (let i = 0; i < 3; i++) await p.emit("lcu://status", kConnected);
    await p.page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    expect(await asked("get_game_snapshot")).toBe(0);
    expect(await asked("list_champions")).toBe(0);

    await p.emit("lcu://status", { ...kConnected, pid: 8 });
    await expect.poll(() => asked("get_game_snapshot")).toBe(1);

    // Open a match, then lose the client: the dialog goes, the board waits, payloads change nothing.
    await p.page.locator(".game-recent-row").first().click();
    await p.page.getByRole("dialog").waitFor();
    await p.emit("lcu://status", { connected: false });
    await p.page.locator(".game-waiting").waitFor();
    expect(await p.page.getByRole("dialog").count()).toBe(0);
    await p.emit("lcu://game", gameSnapshot());
    await p.page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    expect(await columns(p).count()).toBe(0);
    expect(await asked("get_game_snapshot")).toBe(1);

    await p.emit("lcu://status", kConnected);
    await expect.poll(() => asked("get_game_snapshot")).toBe(2);
    await expect.poll(() => columns(p).count()).toBe(5);
    await expectClean(p);
    await p.close();
  });
});

describe("live board: the main window's minimum size", () => {
  it("at 980 x 680 shows all five columns and the side switch without scrolling", async () => {
    const team = (first: number) => [0, 1, 2, 3, 4].map((i) => livePlayer(first + i, { recentMatches: recentMatches(20, (first + i) * 100) }));
    const p = await openBoard(
      { replies: { get_game_snapshot: ok(gameSnapshot({ phase: "InProgress", ally: team(1), enemy: team(6) })) } },
      { viewport: { width: 980, height: 680 } },
    );
    await expect.poll(() => columns(p).count()).toBe(5);
    const outside = () =>
      p.page.evaluate(() =>
        [...document.querySelectorAll(".game-player-column, .game-side-switch button")]
          .map((e) => ({ e, box: e.getBoundingClientRect() }))
          .filter(({ box }) => box.left < 0 || box.top < 0 || box.right > window.innerWidth || box.bottom > window.innerHeight)
          .map(({ e }) => e.className),
      );
    expect(await outside()).toEqual([]);
    const viewport = p.page.locator(".game-board-viewport");
    expect(await viewport.evaluate((e) => e.scrollWidth - e.clientWidth)).toBe(0);
    await p.page.screenshot({ path: resolve(__dirname, "../test-results/game-board-980x680.png") });
    await p.page.locator(".game-side-switch .enemy").click();
    await expectNames(p, ["Player6#EUW", "Player7#EUW", "Player8#EUW", "Player9#EUW", "Player10#EUW"]);
    expect(await outside()).toEqual([]);
    await expectClean(p);
    await p.close();
  });
});

describe("live board: recent-match rows", () => {
  const fitCases = [
    { name: "167 px", height: 167, want: 5 },
    { name: "200 px", height: 200, want: 5 },
    { name: "237 px", height: 237, want: 7 },
    { name: "1000 px", height: 1000, want: 20 },
    { name: "100 px", height: 100, want: 5 },
  ];
  const twenty = gameSnapshot({ ally: [livePlayer(1, { recentMatches: recentMatches(24) })] });
  it.each(fitCases)("a list of $name shows $want rows", async ({ height, want }) => {
    const p = await openBoard({ replies: { get_game_snapshot: ok(twenty) } });
    await p.page.addStyleTag({
      content: `.game-recent-list { flex: none !important; height: ${height}px !important; min-height: 0 !important; }`,
    });
    await expect.poll(() => p.page.locator(".game-recent-row").count()).toBe(want);
    await p.close();
  });

  it("at scale 2 a list of 167 layout pixels shows 5 rows", async () => {
    const p = await openBoard(
      { replies: { get_game_snapshot: ok(twenty) } },
      { viewport: { width: 2560, height: 1640 } },
    );
    await expect.poll(() => p.page.locator(".viewport-scale-canvas").getAttribute("data-ui-scale")).toBe("2.0000");
    await p.page.addStyleTag({
      content: ".game-recent-list { flex: none !important; height: 167px !important; min-height: 0 !important; }",
    });
    await expect.poll(() => p.page.locator(".game-recent-row").count()).toBe(5);
    await p.page.evaluate(() => new Promise((done) => setTimeout(done, 100)));
    expect(await p.page.locator(".game-recent-row").count()).toBe(5);
    await p.close();
  });

  it("the list's height does not depend on its rows", async () => {
    const p = await openBoard({
      replies: {
        get_game_snapshot: ok(
          gameSnapshot({ ally: [livePlayer(1, { recentMatches: recentMatches(20) }), livePlayer(2, { recentMatches: [] })] }),
        ),
      },
    });
    await expect.poll(() => columns(p).count()).toBe(2);
    const heights = await p.page.locator(".game-recent-list").evaluateAll((lists) => lists.map((l) => (l as HTMLElement).offsetHeight));
    expect(heights[0]).toBeGreaterThanOrEqual(167);
    expect(heights[0]).toBe(heights[1]);
    const rows = await p.page.locator(".game-player-column").first().locator(".game-recent-row").count();
    expect(rows).toBe(Math.min(20, Math.max(5, Math.floor((heights[0] + 3) / 34))));
    await p.close();
  });

  it("a row opens the detail, highlights only that player's row, and Escape closes it", async () => {
    const shared = careerMatch(7777);
    const p = await openBoard({
      replies: {
        get_game_snapshot: ok(
          gameSnapshot({
            ally: [
              livePlayer(1, { recentMatches: [shared, careerMatch(0)] }),
              livePlayer(2, { recentMatches: [shared] }),
            ],
          }),
        ),
        get_match_detail: ok(matchDetail(7777)),
      },
    });
    await expect.poll(() => columns(p).count()).toBe(2);
    const first = columns(p).nth(0).locator(".game-recent-row");
    expect(await first.nth(1).isDisabled()).toBe(true);
    expect(await first.nth(0).getAttribute("aria-label")).toBe("View Champion 103 Victory match, KDA 5/2/9");
    await columns(p).nth(1).locator(".game-recent-row").first().click();
    await p.page.getByRole("dialog").waitFor();
    expect(await p.calls("get_match_detail")).toEqual([{ cmd: "get_match_detail", args: { gameId: 7777 } }]);
    expect(await p.page.locator(".game-recent-row.active").count()).toBe(1);
    expect(await columns(p).nth(1).locator(".game-recent-row.active").count()).toBe(1);
    // A new payload keeps the selection.
    await p.emit("lcu://game", gameSnapshot({ phase: "InProgress", ally: [livePlayer(1, { recentMatches: [shared] }), livePlayer(2, { recentMatches: [shared] })] }));
    await expect.poll(() => p.page.locator(".game-player-column").first().locator(".game-recent-row").count()).toBe(1);
    expect(await columns(p).nth(1).locator(".game-recent-row.active").count()).toBe(1);
    await p.page.keyboard.press("Escape");
    await expect.poll(() => p.page.getByRole("dialog").count()).toBe(0);
    expect(await p.page.locator(".game-recent-row.active").count()).toBe(0);
    // Switching sides drops the selection too (the switch is under the dialog's backdrop).
    await columns(p).nth(0).locator(".game-recent-row").first().click();
    await p.page.getByRole("dialog").waitFor();
    await p.page.locator(".game-side-switch .enemy").dispatchEvent("click");
    await expect.poll(() => p.page.getByRole("dialog").count()).toBe(0);
    expect(await p.page.locator(".game-side-switch .enemy").getAttribute("aria-pressed")).toBe("true");
    await expectClean(p);
    await p.close();
  });

  it("two failed details show one toast and close the dialog", async () => {
    const p = await openBoard({ replies: { get_match_detail: fail("participants missing") } });
    await expect.poll(() => columns(p).count()).toBe(5);
    for (const i of [0, 1]) {
      await columns(p).nth(i).locator(".game-recent-row").first().click();
      await expect.poll(() => p.page.getByRole("dialog").count()).toBe(0);
    }
    await expect.poll(() => toasts(p).allTextContents()).toEqual(["Could not load match details"]);
    await p.page.evaluate(() => new Promise((done) => setTimeout(done, 300)));
    expect(await toasts(p).count()).toBe(1);
    expect(await p.calls("get_match_detail")).toHaveLength(2);
    await p.close();
  });

  it("a name opens the player's career; a participant of the dialog opens it with the way back", async () => {
    const p = await openBoard({ replies: { get_career_page: fail("summoner not found") } });
    await expect.poll(() => columns(p).count()).toBe(5);
    await p.page.locator(".game-player-head").nth(2).click();
    await p.page.locator(".search-career-page").waitFor();
    expect(await p.page.getByLabel("Name#Tag").inputValue()).toBe("Player3#EUW");
    await p.page.locator(".nav-item[data-route='game']").click();
    await expect.poll(() => columns(p).count()).toBe(5);
    await columns(p).nth(1).locator(".game-recent-row").first().click();
    await p.page.getByRole("dialog").waitFor();
    await p.page.getByRole("dialog").getByRole("button", { name: /Bo#KR1/ }).first().click();
    await p.page.locator(".search-career-page").waitFor();
    expect(await p.page.getByLabel("Name#Tag").inputValue()).toBe("Bo#KR1");
    await p.close();
  });
});
