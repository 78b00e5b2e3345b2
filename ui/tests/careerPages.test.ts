// The search page, the career view and the match detail dialog in headless Chromium against a
// scripted backend.
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { careerMatch, careerPage, kAnn, matchDetail, participant } from "./support/careerFixtures";
import { ScriptedPage, type Fixture, type PageOptions, type Reply } from "./support/scriptedBridge";
import { fail, kDefer, ok, pageServer } from "./support/pageHarness";

const shots = resolve(__dirname, "../test-results");

const pages = pageServer();

const kXss = "<img src=x onerror=alert(1)>&amp;";
const kOnePixelPng = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg==",
  "base64",
);

const kBaseReplies: Record<string, Reply> = {
  get_lcu_status: ok({ connected: true, pid: 7, port: 1, platform: "EUW1", summonerName: "Ann#EUW", error: null }),
  get_game_session_context: ok(null),
  // The catalogue commands are not there yet: the pages show their fallbacks.
  get_career_page: ok(careerPage()),
  refresh_career: ok(null),
  get_match_detail: ok(matchDetail(9001)),
  cache_asset_image: fail("image cache refused the address"),
};

async function openSearch(fixture: Fixture = {}, opts: PageOptions = {}) {
  const p = await pages.open({ language: "en", ...fixture, queues: {}, replies: { ...kBaseReplies, ...fixture.replies } },
    opts,
  );
  // A step that cannot happen fails on its own line rather than at the test's time-out.
  p.page.setDefaultTimeout(8000);
  // The machine has no internet: pictures from the game-data mirror are answered here, the
  // profile icons (loaded straight, without the image cache) with a picture.
  await p.page.route(/^https:\/\//, (route) =>
    route.request().url().includes("/profile-icons/")
      ? route.fulfill({ status: 200, contentType: "image/png", body: kOnePixelPng })
      : route.fulfill({ status: 404, body: "" }),
  );
  await p.page.locator(".app-shell").waitFor();
  await p.page.locator(".nav-item[data-route='search']").click();
  await p.page.locator(".search-career-page").waitFor();
  // The start page loads its own data first; the search page asks nothing before a search, so
  // the test's calls and queued answers start here.
  await p.startOver(fixture.queues);
  return p;
}

async function search(p: ScriptedPage, text: string) {
  await p.page.getByLabel(/^(Name#Tag|名称#标签)$/).fill(text);
  await p.page.locator(".search-career-form button[type='submit']").click();
}

async function searchAnn(fixture: Fixture = {}, opts: PageOptions = {}) {
  const p = await openSearch(fixture, opts);
  await search(p, "Ann#EUW");
  await p.page.locator(".career-view").waitFor();
  return p;
}

async function expectClean(p: ScriptedPage) {
  expect(await p.violations()).toEqual([]);
  expect(p.pageErrors).toEqual([]);
}

/** Settles the newest deferred call of `cmd` (the bridge's own `settle` takes the oldest). */
type Settled = { ok: true; data?: unknown } | { ok: false; error: string };
async function settleNewest(p: ScriptedPage, cmd: string, reply: Settled) {
  await p.page.waitForFunction(
    (name) => (window as unknown as { __test: { deferred: { cmd: string }[] } }).__test.deferred.some((d) => d.cmd === name),
    cmd,
  );
  await p.page.evaluate(
    ([name, r]) => {
      const list = (window as unknown as { __test: { deferred: { cmd: string; settle(x: unknown): void }[] } }).__test.deferred;
      const i = list.map((d) => d.cmd).lastIndexOf(name);
      list.splice(i, 1)[0].settle(r);
    },
    [cmd, reply] as const,
  );
}

const argsOf = async (p: ScriptedPage, cmd: string) => (await p.calls(cmd)).map((c) => c.args);
const rows = (p: ScriptedPage) => p.page.locator(".career-match-row");
const pageLabel = (p: ScriptedPage) => p.page.locator(".career-page-label").textContent();
const pageNumbers = (p: ScriptedPage) => p.page.locator(".career-page-number").allTextContents();
// The pager's arrows by their glyph; each is named by what it does.
const kArrowNames: Record<string, string> = { "«": "First page", "‹": "Previous page", "›": "Next page", "»": "Last page" };
const arrow = (p: ScriptedPage, glyph: string) =>
  p.page.locator(".career-page-buttons").getByRole("button", { name: kArrowNames[glyph], exact: true });
const dialog = (p: ScriptedPage) => p.page.getByRole("dialog");

describe("player search", () => {
  it("trims the name, loads by name then by puuid, and keeps the resolved name", async () => {
    const p = await openSearch({ replies: { get_career_page: ok(careerPage({ profile: { ...kAnn, displayName: "Ann#EUW1" } })) } });
    expect(await p.page.locator(".career-search-empty").textContent()).toBe(
      "Enter a player name to show the same full career view here.",
    );
    await search(p, "  ann#euw  ");
    await p.page.locator(".career-view").waitFor();
    await expect.poll(() => argsOf(p, "get_career_page")).toEqual([
      { name: "ann#euw", page: 1, pageSize: 10, queue: "all", result: "all" },
      { targetPuuid: "puuid-ann", page: 1, pageSize: 10, queue: "all", result: "all" },
    ]);
    expect(await argsOf(p, "refresh_career")).toEqual([{ targetPuuid: "puuid-ann" }]);
    expect(await p.page.getByLabel("Name#Tag").inputValue()).toBe("Ann#EUW1");
    expect(await p.page.locator(".search-history button").allTextContents()).toEqual(["Ann#EUW1"]);
    expect(JSON.parse((await p.page.evaluate(() => localStorage.getItem("quor-search-history"))) ?? "[]")).toEqual(["Ann#EUW1"]);
    // The shown player, as typed or as resolved, is not searched again.
    await search(p, "Ann#EUW1");
    await search(p, "ann#euw");
    expect(await p.calls("get_career_page")).toHaveLength(2);
    // Only blanks (also the ideographic and the no-break space) are ignored.
    await search(p, " \u3000\u00a0 ");
    expect(await p.calls("get_career_page")).toHaveLength(2);
    await expectClean(p);
    await p.close();
  });

  const identityCases = [
    {
      name: "English",
      language: "en",
      want: {
        title: "Player search",
        meta: "Lv. 321 · Updated 03/01, 12:30",
        cards: ["Solo/DuoGOLD II · 45 LP30W 20L", "FlexUnranked0W 0L", "Cached record15%29W · 171L · KDA 12/8/20"],
        tabs: ["All", "Solo/Duo", "Ranked Flex", "ARAM", "Normal"],
        sync: ["All available history is stored locally", "2 matches"],
        first: ["Victory", "Champion 103", "5/2/9", "201", "31:07", "8.4"],
        queue: "Solo/Duo",
        pageLabel: "Page 1 / 1",
      },
    },
    {
      name: "Chinese",
      language: "zh-CN",
      want: {
        title: "玩家搜索",
        meta: "Lv. 321 · 更新于 03/01 12:30",
        cards: ["单双排黄金 II · 45 胜点30W 20L", "灵活组排未定级0W 0L", "已缓存战绩15%29W · 171L · KDA 12/8/20"],
        tabs: ["全部", "单双排", "灵活组排", "极地大乱斗", "匹配"],
        sync: ["历史战绩已全部保存在本机", "共 2 场"],
        first: ["胜利", "英雄 103", "5/2/9", "201", "31:07", "8.4"],
        queue: "单双排",
        pageLabel: "第 1 / 1 页",
      },
    },
  ];

  it.each(identityCases)("shows the archive in $name", async (c) => {
    const p = await searchAnn({ language: c.language });
    const { page } = p;
    const want = c.want;
    await expect.poll(() => rows(p).count()).toBe(2);
    expect(await page.locator(".search-career-page .page-title").textContent()).toBe(want.title);
    expect(await page.locator(".career-display-name").textContent()).toBe("Ann#EUW");
    expect(await page.locator(".career-identity-meta").textContent()).toBe(want.meta);
    expect(await page.locator(".career-identity-card").allTextContents()).toEqual(want.cards);
    expect(await page.locator(".career-profile-icon").getAttribute("src")).toBe(
      "https://raw.communitydragon.org/latest/plugins/rcp-be-lol-game-data/global/default/v1/profile-icons/29.jpg",
    );
    expect(await page.locator(".career-queue-tab").allTextContents()).toEqual(want.tabs);
    expect(await page.locator(".career-sync-line span").allTextContents()).toEqual(want.sync);
    const first = rows(p).first();
    expect(await first.locator("strong").allTextContents()).toEqual(want.first);
    expect(await first.locator(".career-match-result small").textContent()).toBe(want.queue);
    expect(await pageLabel(p)).toBe(want.pageLabel);
    // The list commands are missing: every item slot is an empty box.
    expect(await first.locator(".game-asset-placeholder").count()).toBe(6);
    expect(await page.locator(".career-offline-badge").count()).toBe(0);
    if (c.language === "zh-CN") {
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: join(shots, "career-search-zh.png") });
    }
    await expectClean(p);
    await p.close();
  });

  it("shows names, errors and the sync error as text everywhere", async () => {
    const p = await openSearch({
      replies: {
        get_lcu_status: ok({ connected: false }),
        get_career_page: ok(
          careerPage({ profile: { ...kAnn, displayName: kXss }, syncError: kXss, fullySynced: false, syncStatus: "error" }),
        ),
        get_match_detail: ok(matchDetail(9001, { participants: [participant({ riotId: kXss, win: true })] })),
      },
    });
    expect(await p.page.locator(".career-offline-badge").textContent()).toBe("Offline · Local cache");
    await search(p, kXss);
    await p.page.locator(".career-view").waitFor();
    expect(await p.page.locator(".career-display-name").textContent()).toBe(kXss);
    expect(await p.page.locator(".career-inline-error").textContent()).toBe(kXss);
    expect(await p.page.locator(".career-sync-line span").first().textContent()).toBe("Completing match history in the background");
    expect(await p.page.locator(".search-history button").allTextContents()).toEqual([kXss]);
    await rows(p).first().click();
    const name = dialog(p).locator(".match-detail-names strong");
    await expect.poll(() => name.textContent()).toBe(kXss);
    expect(await dialog(p).locator(".match-detail-identity").getAttribute("title")).toBe(`View ${kXss}'s career`);
    expect(await p.page.locator("img[src='x']").count()).toBe(0);
    await expectClean(p);
    await p.close();
  });

  const emptyStates = [
    { name: "no client and nothing stored", error: "[disconnected] LCU is not connected", want: "No local match data is available. Connect the client and try again." },
    { name: "a name the client does not know", error: "summoner not found", want: "summoner not found" },
    { name: "an error text that is markup", error: kXss, want: kXss },
  ];
  it.each(emptyStates)("shows the empty state for $name", async (c) => {
    const p = await openSearch({ replies: { get_career_page: fail(c.error) } });
    await search(p, "Nobody#0");
    await p.page.locator(".career-empty-state").waitFor();
    expect(await p.page.locator(".career-empty-state strong").textContent()).toBe("Career unavailable");
    expect(await p.page.locator(".career-empty-state p").textContent()).toBe(c.want);
    expect(await p.calls("refresh_career")).toEqual([]);
    expect(await p.page.locator(".search-history").count()).toBe(0);
    await p.close();
  });
});

describe("match rows", () => {
  const kMaxSafe = Number.MAX_SAFE_INTEGER;
  const cases = [
    { name: "mvp award", match: careerMatch(1, { award: "mvp" }), want: { cls: "career-match-row win", badge: "MVP", hint: "Highest VORN score on the winning team", score: "8.4" } },
    { name: "svp award on a loss", match: careerMatch(2, { win: false, award: "svp", performanceScore: 11 }), want: { cls: "career-match-row lose", badge: "SVP", hint: "Highest VORN score on the losing team", score: "11.0" } },
    { name: "an unknown award value", match: careerMatch(3, { award: "ace" }), want: { cls: "career-match-row win", badge: null, score: "8.4" } },
    { name: "a remake scores 0", match: careerMatch(4, { remake: true, win: false, performanceScore: 0 }), want: { cls: "career-match-row remake", badge: null, score: "—" } },
    { name: "Mayhem without augments", match: careerMatch(5, { queueId: 2400, queueKey: "aram", augmentIds: [] }), want: { cls: "career-match-row win", badge: null, score: "8.4", queue: "ARAM: Mayhem", unknown: 0 } },
    { name: "Mayhem with augments, one unknown to the catalog", match: careerMatch(6, { queueId: 2400, queueKey: "aram", augmentIds: [0, 1205, 1205, 2065, -3] }), want: { cls: "career-match-row win with-augments", badge: null, score: "8.4", unknown: 1 } },
    { name: "augments outside Mayhem are not shown", match: careerMatch(7, { queueId: 450, queueKey: "aram", augmentIds: [1205] }), want: { cls: "career-match-row win", badge: null, score: "8.4", queue: "ARAM", unknown: 0 } },
    { name: "no item ids at all", match: careerMatch(8, { itemIds: undefined, queueId: 1700, queueKey: "arena" }), want: { cls: "career-match-row win", badge: null, score: "8.4", queue: "Arena" } },
    { name: "the largest safe id opens", match: careerMatch(kMaxSafe), want: { cls: "career-match-row win", badge: null, score: "8.4", opens: kMaxSafe } },
    { name: "an id above 2^53 cannot be opened", match: careerMatch(2 ** 53 + 2), want: { cls: "career-match-row win", badge: null, score: "8.4", disabled: true } },
    { name: "id 0 cannot be opened", match: careerMatch(0), want: { cls: "career-match-row win", badge: null, score: "8.4", disabled: true } },
  ];

  it("draws each edge case of a row", async () => {
    const p = await searchAnn({
      replies: { get_career_page: ok(careerPage({ matches: cases.map((c) => c.match), total: cases.length })) },
    });
    await expect.poll(() => rows(p).count()).toBe(cases.length);
    for (const [i, c] of cases.entries()) {
      const row = rows(p).nth(i);
      const msg = c.name;
      expect(await row.getAttribute("class"), msg).toBe(c.want.cls);
      const badge = row.locator(".match-award-badge");
      if (c.want.badge) {
        expect(await badge.textContent(), msg).toBe(c.want.badge);
        expect(await badge.getAttribute("title"), msg).toBe(c.want.hint);
        expect(await row.locator(".match-award-portrait").getAttribute("class"), msg).toBe(`match-award-portrait has-${c.want.badge.toLowerCase()}`);
      } else {
        expect(await badge.count(), msg).toBe(0);
      }
      expect(await row.locator(".career-match-score strong").textContent(), msg).toBe(c.want.score);
      if (c.want.queue) expect(await row.locator(".career-match-result small").textContent(), msg).toBe(c.want.queue);
      if (c.want.unknown !== undefined) {
        expect(await row.locator(".career-augment-icons .aram-augment-unknown").count(), msg).toBe(c.want.unknown);
      }
      // Always six item slots, whatever the record holds (seven ids, none).
      expect(await row.locator(".career-match-items > *").count(), msg).toBe(6);
      expect(await row.isDisabled(), msg).toBe(c.want.disabled === true);
    }
    const unknown = rows(p).nth(5).locator(".aram-augment-unknown");
    expect(await unknown.evaluateAll((els) => els.map((el) => [el.textContent, el.getAttribute("title")]))).toEqual([
      ["?", "未知强化 #1205"],
    ]);
    const known = rows(p).nth(5).locator(".aram-augment-icon");
    expect(await known.evaluateAll((els) => els.map((el) => [el.getAttribute("alt"), el.getAttribute("title"), el.getAttribute("class")]))).toEqual([
      ["惊惧", "惊惧 · 黄金\n本地强化目录暂时没有这条强化的介绍。", "aram-augment-icon rarity-kgold"],
    ]);
    expect(await rows(p).nth(5).locator(".career-augment-icons").getAttribute("aria-label")).toBe("Augments");
    await rows(p).nth(8).click();
    await expect.poll(() => argsOf(p, "get_match_detail")).toEqual([{ gameId: kMaxSafe }]);
    await expectClean(p);
    await p.close();
  });
});

describe("rows below the fold", () => {
  // Rows out of view are not laid out until they come near it; the height they hold meanwhile
  // must be their real one, or the list (and a pager button about to be clicked) moves as
  // they come in.
  const widths = [
    { name: "wide window", width: 1280 },
    { name: "narrow window, no loadout column", width: 800 },
  ];
  const matches = Array.from({ length: 50 }, (_, i) =>
    i % 2 ? careerMatch(i + 1) : careerMatch(i + 1, { queueId: 2400, queueKey: "aram", augmentIds: [1205, 2065, 1205] }),
  );

  it.each(widths)("keep their height as they come into view: $name", async ({ width }) => {
    const p = await searchAnn({ replies: { get_career_page: ok(careerPage({ matches, total: 50, pageSize: 50 })) } });
    await p.page.setViewportSize({ width, height: 820 });
    await expect.poll(() => rows(p).count()).toBe(50);
    const measure = () =>
      p.page.evaluate(
        () =>
          new Promise<number>((done) =>
            requestAnimationFrame(() =>
              requestAnimationFrame(() => done(document.querySelector(".career-match-list")!.getBoundingClientRect().height)),
            ),
          ),
      );
    const before = await measure();
    // Every row once in view: from then on each keeps its laid-out height.
    for (let i = 0; i < 50; i += 10) {
      await rows(p).nth(i).scrollIntoViewIfNeeded();
      await measure();
    }
    expect(await measure()).toBe(before);
    await p.close();
  });
});

describe("paging and filters", () => {
  const pagingCases = [
    { name: "empty history", total: 0, clicks: [], want: { label: "Page 1 / 1", numbers: ["1"], disabled: [true, true, true, true], empty: true, page: 1 } },
    { name: "three pages", total: 15, clicks: [], want: { label: "Page 1 / 3", numbers: ["1", "2", "3"], disabled: [true, true, false, false], empty: false, page: 1 } },
    { name: "10,000 matches, last page", total: 10000, clicks: ["»"], want: { label: "Page 2000 / 2000", numbers: ["1996", "1997", "1998", "1999", "2000"], disabled: [false, false, true, true], empty: false, page: 2000 } },
    { name: "page 5 of 10", total: 50, clicks: ["»", "‹", "‹", "‹", "‹", "‹"], want: { label: "Page 5 / 10", numbers: ["3", "4", "5", "6", "7"], disabled: [false, false, false, false], empty: false, page: 5 } },
  ];

  it.each(pagingCases)("pages through $name", async (c) => {
    // A fixed reply cannot echo the page asked for, so it leaves `page` out.
    const p = await searchAnn({ replies: { get_career_page: ok(careerPage({ page: undefined, total: c.total, pageSize: 5, matches: c.total ? [careerMatch(1)] : [] })) } });
    await p.page.locator(".career-page-size select").selectOption("5");
    await expect.poll(() => pageLabel(p)).toBe(`Page 1 / ${Math.max(1, Math.ceil(c.total / 5))}`);
    for (const label of c.clicks) await arrow(p, label).click();
    await expect.poll(() => pageLabel(p)).toBe(c.want.label);
    expect(await pageNumbers(p)).toEqual(c.want.numbers);
    expect(await p.page.locator(".career-page-number.active").textContent()).toBe(String(c.want.page));
    expect(await p.page.locator(".career-page-buttons [aria-current]").evaluateAll((els) => els.map((e) => [e.textContent, e.getAttribute("aria-current")]))).toEqual([
      [String(c.want.page), "page"],
    ]);
    const disabled = await Promise.all(["«", "‹", "›", "»"].map((l) => arrow(p, l).isDisabled()));
    expect(disabled).toEqual(c.want.disabled);
    expect(await p.page.locator(".career-empty").count()).toBe(c.want.empty ? 1 : 0);
    if (c.want.empty) expect(await p.page.locator(".career-empty").textContent()).toBe("No matches for this filter.");
    const last = (await argsOf(p, "get_career_page")).at(-1);
    expect(last).toEqual({ targetPuuid: "puuid-ann", page: c.want.page, pageSize: 5, queue: "all", result: "all" });
    await p.close();
  });

  it("goes back to page 1 on a filter change and shows only the newest answer", async () => {
    const p = await searchAnn({ replies: { get_career_page: ok(careerPage({ page: undefined, total: 100 })) } });
    for (let i = 0; i < 3; i++) await arrow(p, "›").click();
    await expect.poll(() => pageLabel(p)).toBe("Page 4 / 10");
    await p.page.getByLabel("Filter by result").selectOption("loss");
    await expect.poll(async () => (await argsOf(p, "get_career_page")).at(-1)).toEqual({
      targetPuuid: "puuid-ann",
      page: 1,
      pageSize: 10,
      queue: "all",
      result: "loss",
    });
    await expect.poll(() => pageLabel(p)).toBe("Page 1 / 10");
    await p.close();

    // Two quick changes whose answers come back in reverse order.
    const q = await searchAnn({ queues: { get_career_page: [ok(careerPage()), ok(careerPage()), kDefer, kDefer] } });
    await expect.poll(() => rows(q).count()).toBe(2);
    await q.page.locator(".career-queue-tab[data-queue='solo']").click();
    await q.page.locator(".career-queue-tab[data-queue='flex']").click();
    await expect.poll(() => q.calls("get_career_page").then((c) => c.length)).toBe(4);
    const only = (id: number): Settled => ({ ok: true, data: careerPage({ matches: [careerMatch(id)], total: 1 }) });
    await settleNewest(q, "get_career_page", only(2222));
    await expect.poll(() => rows(q).count()).toBe(1);
    await q.settle("get_career_page", only(1111));
    await q.page.waitForTimeout(100);
    expect(await rows(q).count()).toBe(1);
    await rows(q).first().click();
    await expect.poll(() => argsOf(q, "get_match_detail")).toEqual([{ gameId: 2222 }]);
    expect((await argsOf(q, "get_career_page")).slice(2).map((a) => a.queue)).toEqual(["solo", "flex"]);
    expect(await q.page.locator(".career-queue-tab.active").textContent()).toBe("Ranked Flex");
    await expectClean(q);
    await q.close();
  });
});

describe("refresh", () => {
  it("stays syncing until career://updated for this player and reloads page 1 800 ms after the answer", async () => {
    const p = await searchAnn(
      { replies: { get_career_page: ok(careerPage({ page: undefined, total: 30 })) }, queues: { refresh_career: [ok(null), kDefer] } },
      { fakeClock: true },
    );
    const button = p.page.locator(".career-refresh");
    await expect.poll(() => button.textContent()).toBe("Refresh");
    // From here on time moves only when the test says so.
    await p.page.clock.pauseAt(new Date("2026-03-04T06:00:00Z"));
    await arrow(p, "»").click();
    await expect.poll(async () => (await argsOf(p, "get_career_page")).at(-1)?.page).toBe(3);
    const before = (await p.calls("get_career_page")).length;
    await button.click();
    expect(await button.isDisabled()).toBe(true);
    expect(await button.textContent()).toBe("Syncing…");
    // Refresh shows page 1 at once ...
    await expect.poll(() => pageLabel(p)).toBe("Page 1 / 3");
    await expect.poll(() => p.calls("get_career_page").then((c) => c.length)).toBe(before + 1);
    await p.settle("refresh_career", { ok: true, data: null });
    await p.page.clock.runFor(799);
    expect((await p.calls("get_career_page")).length).toBe(before + 1);
    // ... and again once the sync has had its 800 ms.
    await p.page.clock.runFor(1);
    await expect.poll(() => p.calls("get_career_page").then((c) => c.length)).toBe(before + 2);
    expect((await argsOf(p, "get_career_page")).at(-1)).toEqual({ targetPuuid: "puuid-ann", page: 1, pageSize: 10, queue: "all", result: "all" });
    expect(await button.isDisabled()).toBe(true);

    await p.emit("career://updated", "puuid-someone-else");
    await p.page.clock.runFor(10);
    expect(await button.textContent()).toBe("Syncing…");
    expect((await p.calls("get_career_page")).length).toBe(before + 2);
    await p.emit("career://updated", "puuid-ann");
    await expect.poll(() => button.textContent()).toBe("Refresh");
    expect(await button.isDisabled()).toBe(false);
    expect((await p.calls("get_career_page")).length).toBe(before + 3);
    await expectClean(p);
    await p.close();
  });

  it("a reload clears the last reload's error when it starts", async () => {
    const p = await searchAnn({ queues: { get_career_page: [ok(careerPage()), fail("[timeout] LCU request timed out: page"), kDefer] } });
    await expect.poll(() => p.page.locator(".career-inline-error").textContent()).toBe("[timeout] LCU request timed out: page");
    // The sync has stored new matches: the same page is asked again.
    await p.emit("career://updated", "puuid-ann");
    await expect.poll(async () => (await p.calls("get_career_page")).length).toBe(3);
    await expect.poll(() => p.page.locator(".career-inline-error").count()).toBe(0);
    await p.settle("get_career_page", fail("[timeout] LCU request timed out: again"));
    await expect.poll(() => p.page.locator(".career-inline-error").textContent()).toBe("[timeout] LCU request timed out: again");
    await p.close();
  });

  it("shows a failed refresh in the error line and labels a running sync", async () => {
    const p = await searchAnn({
      replies: { get_career_page: ok(careerPage({ syncStatus: "syncing" })) },
      queues: { refresh_career: [ok(null), fail("[disconnected] LCU is not connected")] },
    });
    const button = p.page.locator(".career-refresh");
    await expect.poll(() => button.isDisabled()).toBe(false);
    expect(await button.textContent()).toBe("Syncing…");
    await button.click();
    await expect.poll(() => p.page.locator(".career-inline-error").textContent()).toBe("[disconnected] LCU is not connected");
    expect(await button.isDisabled()).toBe(false);
    await p.close();
  });
});

describe("match detail", () => {
  // What the team heads show: the labels only a screen reader reads left out.
  const heads = (p: ScriptedPage) =>
    dialog(p)
      .locator(".match-detail-team-head")
      .evaluateAll((els) =>
        (els as HTMLElement[]).map((e) => {
          const hidden = [...e.querySelectorAll<HTMLElement>(".visually-hidden")];
          for (const h of hidden) h.style.display = "none";
          const shown = e.innerText;
          for (const h of hidden) h.style.display = "";
          return shown;
        }),
      );

  it("shows the losers on top, the awards per team and the summary", async () => {
    const p = await searchAnn();
    await rows(p).first().click();
    await dialog(p).locator(".match-detail-team").first().waitFor();
    expect(await dialog(p).getAttribute("aria-label")).toBe("Match detail");
    expect(await dialog(p).locator(".match-detail-summary-cell").allInnerTexts()).toEqual([
      "Time\n03/01, 12:30",
      "Mode\nSolo/Duo",
      "Duration\n12:34",
      "Match ID\n9001",
    ]);
    expect(await dialog(p).locator(".match-detail-team").evaluateAll((els) => els.map((e) => e.className))).toEqual([
      "match-detail-team lose",
      "match-detail-team win",
    ]);
    const [lose, win] = (await heads(p)).map((h) => h.replace(/\s+/g, " "));
    expect(lose).toBe("Defeat 2 / 2 / 2 2.00k Towers — Dragons 1 Barons 0 Inhibitors 0");
    expect(win).toBe("Victory 2 / 2 / 2 11.3k Towers 0 Dragons 3 Barons 1 Inhibitors 2");
    const badges = await dialog(p).locator(".match-detail-player").evaluateAll((els) =>
      els.map((el) => [el.querySelector(".match-detail-names strong")?.textContent, el.querySelector(".match-award-badge")?.textContent ?? null]),
    );
    expect(badges).toEqual([
      ["Unknown", "SVP"],
      [" ", null],
      ["Ann#EUW", "MVP"],
      ["Bo#KR1", null],
    ]);
    const ann = dialog(p).locator(".match-detail-player").nth(2);
    expect(await ann.getAttribute("class")).toBe("match-detail-player focus");
    expect(await ann.locator(":scope > span").allTextContents()).toEqual(["1/1/1", "100", "1.25k", "15.6k", "—", "9.1"]);
    expect(await ann.locator(".match-detail-names small").textContent()).toBe("Champion 1 · Level 16");
    expect(await dialog(p).locator(".match-detail-player").nth(3).locator(":scope > span").nth(2).textContent()).toBe("10.0k");
    expect(await dialog(p).locator(".match-detail-player").nth(0).locator(":scope > span").nth(2).textContent()).toBe("999");
    // "Unknown" and a blank name open nothing.
    const identities = dialog(p).locator(".match-detail-identity");
    expect(await Promise.all([0, 1, 2].map((i) => identities.nth(i).isDisabled()))).toEqual([true, true, false]);
    expect(await identities.nth(0).getAttribute("title")).toBeNull();
    expect(await dialog(p).locator(".match-detail-augments").count()).toBe(0);
    mkdirSync(shots, { recursive: true });
    await p.page.screenshot({ path: join(shots, "match-detail-en.png") });
    await expectClean(p);
    await p.close();
  });

  it("closes on the close button, a backdrop press and Escape, never on a press inside", async () => {
    const p = await searchAnn();
    const steps: { name: string; act: () => Promise<void>; open: boolean }[] = [
      { name: "press inside", act: () => dialog(p).locator(".match-detail-summary").click(), open: true },
      { name: "Escape", act: () => p.page.keyboard.press("Escape"), open: false },
      { name: "backdrop", act: () => p.page.locator(".match-detail-backdrop").click({ position: { x: 3, y: 3 } }), open: false },
      { name: "close button", act: () => p.page.getByRole("button", { name: "Close" }).click(), open: false },
    ];
    for (const step of steps) {
      if ((await dialog(p).count()) === 0) await rows(p).first().click();
      await dialog(p).locator(".match-detail-summary").waitFor();
      await step.act();
      await expect.poll(() => dialog(p).count(), { message: step.name }).toBe(step.open ? 1 : 0);
    }
    await p.close();
  });

  it("drops a detail or failure that arrives after the dialog closed or another match was chosen", async () => {
    const p = await searchAnn({ queues: { get_match_detail: [kDefer, kDefer, kDefer] } });
    await rows(p).nth(0).click();
    expect(await dialog(p).locator(".career-loading").textContent()).toBe("Loading…");
    await p.page.keyboard.press("Escape");
    await rows(p).nth(1).click();
    await p.settle("get_match_detail", { ok: true, data: matchDetail(9001) });
    await p.page.waitForTimeout(100);
    expect(await dialog(p).locator(".match-detail-summary").count()).toBe(0);
    expect(await dialog(p).locator(".career-loading").count()).toBe(1);
    await p.settle("get_match_detail", { ok: true, data: matchDetail(9002) });
    await expect.poll(() => dialog(p).locator(".match-detail-summary-cell strong").last().textContent()).toBe("9002");
    expect(await dialog(p).locator(".career-loading").count()).toBe(0);
    await p.page.keyboard.press("Escape");

    await rows(p).nth(0).click();
    await p.page.keyboard.press("Escape");
    await p.settle("get_match_detail", { ok: false, error: "late failure" });
    await p.page.waitForTimeout(100);
    expect(await p.page.locator(".career-inline-error").count()).toBe(0);
    expect(await argsOf(p, "get_match_detail")).toEqual([{ gameId: 9001 }, { gameId: 9002 }, { gameId: 9001 }]);
    await p.close();
  });

  it("keeps a failed detail as an empty dialog with the text in the error line", async () => {
    const p = await searchAnn({ replies: { get_match_detail: fail("participants missing") } });
    await rows(p).first().click();
    await expect.poll(() => p.page.locator(".career-inline-error").textContent()).toBe("participants missing");
    expect(await dialog(p).locator(".match-detail-content").innerHTML()).toBe("");
    expect(await dialog(p).getByRole("button", { name: "Close" }).count()).toBe(1);
    await p.close();
  });

  const brokenDetails = [
    { name: "no teams and no item ids", detail: matchDetail(9001, { teams: undefined, participants: [participant({ itemIds: undefined, win: true })] }), want: { teams: 1, objectives: "Towers — Dragons — Barons — Inhibitors —", slots: 6 } },
    { name: "empty participants", detail: matchDetail(9001, { participants: [] }), want: { teams: 0 } },
    { name: "mistyped lists", detail: matchDetail(9001, { participants: "none", teams: 7 }), want: { teams: 0 } },
    { name: "null entries and a null objective", detail: matchDetail(9001, { participants: [null, participant({ teamId: 200 })], teams: [null, { teamId: 200, towerKills: null, dragonKills: 2, baronKills: null, inhibitorKills: null }] }), want: { teams: 1, objectives: "Towers — Dragons 2 Barons — Inhibitors —", slots: 6 } },
    { name: "Mayhem rows show augments", detail: matchDetail(9001, { queueId: 2400, queueKey: "aram", participants: [participant({ augmentIds: [1205, 1205, 0] })] }), want: { teams: 1, slots: 6, augments: 1, mode: "ARAM: Mayhem" } },
  ];

  it.each(brokenDetails)("never throws on $name", async (c) => {
    const p = await searchAnn({ replies: { get_match_detail: ok(c.detail) } });
    await rows(p).first().click();
    await dialog(p).locator(".match-detail-summary").waitFor();
    expect(await dialog(p).locator(".match-detail-team").count()).toBe(c.want.teams);
    if (c.want.objectives) {
      expect((await dialog(p).locator(".match-detail-objectives").first().innerText()).replace(/\s+/g, " ")).toBe(c.want.objectives);
    }
    if (c.want.slots) expect(await dialog(p).locator(".match-detail-items").first().locator("> *").count()).toBe(c.want.slots);
    if (c.want.augments) expect(await dialog(p).locator(".match-detail-augments .aram-augment-unknown").count()).toBe(c.want.augments);
    if (c.want.mode) expect(await dialog(p).locator(".match-detail-summary-cell strong").nth(1).textContent()).toBe(c.want.mode);
    await expectClean(p);
    await p.close();
  });

  it("opens a participant's career and comes back to the same dialog", async () => {
    const ann = ok(careerPage());
    const bo = ok(careerPage({ profile: { ...kAnn, puuid: "puuid-bo", displayName: "Bo#KR1" } }));
    const p = await searchAnn({ language: "zh-CN", queues: { get_career_page: [ann, ann, bo, bo, ann, ann] } });
    await rows(p).first().click();
    await dialog(p).locator(".match-detail-team").first().waitFor();
    await dialog(p).locator(".match-detail-identity[title='查看 Bo#KR1 的生涯']").click();
    await expect.poll(() => p.page.locator(".career-display-name").textContent()).toBe("Bo#KR1");
    expect(await p.page.getByLabel("名称#标签").inputValue()).toBe("Bo#KR1");
    expect(await p.page.locator(".search-history button").allTextContents()).toEqual(["Bo#KR1", "Ann#EUW"]);
    expect(await dialog(p).count()).toBe(0);
    const back = p.page.locator(".search-back-detail");
    expect(await back.textContent()).toBe("返回对局详情");
    expect((await argsOf(p, "get_career_page")).filter((a) => "name" in a)).toEqual([
      { name: "Ann#EUW", page: 1, pageSize: 10, queue: "all", result: "all" },
      { name: "Bo#KR1", page: 1, pageSize: 10, queue: "all", result: "all" },
    ]);
    await back.click();
    await dialog(p).locator(".match-detail-team").first().waitFor();
    expect(await p.page.locator(".search-back-detail").count()).toBe(0);
    expect((await argsOf(p, "get_career_page")).filter((a) => "name" in a).at(-1)).toEqual({
      name: "Ann#EUW",
      page: 1,
      pageSize: 10,
      queue: "all",
      result: "all",
    });
    expect(await argsOf(p, "get_match_detail")).toEqual([{ gameId: 9001 }, { gameId: 9001 }]);
    await expectClean(p);
    await p.close();
  });
});

describe("image requests", () => {
  it("asks cache_asset_image once per kind and id on a 50-match page, and nothing going back", async () => {
    const page = (n: number) =>
      ok(
        careerPage({
          total: 100,
          pageSize: 50,
          page: n,
          matches: Array.from({ length: 50 }, (_, i) => careerMatch(n * 1000 + i, { championId: (i % 20) + 1, itemIds: [3031, 3006, i % 2 ? 3340 : 0] })),
        }),
      );
    const p = await searchAnn({
      queues: { get_career_page: [page(1), page(1), page(1), page(2), page(1)] },
      replies: {
        list_items: ok([3031, 3006, 3340].map((id) => ({ id, name: `Item ${id}`, iconUrl: `https://raw.communitydragon.org/item/${id}.png` }))),
        cache_asset_image: ok("/tmp/vorn-test-missing.png"),
        // The start page's own career shows nothing, so it fills no image memo before the count.
        get_career_page: fail("[disconnected] LCU is not connected"),
      },
    });
    await p.page.locator(".career-page-size select").selectOption("50");
    await expect.poll(() => rows(p).count()).toBe(50);
    await expect.poll(() => p.page.locator(".career-match-items img").count()).toBeGreaterThan(0);
    const keys = async () => (await argsOf(p, "cache_asset_image")).map((a) => `${a.kind}:${a.assetId}`);
    await expect.poll(async () => (await keys()).length).toBe(23);
    const first = await keys();
    expect(new Set(first).size).toBe(first.length);
    await arrow(p, "›").click();
    await expect.poll(() => pageLabel(p)).toBe("Page 2 / 2");
    await arrow(p, "‹").click();
    await expect.poll(() => pageLabel(p)).toBe("Page 1 / 2");
    await expect.poll(() => rows(p).count()).toBe(50);
    await p.page.waitForTimeout(100);
    expect(await keys()).toEqual(first);
    await p.close();
  });
});
