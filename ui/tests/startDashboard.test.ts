// The start dashboard in headless Chromium against a scripted backend.
import { describe, expect, it } from "vitest";
import { careerMatch, careerPage, kAnn, matchDetail } from "./support/careerFixtures";
import { gameSnapshot, livePlayer } from "./support/gameFixtures";
import { fixtureReply, ScriptedPage, type Fixture, type Reply } from "./support/scriptedBridge";
import { fail, kDefer, ok, pageServer } from "./support/pageHarness";

const pages = pageServer();

const kOnePixelPng = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg==",
  "base64",
);
const kXss = "<img src=x onerror=alert(1)>&amp;";
const kConnected = { connected: true, pid: 7, port: 1, platform: "HN1", summonerName: "Ann#EUW", error: null };
const kDisconnected = { connected: false, pid: null, port: null, platform: null, summonerName: null, error: null };

// The record as the store holds it, with keys a page must not drop or reorder.
const kLoadedConfig = {
  ...(fixtureReply("get_aux_config.json") as { data: Record<string, unknown> }).data,
  autoPickTop: [11, 12, 13],
  autoBanMid: [55],
  lobbyName: "Room",
  lobbyPassword: "hunter2-secret",
  mayhemBenchSwapBackupIds: [1, 2],
};

const kFive = [
  careerMatch(1, { win: true, kills: 5, deaths: 2, assists: 7, championId: 0 }),
  careerMatch(2, { win: true, kills: 3, deaths: 0, assists: 10, championId: 64 }),
  careerMatch(3, { win: false, kills: 2, deaths: 4, assists: 1 }),
  careerMatch(4, { remake: true, win: false, kills: 0, deaths: 0, assists: 0 }),
  careerMatch(5, { win: false, kills: 1, deaths: 3, assists: 4 }),
  careerMatch(6, { win: true, kills: 30, deaths: 0, assists: 0 }),
];
const kCareer = {
  profile: kAnn,
  rank: { solo: { tier: "GOLD", division: "II", lp: 45, wins: 1, losses: 1 }, flex: { tier: "", division: "", lp: 0, wins: 0, losses: 0 } },
  matches: kFive,
  wins: 3,
  losses: 2,
  kills: 41,
  deaths: 9,
  assists: 22,
};

const kBaseReplies: Record<string, Reply> = {
  get_lcu_status: ok(kConnected),
  get_game_session_context: ok(null),
  get_career: ok(kCareer),
  get_game_snapshot: ok(gameSnapshot({ phase: "Lobby", ally: [] })),
  get_aux_config: ok(kLoadedConfig),
  set_aux_config: ok(null),
  list_champions: ok([
    { id: 64, name: "Lee Sin", alias: "LeeSin", positions: ["JUNGLE"] },
    { id: 103, name: "Ahri", alias: "Ahri", positions: ["MIDDLE"] },
    { id: 11, name: "Master Yi", alias: "MasterYi", positions: ["JUNGLE"] },
  ]),
  list_lcu_clients: ok([]),
  get_career_page: ok(careerPage()),
  refresh_career: ok(null),
  cache_asset_image: fail("image cache refused the address"),
};

async function openStart(fixture: Fixture = {}) {
  const p = await pages.open({
    language: "en",
    ...fixture,
    replies: { ...kBaseReplies, ...fixture.replies },
  });
  p.page.setDefaultTimeout(8000);
  // No internet here: splash art answers with a picture, except champion 266's; the rest 404.
  await p.page.route(/^https:\/\//, (route) =>
    /splash-art/.test(route.request().url()) && !route.request().url().includes("/266/")
      ? route.fulfill({ status: 200, contentType: "image/png", body: kOnePixelPng })
      : route.fulfill({ status: 404, body: "" }),
  );
  await p.page.locator(".start-dashboard-page").waitFor();
  return p;
}

async function expectClean(p: ScriptedPage) {
  expect(await p.violations()).toEqual([]);
  expect(p.pageErrors).toEqual([]);
}

const argsOf = async (p: ScriptedPage, cmd: string) => (await p.calls(cmd)).map((c) => c.args);
const toasts = (p: ScriptedPage) => p.page.locator("[data-sonner-toast]");
const stats = (p: ScriptedPage) => p.page.locator(".start-dashboard-stat strong").allTextContents();
const line = (p: ScriptedPage) => p.page.locator(".start-dashboard-line").textContent();
const backdrop = (p: ScriptedPage) => p.page.locator(".start-dashboard-backdrop").getAttribute("src");
const toggle = (p: ScriptedPage, label: string) => p.page.locator(".start-dashboard-toggle", { hasText: label });
const frames = (p: ScriptedPage) => p.page.evaluate(() => new Promise((done) => setTimeout(done, 150)));

describe("start dashboard, connected", () => {
  it("greets the summoner with region, level, phase and the last five", async () => {
    const p = await openStart();
    await expect.poll(() => p.page.locator(".start-dashboard-title").textContent()).toBe("Welcome back, Ann#EUW");
    await expect.poll(() => line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: Lobby");
    // win, win, loss, remake, loss: 2W 2L, 50 %, (11 + 22) / 9.
    expect(await stats(p)).toEqual(["GOLD II · 45 LP", "2W 2L", "50%", "3.67"]);
    expect(await p.calls("get_career")).toEqual([{ cmd: "get_career", args: { beginIndex: 0, endIndex: 4 } }]);
    // In the lobby the backdrop is the first recent match with a champion.
    await expect.poll(() => backdrop(p)).toBe("https://cdn.communitydragon.org/latest/champion/64/splash-art/centered");
    // In champion select with a pick: the player's own champion.
    await p.emit("lcu://game", gameSnapshot({ ally: [livePlayer(1), livePlayer(2, { isSelf: true, championId: 103 })] }));
    await expect.poll(() => backdrop(p)).toBe("https://cdn.communitydragon.org/latest/champion/103/splash-art/centered");
    await expect.poll(() => line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: Champ select");
    // A picture that fails to load hides the backdrop instead of showing a broken picture.
    await p.emit("lcu://game", gameSnapshot({ ally: [livePlayer(2, { isSelf: true, championId: 266 })] }));
    await expect.poll(() => p.page.locator(".start-dashboard-backdrop").count()).toBe(0);
    // The password of the record is never shown.
    expect(await p.page.locator("body").textContent()).not.toContain("hunter2-secret");
    await expectClean(p);
    await p.close();
  });

  const fallbackCases = [
    {
      name: "failed career: dashes and the status's name",
      replies: { get_career: fail("[timeout] LCU request timed out: x") },
      want: { title: "Welcome back, Ann#EUW", stats: ["—", "—", "—", "—"], line: "艾欧尼亚 · Current phase: Lobby" },
    },
    {
      name: "empty career: 0W 0L, 0 %, KDA 0.00",
      replies: { get_career: ok({ profile: { displayName: kXss, summonerLevel: 1 }, rank: {}, matches: [] }) },
      want: { title: `Welcome back, ${kXss}`, stats: ["Unranked", "0W 0L", "0%", "0.00"], line: "艾欧尼亚 · Level 1 · Current phase: Lobby" },
    },
  ];
  it.each(fallbackCases)("$name", async ({ replies, want }) => {
    const p = await openStart({ replies });
    await expect.poll(() => line(p)).toBe(want.line);
    expect(await p.page.locator(".start-dashboard-title").textContent()).toBe(want.title);
    expect(await stats(p)).toEqual(want.stats);
    expect(await p.page.locator("img[src='x']").count()).toBe(0);
    await p.close();
  });

  it("a snapshot answer settled after a payload changes nothing", async () => {
    const p = await openStart({ replies: { get_game_snapshot: kDefer } });
    await p.page.locator(".start-dashboard-stat").first().waitFor();
    await p.emit("lcu://game", gameSnapshot({ phase: "InProgress" }));
    await p.settle("get_game_snapshot", fail("[timeout] LCU request timed out: slow"));
    await expect.poll(() => line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: In game");
    await frames(p);
    expect(await p.page.locator(".start-dashboard-notice").count()).toBe(0);
    expect(await line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: In game");
    await p.close();
  });

  it("a failed snapshot shows the game notice until the next payload", async () => {
    const p = await openStart({ replies: { get_game_snapshot: fail(kXss) } });
    await expect.poll(() => p.page.locator(".start-dashboard-notice").textContent()).toBe(
      `Could not load the current game state · ${kXss}`,
    );
    await p.emit("lcu://game", gameSnapshot());
    await expect.poll(() => p.page.locator(".start-dashboard-notice").count()).toBe(0);
    expect(await p.page.locator("img[src='x']").count()).toBe(0);
    await p.close();
  });

  it("a failed Refresh in game keeps the notice only until the next payload, even an unchanged one", async () => {
    const inGame = gameSnapshot({ phase: "InProgress" });
    const p = await openStart({ queues: { get_game_snapshot: [ok(inGame), fail("[timeout] LCU request timed out: slow")] } });
    await expect.poll(() => line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: In game");
    await p.emit("lcu://game", inGame);
    await p.page.locator(".start-dashboard-icon-btn").click();
    await expect.poll(() => p.page.locator(".start-dashboard-notice").textContent()).toBe(
      "Could not load the current game state · [timeout] LCU request timed out: slow",
    );
    expect(await line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: Idle");
    // The roster has not changed since the last payload: the same text again.
    await p.emit("lcu://game", inGame);
    await expect.poll(() => p.page.locator(".start-dashboard-notice").count()).toBe(0);
    await expect.poll(() => line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: In game");
    await p.close();
  });

  it("after a change of client its own snapshot wins over the last payload of the old one", async () => {
    const p = await openStart({ queues: { get_game_snapshot: [ok(gameSnapshot({ phase: "Lobby", ally: [] })), kDefer] } });
    await expect.poll(() => line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: Lobby");
    await p.emit("lcu://game", gameSnapshot({ phase: "InProgress" }));
    await expect.poll(() => line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: In game");
    await p.emit("lcu://status", { ...kConnected, pid: 8 });
    await p.settle("get_game_snapshot", ok(gameSnapshot({ phase: "ChampSelect" })));
    await expect.poll(() => line(p)).toBe("艾欧尼亚 · Level 321 · Current phase: Champ select");
    await p.close();
  });

  it("a status every 2 s with the same pid reloads nothing", async () => {
    const p = await openStart();
    await expect.poll(() => line(p)).toContain("Level 321");
    await frames(p);
    const counts = async () =>
      Promise.all(["get_career", "get_career_page", "get_game_snapshot", "get_aux_config", "list_lcu_clients"].map(async (c) => (await p.calls(c)).length));
    const before = await counts();
    for (let i = 0; i < 3; i++) await p.emit("lcu://status", kConnected);
    await frames(p);
    expect(await counts()).toEqual(before);
    await p.close();
  });
});

describe("start dashboard, quick switches", () => {
  const saveCases = [
    {
      name: "Accept on",
      act: async (p: ScriptedPage) => toggle(p, "Accept").locator("input").check(),
      want: { ...kLoadedConfig, autoAccept: true },
    },
    {
      name: "Swap on when only one of its keys was true",
      config: { ...kLoadedConfig, autoAcceptCeilSwap: true },
      act: async (p: ScriptedPage) => toggle(p, "Swap").locator("input").check(),
      want: { ...kLoadedConfig, autoAcceptCeilSwap: true, autoAcceptChampTrade: true },
    },
    {
      name: "a pick champion: the default list holds it, the lane lists are emptied",
      act: async (p: ScriptedPage) => {
        await p.page.locator("[data-switch='autoPick']").click();
        await p.page.locator(".champion-picker [data-champion-id='103']").click();
      },
      want: { ...kLoadedConfig, autoPick: true, autoPickDefault: [103], autoPickTop: [] },
    },
    {
      name: "clearing the ban only turns it off and keeps its lists",
      config: { ...kLoadedConfig, autoBan: true },
      act: async (p: ScriptedPage) => {
        await p.page.locator("[data-switch='autoBan']").click();
        await p.page.getByRole("button", { name: "Disable auto ban" }).click();
      },
      want: { ...kLoadedConfig, autoBan: false },
    },
    {
      name: "a hand-edited record is cut to its bounds first",
      config: { ...kLoadedConfig, autoBanTop: [0, 5, 5, 100001, 6], mayhemBenchSwapBackupIds: [1, 2, 3] },
      act: async (p: ScriptedPage) => toggle(p, "Accept").locator("input").check(),
      want: { ...kLoadedConfig, autoAccept: true, autoBanTop: [5, 6], mayhemBenchSwapBackupIds: [1, 2] },
    },
  ];
  it.each(saveCases)("$name sends the loaded record with only its keys changed", async ({ config, act, want }) => {
    const p = await openStart({ replies: { get_aux_config: ok(config ?? kLoadedConfig) } });
    await p.page.locator(".start-dashboard-automation-grid").waitFor();
    await act(p);
    await expect.poll(async () => (await argsOf(p, "set_aux_config")).length).toBe(1);
    const [{ cfg }] = (await argsOf(p, "set_aux_config")) as { cfg: Record<string, unknown> }[];
    // Compared whole, and in the same key order.
    expect(JSON.stringify(cfg)).toBe(JSON.stringify(want));
    await expect.poll(() => toasts(p).allTextContents()).toEqual(["Automation setting is active"]);
    expect(await p.page.getByRole("dialog").count()).toBe(0);
    await expectClean(p);
    await p.close();
  });

  it("shows the chosen champions by name and makes every switch wait while saving", async () => {
    const p = await openStart({ replies: { set_aux_config: kDefer } });
    await p.page.locator(".start-dashboard-automation-grid").waitFor();
    // Pick shows the first id of the first non-empty list (here a lane list), Ban its id without a name.
    expect(await p.page.locator(".start-dashboard-champion-text strong").allTextContents()).toEqual(["Master Yi", "Choose champion"]);
    await toggle(p, "Accept").locator("input").check();
    // Waiting, not disabled: the switch pressed keeps focus.
    const waiting = "[aria-disabled='true']:not(:disabled)";
    await expect.poll(() => p.page.locator(`.start-dashboard-automation-grid input${waiting}`).count()).toBe(2);
    expect(await p.page.locator(`.start-dashboard-champion-action${waiting}`).count()).toBe(2);
    await p.page.locator("[data-switch='autoBan']").click({ force: true });
    expect(await p.page.getByRole("dialog").count()).toBe(0);
    await p.settle("set_aux_config", ok(null));
    await expect.poll(() => p.page.locator(".start-dashboard-automation-grid [aria-disabled='true']").count()).toBe(0);
    expect(await p.calls("set_aux_config")).toHaveLength(1);
    await p.close();
  });

  it("a failed save rolls back and shows the backend's text, one toast for repeats", async () => {
    const p = await openStart({ replies: { set_aux_config: fail("autoAcceptDelay must be between 0 and 11") } });
    await p.page.locator(".start-dashboard-automation-grid").waitFor();
    for (let i = 0; i < 2; i++) {
      await toggle(p, "Accept").locator("input").click();
      await expect.poll(() => toggle(p, "Accept").locator("input").isChecked()).toBe(false);
      await expect.poll(() => toggle(p, "Accept").locator("input").isDisabled()).toBe(false);
    }
    expect(await p.calls("set_aux_config")).toHaveLength(2);
    await expect.poll(() => toasts(p).allTextContents()).toEqual(["autoAcceptDelay must be between 0 and 11"]);
    await p.close();
  });

  it("a failed configuration load offers a retry", async () => {
    const p = await openStart({ replies: { get_aux_config: fail("store busy") } });
    const retry = p.page.locator(".start-dashboard-text-action");
    await expect.poll(() => retry.textContent()).toBe("Could not load automation settings · Retry");
    const loads = (await p.calls("get_aux_config")).length;
    await retry.click();
    await expect.poll(async () => (await p.calls("get_aux_config")).length).toBe(loads + 1);
    await p.close();
  });
});

describe("start dashboard, waiting for a client", () => {
  const kClients = [
    { pid: 2147483648, port: 1, platform: " hn1 " },
    { pid: 12, port: 2, platform: null },
    { pid: 13, port: 3, platform: kXss },
  ];

  it("lists the clients and the diagnostics as text, and Connect chooses one", async () => {
    const status = { ...kDisconnected, pid: 12, port: 2, error: `${kXss} no answer` };
    const p = await openStart({
      replies: {
        get_lcu_status: ok(status),
        list_lcu_clients: ok(kClients),
        select_lcu_client: ok(null),
        get_career_page: fail("[disconnected] LCU is not connected"),
      },
    });
    await expect.poll(() => p.page.locator(".start-client-button span").allTextContents()).toEqual([
      "艾欧尼亚 · PID 2147483648",
      "Unknown region · PID 12",
      `${kXss} · PID 13`,
    ]);
    expect(await p.page.locator(".start-disconnected-title").textContent()).toBe("Waiting for the League client");
    expect(await p.page.locator(".start-diagnostics dd").allTextContents()).toEqual(["12", "2", "—"]);
    expect(await p.page.locator(".start-diagnostics-error").textContent()).toBe(`${kXss} no answer`);
    expect(await p.page.locator("img[src='x']").count()).toBe(0);
    await p.page.locator(".start-client-button").nth(0).click();
    await expect.poll(() => argsOf(p, "select_lcu_client")).toEqual([{ pid: 2147483648 }]);
    await expect.poll(async () => (await p.calls("get_lcu_status")).length).toBe(2);
    expect(await toasts(p).count()).toBe(0);
    await expectClean(p);
    await p.close();
  });

  it("a failed client choice shows its text once for repeats", async () => {
    const p = await openStart({
      replies: { get_lcu_status: ok(kDisconnected), list_lcu_clients: ok(kClients), select_lcu_client: fail("client pid 12 not found") },
    });
    const button = p.page.locator(".start-client-button").nth(1);
    for (let i = 0; i < 2; i++) {
      await button.click();
      await expect.poll(async () => (await p.calls("select_lcu_client")).length).toBe(i + 1);
      await expect.poll(() => button.isDisabled()).toBe(false);
    }
    await expect.poll(() => toasts(p).allTextContents()).toEqual(["client pid 12 not found"]);
    await p.close();
  });

  it("the newest client list wins over an older one settled later", async () => {
    const p = await openStart({
      replies: { get_lcu_status: ok(kDisconnected), list_lcu_clients: kDefer },
    });
    await p.page.locator(".start-disconnected-refresh").click();
    await expect.poll(async () => (await p.calls("list_lcu_clients")).length).toBe(2);
    // Settle the newer (Detect again) first, then the older (mount).
    await p.page.evaluate(() => {
      const list = (window as unknown as { __test: { deferred: { cmd: string; settle(x: unknown): void }[] } }).__test.deferred;
      const newer = list.map((d) => d.cmd).lastIndexOf("list_lcu_clients");
      list.splice(newer, 1)[0].settle({ ok: true, data: [{ pid: 21, port: 1, platform: "HN1" }] });
    });
    await expect.poll(() => p.page.locator(".start-client-button span").allTextContents()).toEqual(["艾欧尼亚 · PID 21"]);
    await p.settle("list_lcu_clients", ok([{ pid: 99, port: 1, platform: "HN2" }]));
    await frames(p);
    expect(await p.page.locator(".start-client-button span").allTextContents()).toEqual(["艾欧尼亚 · PID 21"]);
    await p.close();
  });

  it("connecting mounts the career afresh and loads the dashboard; disconnecting drops it at once", async () => {
    const p = await openStart({
      replies: { get_lcu_status: ok(kDisconnected) },
      queues: { get_career_page: [fail("[disconnected] LCU is not connected")] },
    });
    await expect.poll(() => p.page.locator(".career-empty-state p").textContent()).toBe(
      "No local match data is available. Connect the client and try again.",
    );
    await p.emit("lcu://status", kConnected);
    await expect.poll(() => p.page.locator(".start-dashboard-title").textContent()).toBe("Welcome back, Ann#EUW");
    await p.page.locator(".career-view").waitFor();
    expect((await p.calls("get_career_page")).length).toBeGreaterThanOrEqual(2);
    expect(await p.calls("list_lcu_clients")).toHaveLength(2);
    await p.emit("lcu://status", kDisconnected);
    await p.page.locator(".start-disconnected").waitFor();
    await p.close();
  });
});

describe("start dashboard, overlapping answers", () => {
  it("a disconnection that overtakes a load drops its answers", async () => {
    const p = await openStart({
      replies: { get_career: kDefer, get_game_snapshot: kDefer, get_aux_config: kDefer },
      queues: { get_career_page: [fail("[disconnected] LCU is not connected")] },
    });
    for (const cmd of ["get_career", "get_game_snapshot", "get_aux_config"]) {
      await expect.poll(async () => (await p.calls(cmd)).length).toBe(1);
    }
    await p.emit("lcu://status", kDisconnected);
    await p.page.locator(".start-disconnected").waitFor();
    await p.settle("get_career", ok({ ...kCareer, profile: { ...kAnn, displayName: "Old#EUW" } }));
    await p.settle("get_game_snapshot", fail("[timeout] LCU request timed out: old"));
    await p.settle("get_aux_config", ok(kLoadedConfig));
    await frames(p);
    expect(await p.page.locator(".start-disconnected").count()).toBe(1);
    // Back on the same client, the new load is still on its way: nothing of the old one shows.
    await p.emit("lcu://status", kConnected);
    await p.page.locator(".start-dashboard-hero").waitFor();
    await expect.poll(async () => (await p.calls("get_career")).length).toBe(2);
    await frames(p);
    expect(await p.page.locator(".start-dashboard-title").textContent()).toBe("Welcome back, Ann#EUW");
    expect(await stats(p)).toEqual(["—", "—", "—", "—"]);
    expect(await p.page.locator(".start-dashboard-notice").count()).toBe(0);
    expect(await p.page.locator(".start-dashboard-automation-grid").count()).toBe(0);
    expect(await p.page.locator(".start-dashboard-loading").textContent()).toBe("Loading…");
    await p.settle("get_career", ok(kCareer));
    await p.settle("get_game_snapshot", ok(gameSnapshot({ phase: "Lobby", ally: [] })));
    await p.settle("get_aux_config", ok(kLoadedConfig));
    await expect.poll(() => stats(p)).toEqual(["GOLD II · 45 LP", "2W 2L", "50%", "3.67"]);
    await p.page.locator(".start-dashboard-automation-grid").waitFor();
    await p.close();
  });

  it("a failed save does not roll back over a record loaded after it", async () => {
    const p = await openStart({
      replies: { set_aux_config: kDefer },
      queues: { get_aux_config: [ok(kLoadedConfig), ok({ ...kLoadedConfig, autoAccept: true, lobbyName: "Reloaded" })] },
    });
    await p.page.locator(".start-dashboard-automation-grid").waitFor();
    await toggle(p, "Swap").locator("input").click();
    await p.page.locator(".start-dashboard-icon-btn").click();
    await expect.poll(() => toggle(p, "Accept").locator("input").isChecked()).toBe(true);
    await p.settle("set_aux_config", fail("write failed"));
    await expect.poll(() => toasts(p).allTextContents()).toEqual(["write failed"]);
    expect(await toggle(p, "Accept").locator("input").isChecked()).toBe(true);
    await p.close();
  });

  it("the match of a dashboard request opens in the first career mount only", async () => {
    const p = await openStart({ replies: { get_match_detail: ok(matchDetail(9001)) } });
    await p.page.locator(".career-match-row").first().click();
    await p.page.getByRole("dialog").getByRole("button", { name: /Bo#KR1/ }).first().click();
    await p.page.locator(".search-back-detail").click();
    await p.page.locator(".start-dashboard-page").waitFor();
    await p.page.getByRole("dialog").waitFor();
    expect(await argsOf(p, "get_match_detail")).toEqual([{ gameId: 9001 }, { gameId: 9001 }]);
    await p.page.keyboard.press("Escape");
    await expect.poll(() => p.page.getByRole("dialog").count()).toBe(0);
    const pages = (await p.calls("get_career_page")).length;
    await p.emit("lcu://status", { ...kConnected, pid: 8 });
    await expect.poll(async () => (await p.calls("get_career_page")).length).toBeGreaterThan(pages);
    await p.page.locator(".career-view").waitFor();
    await frames(p);
    expect(await p.page.getByRole("dialog").count()).toBe(0);
    expect(await p.calls("get_match_detail")).toHaveLength(2);
    await p.close();
  });
});
