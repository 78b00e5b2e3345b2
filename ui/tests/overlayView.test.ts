// The overlay view in headless Chromium: payloads arrive as the shell sends them and the view
// draws the last one alone.
import { resolve } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { ScriptedPage } from "./support/scriptedBridge";
import { pageServer } from "./support/pageHarness";

const pages = pageServer();
let p: ScriptedPage;

beforeAll(async () => {
  p = await pages.open({ label: "mayhem-overlay" });
  await p.page.setViewportSize({ width: 680, height: 390 });
  await p.page.locator("html.mayhem-overlay-window").waitFor({ state: "attached" });
});

const augment = (i: number, extra: Record<string, unknown> = {}) => ({
  id: 900000 + i, // not in the catalog: "?" and the backend's name
  key: `a${i}`,
  name: `强化${i}`,
  tier: i % 5,
  performance: 40 + i,
  popular: 7.5,
  ...extra,
});

const payload = (extra: Record<string, unknown> = {}) => ({
  championId: 103,
  championKey: "ahri",
  championName: "阿狸",
  loading: false,
  message: "",
  augments: [],
  ...extra,
});

async function show(value: unknown) {
  await p.emit("mayhem://overlay-data", value);
  await p.page.locator(".mayhem-overlay").waitFor();
}

const text = (selector: string) => p.page.locator(selector).first().textContent();

describe("overlay view", () => {
  it("draws nothing before the first payload", async () => {
    expect(await p.page.locator("#root").innerHTML()).toBe("");
  });

  const cases: { name: string; payload: unknown; name_text: string; placeholder: boolean; body: string; title?: string }[] = [
    { name: "name empty, id 103", payload: payload({ championName: "" }), name_text: "英雄 #103", placeholder: false, body: ".mayhem-overlay-state.unavailable", title: "暂时没有推荐数据" },
    { name: "no champion", payload: payload({ championId: 0, championName: "" }), name_text: "正在等待英雄信息", placeholder: true, body: ".mayhem-overlay-state.unavailable" },
    { name: "loading wins over augments", payload: payload({ loading: true, augments: [augment(1)] }), name_text: "阿狸", placeholder: false, body: ".mayhem-overlay-state:not(.unavailable)", title: "正在加载强化推荐" },
    { name: "backend message", payload: payload({ message: "推荐数据暂时不可用" }), name_text: "阿狸", placeholder: false, body: ".mayhem-overlay-state.unavailable", title: "推荐数据暂时不可用" },
    { name: "mistyped keys draw defaults", payload: { championId: "103", championName: 5, loading: "yes", message: null, augments: {} }, name_text: "正在等待英雄信息", placeholder: true, body: ".mayhem-overlay-state.unavailable", title: "暂时没有推荐数据" },
    { name: "not an object", payload: [1, 2], name_text: "正在等待英雄信息", placeholder: true, body: ".mayhem-overlay-state.unavailable" },
    { name: "markup in a name is text", payload: payload({ championName: "<b>x</b>", message: "<img src=x onerror=alert(1)>" }), name_text: "<b>x</b>", placeholder: false, body: ".mayhem-overlay-state.unavailable", title: "<img src=x onerror=alert(1)>" },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      await show(c.payload);
      expect(await text(".mayhem-overlay-champion-name")).toBe(c.name_text);
      expect(await p.page.locator(".mayhem-overlay-champion-placeholder").count()).toBe(c.placeholder ? 1 : 0);
      expect(await p.page.locator(c.body).count()).toBe(1);
      if (c.title) expect(await text(`${c.body} strong`)).toBe(c.title);
      expect(await text(".mayhem-overlay-hint")).toBe("按住 ` 显示");
      expect(await p.page.locator(".mayhem-overlay b, .mayhem-overlay-state img").count()).toBe(0);
    });
  }

  it("lays 24 augments out 4 x 6 inside 680 x 390", async () => {
    const augments = Array.from({ length: 24 }, (_, i) => augment(i + 1));
    augments[0] = augment(1, { tier: 0, performance: 0, popular: 7.5 });
    augments[1] = augment(2, { tier: 3, performance: 123.456 });
    await show(payload({ augments }));
    const cells = p.page.locator(".mayhem-overlay-cell");
    expect(await cells.count()).toBe(24);
    const boxes = await cells.evaluateAll((els) => els.map((e) => e.getBoundingClientRect().toJSON() as DOMRect));
    const columns = new Set(boxes.map((b) => Math.round(b.x)));
    const rows = new Set(boxes.map((b) => Math.round(b.y)));
    expect(columns.size).toBe(4);
    expect(rows.size).toBe(6);
    for (const b of boxes) {
      expect(b.right).toBeLessThanOrEqual(680);
      expect(b.bottom).toBeLessThanOrEqual(390);
      expect(Math.round(b.height)).toBe(47);
    }
    const first = cells.nth(0);
    expect(await first.locator(".mayhem-overlay-place").textContent()).toBe("1");
    expect(await first.locator(".mayhem-overlay-icon-missing").textContent()).toBe("?");
    expect(await first.locator(".mayhem-overlay-name").textContent()).toBe("强化1");
    expect(await first.locator(".mayhem-overlay-values").textContent()).toBe("强度 —·热门 7.50%");
    const tierS = first.locator(".mayhem-overlay-tier");
    expect(await tierS.textContent()).toBe("S");
    expect(await tierS.evaluate((e) => getComputedStyle(e).backgroundColor)).toBe("rgb(229, 193, 92)");
    const second = cells.nth(1);
    expect(await second.locator(".mayhem-overlay-values").textContent()).toBe("强度 123.5·热门 7.50%");
    const tierC = second.locator(".mayhem-overlay-tier");
    expect(await tierC.textContent()).toBe("C");
    expect(await tierC.evaluate((e) => getComputedStyle(e).backgroundColor)).toBe("rgb(52, 72, 91)");
    await p.page.screenshot({ path: resolve(__dirname, "../test-results/overlay-24.png") });
  });

  it("a missing or mistyped tier shows no letter, in the default colour", async () => {
    const { tier: _, ...untiered } = augment(1);
    await show(payload({ augments: [untiered, augment(2, { tier: "1" }), augment(3, { tier: null })] }));
    const tiers = p.page.locator(".mayhem-overlay-tier");
    await expect.poll(() => tiers.allTextContents()).toEqual(["—", "—", "—"]);
    const colours = await tiers.evaluateAll((els) => els.map((e) => getComputedStyle(e).backgroundColor));
    expect(colours).toEqual(["rgb(229, 193, 92)", "rgb(229, 193, 92)", "rgb(229, 193, 92)"]);
  });

  it("a catalog augment shows the catalog's icon and name", async () => {
    await show(payload({ augments: [augment(1, { id: 1001, name: "backend name" })] }));
    const cell = p.page.locator(".mayhem-overlay-cell").first();
    expect(await cell.locator("img.mayhem-overlay-icon").getAttribute("src")).toBe("/assets/aram-mayhem/augments/1001.png");
    expect(await cell.locator(".mayhem-overlay-name").textContent()).toBe("泰坦的坚决");
  });

  it("asks the backend only for the champion's picture", async () => {
    const calls = await p.calls();
    expect(new Set(calls.map((c) => c.cmd))).toEqual(new Set(["cache_asset_image"]));
    expect(calls[0].args).toMatchObject({ kind: "champion", assetId: 103 });
    expect(await p.violations()).toEqual([]);
    expect(p.pageErrors).toEqual([]);
  });
});
