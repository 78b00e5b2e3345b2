// The classic loadout page and the ranked rift page in headless Chromium on the scripted
// backend, with a fake clock for the polling rules.
import { describe, expect, it } from "vitest";
import type { Reply, ScriptedPage } from "./support/scriptedBridge";
import { argsOf, expectClean, fail, kConnected, kDefer, ok, toasts, pageHarness } from "./support/pageHarness";
import { kTiers, modeReply, rankedReply } from "./support/loadoutFixtures";

const harness = pageHarness();

const kChampions = ok([
  { id: 103, name: "阿狸", alias: "Ahri", positions: ["MIDDLE"] },
  { id: 12, name: "阿利斯塔", alias: "Alistar", positions: ["UTILITY", "TOP"] },
  { id: 10, name: "凯尔", alias: "", positions: [] },
  { id: -1, name: "bad", alias: "x", positions: "TOP" },
]);

async function openRoute(route: string, replies: Record<string, Reply>, queues: Record<string, Reply[]> = {}) {
  const p = await harness.open(
    {
      language: "en",
      queues,
      replies: { get_lcu_status: kConnected, list_champions: kChampions, list_items: ok([]), list_summoner_spells: ok([]), ...replies },
    },
    { route, fakeClock: true },
  );
  return p;
}

const callCount = async (p: ScriptedPage, cmd: string) => (await p.calls(cmd)).length;

describe("classic loadout page", () => {
  it("fills the lane from the first reply, carries it, holds the next poll, and drops a superseded reply", async () => {
    const p = await openRoute("classic", { get_mode_loadout: kDefer });
    await expect.poll(() => argsOf(p, "get_mode_loadout")).toEqual([{ mode: "classic" }]);
    // A call still in flight holds the next one, however long it takes.
    await p.page.clock.runFor(9000);
    expect(await callCount(p, "get_mode_loadout")).toBe(1);
    await p.settle("get_mode_loadout", modeReply(103, "MIDDLE") as never);
    await expect.poll(() => argsOf(p, "get_mode_loadout")).toEqual([
      { mode: "classic" },
      { mode: "classic", championKey: "Ahri", position: "MIDDLE" },
    ]);
    await p.settle("get_mode_loadout", modeReply(103, "MIDDLE") as never);
    await expect.poll(() => p.page.locator(".mode-champion-text strong").textContent()).toBe("阿狸");
    expect(await p.page.locator(".mode-position-picker button.active").textContent()).toBe("中路推荐");
    // The next poll comes 1800 ms after the last one settled.
    await p.page.clock.runFor(1799);
    expect(await callCount(p, "get_mode_loadout")).toBe(2);
    await p.page.clock.runFor(1);
    await expect.poll(() => callCount(p, "get_mode_loadout")).toBe(3);
    // Pressing a lane ends that cycle: its late answer is dropped.
    await p.page.locator(".mode-position-picker button[data-lane='TOP']").click();
    await expect.poll(() => callCount(p, "get_mode_loadout")).toBe(4);
    expect((await argsOf(p, "get_mode_loadout"))[3]).toEqual({ mode: "classic", championKey: "Ahri", position: "TOP" });
    await p.settle("get_mode_loadout", modeReply(103, "MIDDLE", "过期方案") as never);
    await p.settle("get_mode_loadout", modeReply(103, "TOP", "征服者") as never);
    await expect.poll(() => p.page.locator(".mode-rune-tabs button span").allTextContents()).toEqual(["征服者"]);
    // Tags of a perk's description are removed as text.
    expect(await p.page.locator(".mode-rune-perk.keystone").getAttribute("title")).toBe("电刑：命中 英雄 造成伤害");
    await expectClean(p);
  });

  it("drops a lane filled from a reply when the detected champion changes", async () => {
    const p = await openRoute("classic", { get_mode_loadout: modeReply(12, "UTILITY") }, {
      get_mode_loadout: [modeReply(103, "MIDDLE"), modeReply(103, "MIDDLE"), modeReply(12, "MIDDLE")],
    });
    await expect.poll(() => callCount(p, "get_mode_loadout")).toBe(2);
    await p.page.clock.runFor(1800);
    // The third reply names another champion: the filled lane goes, the next call has none.
    await expect.poll(() => callCount(p, "get_mode_loadout")).toBe(5);
    const args = await argsOf(p, "get_mode_loadout");
    expect(args[2]).toEqual({ mode: "classic", championKey: "Ahri", position: "MIDDLE" });
    expect(args[3]).toEqual({ mode: "classic", championKey: "Alistar" });
    expect(args[4]).toEqual({ mode: "classic", championKey: "Alistar", position: "UTILITY" });
    await expect.poll(() => p.page.locator(".mode-position-picker button.active").getAttribute("data-lane")).toBe("UTILITY");
  });

  it("keeps a pressed lane when the detected champion changes", async () => {
    const p = await openRoute("classic", { get_mode_loadout: modeReply(12, "TOP") }, {
      get_mode_loadout: [modeReply(103, "MIDDLE"), modeReply(103, "MIDDLE")],
    });
    await expect.poll(() => callCount(p, "get_mode_loadout")).toBe(2);
    // The reply to the pressed lane names another champion: its key changes, the lane stays.
    await p.page.locator(".mode-position-picker button[data-lane='TOP']").click();
    await expect.poll(() => callCount(p, "get_mode_loadout")).toBe(4);
    await expect.poll(() => p.page.locator(".mode-champion-text strong").textContent()).toBe("阿利斯塔");
    expect((await argsOf(p, "get_mode_loadout")).at(-1)).toEqual({ mode: "classic", championKey: "Alistar", position: "TOP" });
    expect(await p.page.locator(".mode-position-picker button.active").getAttribute("data-lane")).toBe("TOP");
  });

  it("shows one toast for five failing polls", async () => {
    const p = await openRoute("classic", { get_mode_loadout: fail("LCU not connected") });
    await expect.poll(() => callCount(p, "get_mode_loadout")).toBe(1);
    for (let i = 2; i <= 5; i++) {
      await p.page.clock.runFor(1800);
      await expect.poll(() => callCount(p, "get_mode_loadout")).toBe(i);
    }
    expect(await toasts(p, true)).toEqual(["LCU not connected"]);
    expect(await p.page.locator(".mode-loadout-empty strong").textContent()).toBe("选择一个英雄开始配置");
  });

  it("chooses a champion by hand, asks once, and applies the runes", async () => {
    const p = await openRoute("classic", {
      get_mode_loadout: modeReply(0, "MIDDLE", "电刑", false),
      apply_mode_runes: ok({ applied: true, label: "VORN · 经典 · 阿利斯塔" }),
    });
    // Nothing detected: the reply's lane is taken and asked for once more.
    await expect.poll(() => argsOf(p, "get_mode_loadout")).toEqual([{ mode: "classic" }, { mode: "classic", position: "MIDDLE" }]);
    await p.page.locator(".mode-champion-select").click();
    await p.page.getByRole("dialog", { name: "选择经典模式英雄" }).waitFor();
    await p.page.locator(".champion-picker-option[data-champion-id='12']").click();
    await expect.poll(() => argsOf(p, "get_mode_loadout")).toContainEqual({
      mode: "classic",
      championId: 12,
      championKey: "Alistar",
      position: "UTILITY",
    });
    expect(await p.page.getByRole("dialog").count()).toBe(0);
    const asked = await callCount(p, "get_mode_loadout");
    await p.page.clock.runFor(9000);
    expect(await callCount(p, "get_mode_loadout")).toBe(asked);
    await p.page.locator(".mode-loadout-actions .mode-apply-button").click();
    await expect.poll(() => toasts(p, true)).toEqual(["已应用：VORN · 经典 · 阿利斯塔"]);
    expect(await argsOf(p, "apply_mode_runes")).toEqual([
      { mode: "classic", championId: 12, championName: "阿利斯塔", position: "UTILITY", recommendationIndex: 0 },
    ]);
    // A champion without lanes starts on MIDDLE.
    await p.page.locator(".mode-champion-select").click();
    await p.page.locator(".champion-picker-option[data-champion-id='10']").click();
    await expect.poll(() => argsOf(p, "get_mode_loadout")).toContainEqual({ mode: "classic", championId: 10, position: "MIDDLE" });
    await p.page.locator(".mode-follow-live").click();
    await expect.poll(async () => (await argsOf(p, "get_mode_loadout")).slice(-2)).toEqual([
      { mode: "classic" },
      { mode: "classic", position: "MIDDLE" },
    ]);
    await expectClean(p);
  });
});


describe("ranked rift page", () => {
  it("previews a champion without a client: the build shows, applying stays locked", async () => {
    const p = await openRoute(
      "rift",
      { get_lcu_status: ok({ connected: false }), get_ranked_rift_loadout: rankedReply(), get_ranked_rift_tiers: kTiers },
      { get_ranked_rift_loadout: [rankedReply({ championId: 0, runeBuilds: [] })] },
    );
    await expect.poll(() => argsOf(p, "get_ranked_rift_loadout")).toEqual([{}]);
    expect(await p.page.locator(".ranked-rift-empty strong").textContent()).toBe("选择英雄，或进入选人阶段");
    await p.page.locator(".ranked-rift-champion").click();
    await p.page.locator(".champion-picker-option[data-champion-id='103']").click();
    await expect.poll(async () => (await argsOf(p, "get_ranked_rift_loadout")).at(-1)).toEqual({
      championId: 103,
      championKey: "Ahri",
      previewPosition: "MIDDLE",
    });
    await expect.poll(() => p.page.locator(".ranked-rune-options button").count()).toBe(1);
    expect(await p.page.locator(".ranked-rune-options button span").allTextContents()).toEqual(["1.5万 场", "40.50% 选用", "52.10% 胜率"]);
    expect(await p.page.locator(".ranked-rift-summary strong").allTextContents()).toEqual(["51.23%", "--", "--", "26.15"]);
    expect(await p.page.locator(".ranked-spell-row").count()).toBe(2);
    expect(await p.page.locator(".ranked-rift-apply span").textContent()).toBe("进入选人阶段后才能一键应用");
    for (const b of await p.page.locator(".ranked-rift-apply button").all()) expect(await b.isDisabled()).toBe(true);
    expect(await p.page.locator(".ranked-item-stage[data-stage='starter'] small").textContent()).toBe("9,876 场");
    await expectClean(p);
  });

  const applyCases = [
    { name: "both applied", runes: ok({ applied: true, label: "A" }), items: ok({ applied: true, label: "B" }), want: "符文页和游戏内装备页均已应用" },
    { name: "one failed", runes: ok({ applied: true, label: "A" }), items: fail("推荐装备数据不完整，已停止写入"), want: "已完成一部分，另一项失败：推荐装备数据不完整，已停止写入" },
    { name: "none applied", runes: fail("x"), items: fail("y"), want: "应用失败，请确认仍处于当前英雄的选人阶段" },
  ];
  it.each(applyCases)("applies both: $name", async (c) => {
    const p = await openRoute("rift", {
      get_ranked_rift_loadout: rankedReply({ liveChampionId: 103, assignedPosition: "MIDDLE", canApply: true, lockReason: null }),
      get_ranked_rift_tiers: kTiers,
      apply_ranked_rift_runes: c.runes,
      apply_ranked_rift_items: c.items,
    });
    const all = p.page.locator(".ranked-rift-apply button.primary");
    await expect.poll(() => all.isDisabled()).toBe(false);
    expect(await p.page.locator(".ranked-rift-apply span").textContent()).toBe("当前英雄与客户端一致 · 中路");
    await all.click();
    await expect.poll(() => toasts(p, true)).toEqual([c.want]);
    expect(await argsOf(p, "apply_ranked_rift_items")).toEqual([{ championId: 103, championName: "阿狸", championKey: "Ahri" }]);
  });

  it("follows the assigned lane in the tier list, drops unsafe pictures, and shows one toast per kind", async () => {
    const p = await openRoute("rift", {
      get_ranked_rift_loadout: fail("统计站点暂时不可用"),
      get_ranked_rift_tiers: kTiers,
    });
    await p.page.locator(".ranked-rift-tabs button", { hasText: "英雄强度" }).click();
    await expect.poll(() => p.page.locator(".ranked-tier-row").count()).toBe(1);
    expect(await p.page.locator(".ranked-tier-row strong").textContent()).toBe("李青");
    expect(await p.page.locator(".ranked-tier-row .ranked-tier-champion img").getAttribute("src")).toBe("https://img.example/lee.png");
    await p.page.locator(".ranked-tier-position button[data-lane='MIDDLE']").click();
    expect(await p.page.locator(".ranked-tier-row .ranked-tier-champion strong").allTextContents()).toEqual(["劫", "阿狸"]);
    expect(await p.page.locator(".ranked-tier-change").allTextContents()).toEqual(["新", "↑ 3"]);
    expect(await p.page.locator(".ranked-tier-badge").allTextContents()).toEqual(["OP", "1"]);
    // Zed is not in the catalogue and his picture address is no web address: the empty mark.
    expect(await p.page.locator(".ranked-tier-row").first().locator("img").count()).toBe(0);
    expect(await p.page.locator(".ranked-tier-row").first().locator(".game-asset-placeholder").count()).toBe(1);
    for (let i = 0; i < 4; i++) {
      await p.page.clock.runFor(1800);
      await expect.poll(() => callCount(p, "get_ranked_rift_loadout")).toBe(i + 2);
    }
    expect(await toasts(p, true)).toEqual(["统计站点暂时不可用"]);
    expect(await p.page.locator(".ranked-tier-stale").textContent()).toBe("正在使用离线缓存");
    // Pressing a catalogue champion's row previews it on the build tab.
    await p.page.locator(".ranked-tier-row", { hasText: "阿狸" }).click();
    await expect.poll(async () => (await argsOf(p, "get_ranked_rift_loadout")).at(-1)).toEqual({
      championId: 103,
      championKey: "Ahri",
      previewPosition: "MIDDLE",
    });
    expect(await p.page.locator(".ranked-rift-tabs button.active").textContent()).toBe("配装推荐");
    await expectClean(p);
  });

  it("keeps the client's lane while another champion is previewed, and keys a champion without alias by its tier row", async () => {
    const p = await openRoute("rift", {
      get_ranked_rift_loadout: rankedReply({
        liveChampionId: 103,
        assignedPosition: "MIDDLE",
        canApply: false,
        lockReason: "当前是预览英雄；切回客户端已选英雄后可应用",
      }),
      get_ranked_rift_tiers: ok({ champions: [{ key: "Kayle", name: "凯尔", imageUrl: "", position: "TOP", tier: 1, rank: 1 }], stale: false }),
    });
    await expect.poll(() => p.page.locator(".ranked-rift-champion-text strong").textContent()).toBe("阿狸");
    await p.page.locator(".ranked-rift-champion").click();
    await p.page.locator(".champion-picker-option[data-champion-id='10']").click();
    await expect.poll(async () => (await argsOf(p, "get_ranked_rift_loadout")).at(-1)).toEqual({ championId: 10, championKey: "Kayle" });
    expect(await p.page.locator(".ranked-rift-role strong").textContent()).toBe("中路");
    expect(await p.page.locator(".ranked-rift-role span").textContent()).toBe("已锁定客户端位置，不能手动覆盖");
    expect(await p.page.locator(".ranked-rift-apply strong").textContent()).toBe("当前仅可预览");
    expect(await p.page.locator(".ranked-rift-apply span").textContent()).toBe("当前是预览英雄；切回客户端已选英雄后可应用");
    // Following the client again asks for the live champion, without an id.
    await p.page.locator(".ranked-rift-follow").click();
    await expect.poll(async () => (await argsOf(p, "get_ranked_rift_loadout")).at(-1)).toEqual({
      championKey: "Ahri",
      previewPosition: "MIDDLE",
    });
    await expectClean(p);
  });

  it("survives malformed replies", async () => {
    const p = await openRoute("rift", {
      get_ranked_rift_loadout: ok({ liveChampionId: 103, runeBuilds: "x", spellBuilds: [null, { spellIds: "4" }], itemBuild: [], summary: null, skillOrder: [1, "Q"] }),
      get_ranked_rift_tiers: ok({ champions: [null, { key: 5, tier: 1.5, position: "JUNGLE", winRate: "9" }, "row"] }),
    });
    await expect.poll(() => p.page.locator(".ranked-rift-champion-text strong").textContent()).toBe("阿狸");
    expect(await p.page.locator(".ranked-rune-options button").count()).toBe(0);
    await p.page.locator(".ranked-rift-tabs button", { hasText: "英雄强度" }).click();
    await expect.poll(() => p.page.locator(".ranked-tier-badge").allTextContents()).toEqual(["1.5"]);
    await p.page.locator(".nav-item[data-route='classic']").click();
    await p.page.locator(".mode-loadout-page").waitFor();
    await expectClean(p);
  });

  it("opens each tab at its top, whatever the other tab was scrolled to", async () => {
    // Enough build and tier rows that both tabs scroll in the test's window.
    const variants = Array.from({ length: 4 }, (_, i) => ({ itemIds: [1056 + i], pickRate: 10, winRate: 50, sampleSize: 100 }));
    const stages = Object.fromEntries(["starter", "boots", "core", "fourth", "fifth", "sixth"].map((k) => [k, variants]));
    const rows = Array.from({ length: 40 }, (_, i) => ({ key: `C${i}`, name: `英雄${i}`, imageUrl: "", position: "JUNGLE", tier: 1, rank: i + 1 }));
    const p = await openRoute("rift", {
      get_ranked_rift_loadout: rankedReply({ liveChampionId: 103, itemBuild: stages }),
      get_ranked_rift_tiers: ok({ champions: rows, stale: false }),
    });
    const scroller = p.page.locator(".ranked-rift-scroll");
    const scrollTop = () => scroller.evaluate((el) => el.scrollTop);
    const scrollDown = () => scroller.evaluate((el) => (el.scrollTop = el.scrollHeight));
    const tab = (name: string) => p.page.locator(".ranked-rift-tabs button", { hasText: name }).click();
    await p.page.locator(".ranked-item-stage[data-stage='sixth'] .ranked-item-variant").first().waitFor();
    await scrollDown();
    expect(await scrollTop()).toBeGreaterThan(0);
    await tab("英雄强度");
    await expect.poll(() => p.page.locator(".ranked-tier-row").count()).toBe(40);
    expect(await scrollTop()).toBe(0);
    await scrollDown();
    expect(await scrollTop()).toBeGreaterThan(0);
    await tab("配装推荐");
    await p.page.locator(".ranked-rune-options button").first().waitFor();
    expect(await scrollTop()).toBe(0);
  });

  it("locks the other tier lanes while a lane is assigned", async () => {
    const p = await openRoute("rift", {
      get_ranked_rift_loadout: rankedReply({ liveChampionId: 103, assignedPosition: "MIDDLE", canApply: true }),
      get_ranked_rift_tiers: kTiers,
    });
    await p.page.locator(".ranked-rift-tabs button", { hasText: "英雄强度" }).click();
    await expect.poll(() => p.page.locator(".ranked-tier-position button.active").getAttribute("data-lane")).toBe("MIDDLE");
    expect(await p.page.locator(".ranked-tier-position button[data-lane='TOP']").isDisabled()).toBe(true);
    expect(await p.page.locator(".ranked-tier-position button[data-lane='MIDDLE']").isDisabled()).toBe(false);
  });
});
