// What the window says to a screen reader when something changes without moving focus, in
// headless Chromium on the scripted backend: each message arrives as a node inserted into the
// polite or the assertive live region (WebKitGTK announces inserted nodes, not changed text),
// and nothing is said twice. And the toasts as a keyboard meets them: the list Alt+T focuses is
// named, and Escape puts focus back where it was.
import { describe, expect, it } from "vitest";
import { auxConfig, benchView, kChampions } from "./support/aramFixtures";
import type { Reply, ScriptedPage } from "./support/scriptedBridge";
import { fail, kConnected, ok, pageHarness } from "./support/pageHarness";

const harness = pageHarness();

const kDisconnected = { connected: false, pid: null, port: null, platform: null, summonerName: null, error: null };

const kReplies: Record<string, Reply> = {
  get_lcu_status: kConnected,
  list_champions: ok(kChampions),
  get_aux_config: ok(auxConfig({})),
  get_game_snapshot: ok({ phase: "None" }),
  get_mayhem_bench: ok(benchView()),
  get_career_page: fail("summoner not found"),
  open_logs_dir: fail("no file manager"),
  check_for_updates: ok({ status: "not_configured" }),
};

/** From now on, every node inserted into a live region, as [politeness, text]. */
async function listen(p: ScriptedPage) {
  await p.page.evaluate(() => {
    const heard: [string, string][] = [];
    (window as unknown as { __heard: typeof heard }).__heard = heard;
    for (const region of document.querySelectorAll<HTMLElement>("[data-live]"))
      new MutationObserver((records) => {
        for (const record of records) for (const node of record.addedNodes) heard.push([region.dataset.live ?? "", node.textContent ?? ""]);
      }).observe(region, { childList: true });
  });
}

const heard = (p: ScriptedPage) => p.page.evaluate(() => (window as unknown as { __heard: [string, string][] }).__heard);

const search = async (p: ScriptedPage) => {
  await p.page.locator(".search-career-form input").fill("Nobody#0");
  await p.page.locator(".search-career-form button[type='submit']").click();
};

const pickNothing = async (p: ScriptedPage) => {
  await p.page.locator("[data-list='autoPickTop'] .aux-add-champion").click();
  await p.page.locator(".champion-picker-search input").fill("zzzz");
};

interface Case {
  name: string;
  route: string;
  act: (p: ScriptedPage) => Promise<unknown>;
  want: Record<"en" | "zh-CN", [string, string]>;
}

const kCases: Case[] = [
  {
    name: "a page without a heading, opened from the side navigation",
    route: "start",
    act: (p) => p.page.locator(".nav-item[data-route='game']").click(),
    want: { en: ["polite", "Game"], "zh-CN": ["polite", "对局"] },
  },
  {
    name: "a search that finds nobody",
    route: "search",
    act: search,
    want: { en: ["assertive", "Career unavailable: summoner not found"], "zh-CN": ["assertive", "暂时无法打开生涯：summoner not found"] },
  },
  {
    name: "a champion search that leaves nothing",
    route: "auxiliary",
    act: pickNothing,
    want: { en: ["polite", "No matching champions"], "zh-CN": ["polite", "没有符合条件的英雄"] },
  },
  {
    name: "the client lost",
    route: "start",
    act: (p) => p.emit("lcu://status", kDisconnected),
    want: { en: ["assertive", "Client not connected"], "zh-CN": ["assertive", "未连接客户端"] },
  },
  {
    name: "a game that starts and switches the page",
    route: "settings",
    act: (p) => p.emit("game-session://mode-resolved", { sessionId: "s1", mode: "aram", variant: "aram", phase: "ChampSelect", capabilities: [] }),
    want: { en: ["polite", "Game started: ARAM"], "zh-CN": ["polite", "对局开始：大乱斗"] },
  },
  {
    name: "an error toast",
    route: "settings",
    act: (p) => p.page.locator(".settings-action-row").click(),
    want: { en: ["assertive", "no file manager"], "zh-CN": ["assertive", "no file manager"] },
  },
  {
    name: "a toast that is no error",
    route: "settings",
    act: (p) => p.page.locator(".settings-secondary-button").click(),
    want: { en: ["polite", "Update source not configured yet"], "zh-CN": ["polite", "更新源尚未配置"] },
  },
];

describe.each(["en", "zh-CN"] as const)("%s", (language) => {
  it.each(kCases)("says $name once, as a new node of its live region", async (c) => {
    const p = await harness.open({ language, replies: kReplies }, { route: c.route });
    await p.page.locator(".page").first().waitFor();
    await listen(p);
    await c.act(p);
    await expect.poll(() => heard(p)).toContainEqual(c.want[language]);
    const said = (await heard(p)).filter(([, text]) => text === c.want[language][1]);
    expect(said, "said once").toHaveLength(1);
  });
});

describe("the client's connection", () => {
  it("is said when it is lost and when it comes back", async () => {
    const p = await harness.open({ language: "en", replies: kReplies }, { route: "start" });
    await listen(p);
    await p.emit("lcu://status", kDisconnected);
    await expect.poll(() => heard(p)).toEqual([["assertive", "Client not connected"]]);
    await p.emit("lcu://status", kConnected.data);
    await expect.poll(() => heard(p)).toEqual([
      ["assertive", "Client not connected"],
      ["polite", "Connected · Ann"],
    ]);
  });
});

describe("the toasts from the keyboard", () => {
  it.each([
    { language: "en", want: "Notifications" },
    { language: "zh-CN", want: "通知" },
  ])("focus a named list on Alt+T and give focus back on Escape ($language)", async ({ language, want }) => {
    const p = await harness.open({ language, replies: kReplies }, { route: "settings" });
    const button = p.page.locator(".settings-secondary-button");
    await button.click();
    await p.page.locator("[data-sonner-toast]").waitFor();
    await button.focus();
    await p.page.keyboard.press("Alt+KeyT");
    await expect.poll(() => p.page.evaluate(() => document.activeElement?.tagName)).toBe("OL");
    expect(await p.page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe(want);
    await p.page.keyboard.press("Escape");
    await expect.poll(() => p.page.evaluate(() => document.activeElement?.classList.contains("settings-secondary-button"))).toBe(true);
  });
});
