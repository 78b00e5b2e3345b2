// The patch notes page in headless Chromium: its chunk, the filters, the cards and the release
// day in time zones on both sides of UTC.
import { describe, expect, it } from "vitest";
import { expectClean, pageHarness } from "./support/pageHarness";

const harness = pageHarness();
const openPatch = (language: string, timezoneId?: string) =>
  harness.open({ language }, { click: ".topbar-patch-button", timezoneId });

describe("patch notes page", () => {
  const dateCases = [
    { name: "west of UTC in English", language: "en", timezoneId: "America/Los_Angeles", want: "July 30, 2026" },
    { name: "east of UTC in Chinese", language: "zh-CN", timezoneId: "Asia/Tokyo", want: "2026年7月30日" },
    { name: "far west in Chinese", language: "zh-CN", timezoneId: "Pacific/Honolulu", want: "2026年7月30日" },
  ];
  it.each(dateCases)("shows the release day $name", async (c) => {
    const p = await openPatch(c.language, c.timezoneId);
    await p.page.locator(".patch-page").waitFor();
    expect(await p.page.locator(".patch-release").textContent()).toBe(c.want);
    await expectClean(p);
  });

  it("shows the rift notes, filters, searches and resets on a mode switch (English)", async () => {
    const p = await openPatch("en");
    const { page } = p;
    await page.locator(".patch-page").waitFor();
    expect(await page.locator(".patch-hero h1").textContent()).toBe("LOL 26.15");
    expect(await page.locator(".patch-highlight strong").allTextContents()).toEqual(["01", "02", "03"]);
    expect(await page.locator(".patch-mode-tabs button small").allTextContents()).toEqual([
      "15 changes",
      "42 changes",
      "26 changes",
    ]);
    expect(await page.locator(".patch-counts span").allTextContents()).toEqual(["Buff 8", "Nerf 5", "Adjustment 2"]);
    const cards = page.locator(".patch-change-card");
    expect(await cards.count()).toBe(15);
    // The eight-detail change: three shown, the rest behind the disclosure.
    const belveth = cards.filter({ hasText: "虚空女皇 卑尔维斯" });
    expect(await belveth.locator("> ul li").count()).toBe(3);
    expect(await belveth.locator("details summary").textContent()).toBe("Show 5 more changes");
    expect(await belveth.locator("details").getAttribute("open")).toBeNull();
    // The disclosure says whether it is open (WebKit tells nothing of a <summary> itself).
    const more = belveth.locator("details summary");
    expect(await more.getAttribute("aria-expanded")).toBe("false");
    await more.press("Enter");
    await expect.poll(() => more.getAttribute("aria-expanded")).toBe("true");
    await more.press("Enter");
    await expect.poll(() => more.getAttribute("aria-expanded")).toBe("false");
    // A hero without an id has the crossed swords, a hero with one a portrait.
    expect(await cards.filter({ hasText: "灰烬驱魔人 洛克" }).locator(".patch-change-icon img").count()).toBe(0);
    expect(await cards.filter({ hasText: "灰烬驱魔人 洛克" }).locator(".patch-change-icon svg").count()).toBe(1);
    expect(await cards.filter({ hasText: "牛头酋长 阿利斯塔" }).locator(".patch-change-icon img").count()).toBe(1);

    await page.getByLabel("Search champions, items, runes, or changes").fill("护甲");
    expect(await page.locator(".patch-change-card h3").allTextContents()).toEqual(["虚空女皇 卑尔维斯", "破垒者"]);
    await page.locator(".patch-filters button.nerf").click();
    expect(await page.locator(".patch-empty").textContent()).toBe("No patch changes match these filters.");
    expect(await page.locator(".patch-counts span").allTextContents()).toEqual(["Buff 8", "Nerf 5", "Adjustment 2"]);
    await page.locator(".patch-mode-tabs button[data-mode='arena']").click();
    expect(await cards.count()).toBe(26);
    expect(await page.getByLabel("Search champions, items, runes, or changes").inputValue()).toBe("");
    expect(await page.locator(".patch-filters button.active").getAttribute("class")).toBe("all active");
    await expectClean(p);
  });

  it("labels in Chinese", async () => {
    const p = await openPatch("zh-CN");
    await p.page.locator(".patch-page").waitFor();
    expect(await p.page.locator(".patch-eyebrow").textContent()).toBe("当前国服版本");
    expect(await p.page.locator(".patch-filters button").allTextContents()).toEqual(["全部改动", "加强", "削弱", "调整"]);
    expect(
      await p.page.locator(".patch-change-card", { hasText: "虚空女皇 卑尔维斯" }).locator("details summary").textContent(),
    ).toBe("查看其余 5 项改动");
    await expectClean(p);
  });
});
