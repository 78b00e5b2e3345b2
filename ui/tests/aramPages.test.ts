// The ARAM module and its bench-swap workbench in headless Chromium against a scripted backend,
// on a fake clock: the 160 ms poll moves only when a test says so.
import { describe, expect, it } from "vitest";
import { auxConfig, benchView, kAhriAugments, kAnnieAugments, kChampions, kRanking, recommendations } from "./support/aramFixtures";
import { ScriptedPage, type Fixture, type Reply } from "./support/scriptedBridge";
import { fail, kDefer, ok, pageServer } from "./support/pageHarness";

const pages = pageServer();

const kConnected = { connected: true, pid: 7, port: 1, platform: "HN1", summonerName: "Ann#1", error: null };

const kBaseReplies: Record<string, Reply> = {
  get_lcu_status: ok(kConnected),
  get_game_session_context: ok(null),
  get_aux_config: ok(auxConfig()),
  set_aux_config: ok(null),
  list_champions: ok(kChampions),
  get_mayhem_bench: ok(benchView()),
  set_mayhem_swap_target: ok(null),
  get_mayhem_champion_ranking: ok(kRanking),
  get_mayhem_champion_recommendations: ok(recommendations("ahri", kAhriAugments)),
  cache_asset_image: fail("image cache refused the address"),
};

async function openAram(fixture: Fixture = {}, route: "aram" | "mayhem" = "mayhem") {
  const p = await pages.open({ language: "zh-CN", ...fixture, replies: { ...kBaseReplies, ...fixture.replies } },
    { fakeClock: true },
  );
  p.page.setDefaultTimeout(8000);
  await p.page.route(/^https:\/\//, (r) => r.fulfill({ status: 404, body: "" }));
  await p.page.locator(".app-shell").waitFor();
  await p.page.clock.pauseAt(new Date("2026-03-04T06:00:00Z"));
  await expect.poll(() => p.calls("get_lcu_status").then((c) => c.length)).toBe(1);
  await p.emit("quor://navigate", route);
  await p.page.locator(".aram-live-workbench").waitFor();
  return p;
}

const argsOf = async (p: ScriptedPage, cmd: string) => (await p.calls(cmd)).map((c) => c.args);
const pollCount = async (p: ScriptedPage) => (await p.calls("get_mayhem_bench")).length;
const text = (p: ScriptedPage, selector: string) => p.page.locator(selector).first().textContent();
const engine = (p: ScriptedPage) => text(p, ".mayhem-live-card.engine strong");
const candidate = (p: ScriptedPage, name: string) =>
  p.page.locator(".mayhem-candidate-grid button").filter({ has: p.page.getByText(name, { exact: true }) });
const switchInput = (p: ScriptedPage) => p.page.locator(".mayhem-switch input");
// The toast host animates in on timers, which the fake clock runs here.
async function toasts(p: ScriptedPage) {
  await p.page.clock.runFor(20);
  return p.page.locator("[data-sonner-toast]").allTextContents();
}

function snapshot(p: ScriptedPage) {
  return p.page.evaluate(() => {
    const q = (s: string) => document.querySelector(s);
    const txt = (s: string) => q(s)?.textContent ?? null;
    return {
      caption: txt(".aram-live-caption"),
      current: txt(".mayhem-live-card.current strong"),
      countdown: txt(".mayhem-live-card.countdown strong"),
      engine: txt(".mayhem-live-card.engine strong"),
      engineClass: q(".mayhem-live-card.engine")?.className ?? null,
      attempts: txt(".mayhem-live-card.engine small") ?? "",
      line: txt(".mayhem-candidate-head > span"),
      warning: txt(".mayhem-taken-warning"),
      target: txt(".mayhem-target-card"),
      candidates: [...document.querySelectorAll<HTMLButtonElement>(".mayhem-candidate-grid button")].map((b) => [
        b.querySelector("strong")?.textContent,
        b.querySelector("small")?.textContent,
        b.disabled,
        b.className,
      ]),
      empty: q(".mayhem-candidate-empty") !== null,
    };
  });
}

/** Real time for a dropped answer to show if it were applied (React renders on a macrotask). */
const settleTime = (p: ScriptedPage) => p.page.waitForTimeout(100);

async function expectClean(p: ScriptedPage) {
  expect(await p.violations()).toEqual([]);
  expect(p.pageErrors).toEqual([]);
}

describe("bench-swap workbench", () => {
  it("reserves, replaces and clears the target, and a switch save keeps the stored champion and backups", async () => {
    const p = await openAram();
    await expect.poll(() => snapshot(p)).toMatchObject({
      caption: "LIVE DRAFT · 海克斯大乱斗",
      current: "艾希",
      countdown: "30s",
      engine: "等待设置预定目标",
      line: "已同步 3 个候选",
      target: "尚未选择",
      candidates: [
        ["阿狸", "点击预定", false, ""],
        ["安妮", "点击预定", false, ""],
        ["<b>奥拉夫</b>", "点击预定", false, ""],
      ],
    });
    expect(await switchInput(p).isChecked()).toBe(false);
    expect(await switchInput(p).isDisabled()).toBe(false);

    await candidate(p, "阿狸").click();
    await expect.poll(() => engine(p)).toBe("已锁定“阿狸”，等待交换开放");
    expect(await argsOf(p, "set_mayhem_swap_target")).toEqual([{ championId: 103 }]);
    expect(await switchInput(p).isChecked()).toBe(true);
    expect(await p.page.locator(".mayhem-switch").getAttribute("class")).toBe("mayhem-switch active");
    expect(await snapshot(p)).toMatchObject({
      target: "已预定阿狸",
      candidates: [["阿狸", "已预定", false, "selected active-target"], ["安妮", "点击预定", false, ""], ["<b>奥拉夫</b>", "点击预定", false, ""]],
    });

    await candidate(p, "安妮").click();
    await expect.poll(() => engine(p)).toBe("已锁定“安妮”，等待交换开放");
    await candidate(p, "安妮").click();
    await expect.poll(() => engine(p)).toBe("等待设置预定目标");
    expect(await switchInput(p).isChecked()).toBe(false);
    await candidate(p, "阿狸").click();
    await expect.poll(() => text(p, ".mayhem-target-card")).toBe("已预定阿狸");
    await p.page.locator(".mayhem-clear-target").click();
    await expect.poll(() => text(p, ".mayhem-target-card")).toBe("尚未选择");
    expect(await p.page.locator(".mayhem-clear-target").count()).toBe(0);
    expect(await argsOf(p, "set_mayhem_swap_target")).toEqual([
      { championId: 103 },
      { championId: 1 },
      { championId: 0 },
      { championId: 103 },
      { championId: 0 },
    ]);
    // The backend stored the switch itself: nothing was saved, and the loaded champion id and
    // backups survive into the next whole-record save.
    expect(await p.calls("set_aux_config")).toEqual([]);
    await p.page.locator(".mayhem-switch").click();
    await expect.poll(() => argsOf(p, "set_aux_config")).toEqual([{ cfg: auxConfig({ autoMayhemBenchSwap: true }) }]);
    await expect.poll(() => switchInput(p).isDisabled()).toBe(false);
    await p.page.locator(".mayhem-switch").click();
    await expect.poll(() => argsOf(p, "set_aux_config")).toEqual([
      { cfg: auxConfig({ autoMayhemBenchSwap: true }) },
      { cfg: auxConfig({ autoMayhemBenchSwap: false }) },
    ]);
    await expectClean(p);
    await p.close();
  });

  const edgeCases = [
    {
      name: "queue unknown, not active",
      view: benchView({ queueId: null, active: false, championIds: [], localChampionId: 0 }),
      want: { caption: "LIVE DRAFT · 大乱斗", current: "等待选人", countdown: "—", line: "进入大乱斗选人后开始读取", candidates: [], empty: true },
    },
    { name: "another queue", view: benchView({ queueId: 420, active: false }), want: { caption: "LIVE DRAFT · 大乱斗", candidates: [], empty: true } },
    {
      name: "standard ARAM, the held champion also the target",
      view: benchView({ queueId: 450, championIds: [103, 999, 22], targetChampionId: 22, activeTargetId: 22, swapStatus: "armed", timeLeftMs: 12001 }),
      want: {
        caption: "LIVE DRAFT · 极地大乱斗",
        countdown: "13s",
        engine: "已锁定“艾希”，等待交换开放",
        line: "已同步 3 个候选",
        candidates: [["阿狸", "点击预定", false, ""], ["未知英雄 #999", "点击预定", false, ""], ["艾希", "当前持有", true, "selected active-target"]],
      },
    },
    {
      name: "attempts with a response code",
      view: benchView({ swapStatus: "racing", targetChampionId: 103, activeTargetId: 103, attemptCount: 3, lastError: "[http_status] LCU HTTP 500" }),
      want: { engine: "正在快速交换“阿狸”", engineClass: "mayhem-live-card engine status-racing", attempts: "已尝试 3 次 · 最近响应 500" },
    },
    {
      name: "attempts without a code",
      view: benchView({ swapStatus: "client_error", attemptCount: 3, lastError: "[transport] LCU request failed: reset" }),
      want: { engine: "客户端接口暂时不可用", attempts: "已尝试 3 次" },
    },
    { name: "no attempts, an error left", view: benchView({ attemptCount: 0, lastError: "[http_status] LCU HTTP 500" }), want: { attempts: "" } },
    {
      name: "target taken",
      view: benchView({ swapStatus: "target_taken", targetChampionId: 1 }),
      want: { engine: "预定目标已被取走", warning: "目标已被其他玩家取走", engineClass: "mayhem-live-card engine status-target_taken" },
    },
    { name: "success", view: benchView({ swapStatus: "success", targetChampionId: 1 }), want: { engine: "已交换到“安妮”", warning: null } },
    { name: "unknown current champion, negative time", view: benchView({ localChampionId: 999, timeLeftMs: -5 }), want: { current: "等待选人 #999", countdown: "—" } },
    {
      name: "malformed view",
      view: { active: true, queueId: "2400", championIds: "103", timeLeftMs: "5", swapStatus: "<img src=x onerror=alert(1)>", lastError: 7 },
      want: { caption: "LIVE DRAFT · 大乱斗", engine: "等待大乱斗选人", countdown: "—", line: "已同步 0 个候选", candidates: [], empty: true },
    },
    { name: "not a record", view: "nonsense", want: { caption: "LIVE DRAFT · 大乱斗", engine: "等待大乱斗选人", line: "进入大乱斗选人后开始读取", empty: true } },
  ];

  it("draws each bench view as the poll brings it", async () => {
    const p = await openAram({ queues: { get_mayhem_bench: edgeCases.map((c) => ok(c.view)) } });
    for (const [i, c] of edgeCases.entries()) {
      if (i > 0) await p.page.clock.runFor(160);
      await expect.poll(() => snapshot(p), { message: c.name }).toMatchObject(c.want);
    }
    await expectClean(p);
    await p.close();
  });

  it("keeps one poll in flight, spaced 160 ms from its sending, and drops answers a reservation or a new polling overtook", async () => {
    const p = await openAram({
      queues: { get_mayhem_bench: [kDefer, ok(benchView()), ok(benchView()), kDefer, ok(benchView({ championIds: [1] })), kDefer] },
    });
    // A slow answer holds the next call back however long it takes.
    await p.page.clock.runFor(1000);
    expect(await pollCount(p)).toBe(1);
    await p.settle("get_mayhem_bench", ok(benchView()));
    await p.page.clock.runFor(0);
    await expect.poll(() => pollCount(p)).toBe(2);
    // Quick answers: the next call goes out 160 ms after the last was sent.
    await p.page.clock.runFor(159);
    expect(await pollCount(p)).toBe(2);
    await p.page.clock.runFor(1);
    await expect.poll(() => pollCount(p)).toBe(3);
    await p.page.clock.runFor(160);
    await expect.poll(() => pollCount(p)).toBe(4);
    // Poll 4 is on its way when the reservation succeeds: its answer (no target) is dropped.
    await candidate(p, "阿狸").click();
    await expect.poll(() => engine(p)).toBe("已锁定“阿狸”，等待交换开放");
    await p.settle("get_mayhem_bench", ok(benchView({ championIds: [2] })));
    await settleTime(p);
    expect(await snapshot(p)).toMatchObject({ engine: "已锁定“阿狸”，等待交换开放", line: "已同步 3 个候选" });
    await p.page.clock.runFor(160);
    await expect.poll(() => pollCount(p)).toBe(5);
    // Poll 5 was sent after the reservation and counts.
    await expect.poll(() => snapshot(p).then((s) => s.candidates.map((c) => c[0]))).toEqual(["安妮"]);
    expect(await engine(p)).toBe("等待设置预定目标");
    // Poll 6 hangs; another client takes over and a new polling starts at once.
    await p.page.clock.runFor(160);
    await expect.poll(() => pollCount(p)).toBe(6);
    await p.emit("lcu://status", { ...kConnected, pid: 8 });
    await expect.poll(() => pollCount(p)).toBe(7);
    await expect.poll(() => snapshot(p).then((s) => s.candidates.length)).toBe(3);
    await p.settle("get_mayhem_bench", ok(benchView({ championIds: [2], swapStatus: "success", targetChampionId: 2 })));
    await settleTime(p);
    expect(await snapshot(p)).toMatchObject({ engine: "等待设置预定目标", line: "已同步 3 个候选" });
    await expectClean(p);
    await p.close();
  });

  it("redraws nothing for poll answers equal to the shown view", async () => {
    const same = ok(benchView());
    const p = await openAram({
      replies: { get_mayhem_bench: ok(benchView({ targetChampionId: 103, swapStatus: "armed" })) },
      queues: { get_mayhem_bench: Array.from({ length: 8 }, () => same) },
    });
    await expect.poll(() => text(p, ".mayhem-candidate-head > span")).toBe("已同步 3 个候选");
    await p.page.locator(".mayhem-ranking-list button").first().waitFor();
    await p.page.evaluate(() => {
      const w = window as unknown as { __mutations: string[] };
      w.__mutations = [];
      new MutationObserver((records) => {
        for (const m of records) {
          if (!(m.target instanceof HTMLImageElement)) w.__mutations.push(`${m.type} ${(m.target as Element).className ?? ""}`);
        }
      }).observe(document.querySelector(".aram-module")!, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    const mutations = () => p.page.evaluate(() => (window as unknown as { __mutations: string[] }).__mutations);
    await p.page.clock.runFor(960);
    await expect.poll(() => pollCount(p)).toBe(7);
    expect(await mutations()).toEqual([]);
    // The observer does see a changed answer (the default reply after the queue: a target).
    await p.page.clock.runFor(320);
    await expect.poll(() => pollCount(p)).toBe(9);
    await expect.poll(() => mutations().then((m) => m.length > 0)).toBe(true);
    await p.close();
  });

  it("reserves without settings when get_aux_config failed, labels by id without names, and shows a refused reservation", async () => {
    const p = await openAram({
      replies: { get_aux_config: fail("config unavailable"), list_champions: fail("champion data unavailable: offline") },
      queues: { set_mayhem_swap_target: [ok(null), fail("该英雄已不在候选席中")] },
    });
    await expect.poll(() => snapshot(p).then((s) => s.candidates.map((c) => c[0]))).toEqual(["未知英雄 #103", "未知英雄 #1", "未知英雄 #2"]);
    expect(await text(p, ".mayhem-live-card.current strong")).toBe("等待选人 #22");
    expect(await switchInput(p).isDisabled()).toBe(true);
    await candidate(p, "未知英雄 #103").click();
    await expect.poll(() => engine(p)).toBe("已锁定“未知英雄 #103”，等待交换开放");
    expect(await switchInput(p).isDisabled()).toBe(true);
    expect(await switchInput(p).isChecked()).toBe(false);
    await candidate(p, "未知英雄 #1").click();
    await expect.poll(() => toasts(p)).toEqual([expect.stringContaining("该英雄已不在候选席中")]);
    expect(await engine(p)).toBe("已锁定“未知英雄 #103”，等待交换开放");
    expect(await p.calls("set_aux_config")).toEqual([]);
    await expectClean(p);
    await p.close();
  });

  it("returns the switch to the confirmed record when the save fails, with the store's text", async () => {
    const p = await openAram({ replies: { set_aux_config: fail("autoAcceptDelay must be between 0 and 11") } });
    await expect.poll(() => switchInput(p).isDisabled()).toBe(false);
    await p.page.locator(".mayhem-switch").click();
    await expect.poll(() => toasts(p)).toEqual([expect.stringContaining("autoAcceptDelay must be between 0 and 11")]);
    expect(await switchInput(p).isChecked()).toBe(false);
    expect(await switchInput(p).isDisabled()).toBe(false);
    expect(await argsOf(p, "set_aux_config")).toEqual([{ cfg: auxConfig({ autoMayhemBenchSwap: true }) }]);
    await expectClean(p);
    await p.close();
  });

  it("cleans a hand-edited record before saving it whole", async () => {
    const p = await openAram({
      replies: { get_aux_config: ok(auxConfig({ autoPickTop: [5, 5, 0, 200000, 7], mayhemBenchSwapBackupIds: [1, 1, 2, 3], mayhemBenchSwapChampionId: -4 })) },
    });
    await expect.poll(() => switchInput(p).isDisabled()).toBe(false);
    await p.page.locator(".mayhem-switch").click();
    await expect.poll(() => argsOf(p, "set_aux_config")).toEqual([
      { cfg: auxConfig({ autoMayhemBenchSwap: true, autoPickTop: [5, 7], mayhemBenchSwapBackupIds: [1, 2], mayhemBenchSwapChampionId: 0 }) },
    ]);
    await p.close();
  });

  it("shows the idle view at once on disconnecting and polls nothing until connected again", async () => {
    const p = await openAram();
    await expect.poll(() => text(p, ".mayhem-candidate-head > span")).toBe("已同步 3 个候选");
    await p.emit("lcu://status", { connected: false, pid: null });
    await expect.poll(() => snapshot(p)).toMatchObject({
      line: "连接英雄联盟客户端后开始读取",
      engine: "等待大乱斗选人",
      candidates: [],
      empty: true,
      caption: "LIVE DRAFT · 大乱斗",
    });
    const before = await pollCount(p);
    await p.page.clock.runFor(2000);
    expect(await pollCount(p)).toBe(before);
    await p.emit("lcu://status", kConnected);
    await expect.poll(() => pollCount(p)).toBe(before + 1);
    await expect.poll(() => text(p, ".mayhem-candidate-head > span")).toBe("已同步 3 个候选");
    await p.close();
  });
});

describe("ARAM module tabs", () => {
  const tabs = (p: ScriptedPage) =>
    p.page.locator(".aram-mode-tabs button").evaluateAll((els) =>
      (els as HTMLButtonElement[]).map((b) => [b.textContent, b.className, b.disabled, b.title]),
    );
  const ctx = (sessionId: string, variant: string, phase: string) => ({
    sessionId,
    mode: "aram",
    variant,
    phase,
    queueId: variant === "mayhem" ? 2400 : 450,
    mapId: 12,
    capabilities: [],
  });

  it("follows the live game's variant and locks the other tab while it runs", async () => {
    const p = await openAram({}, "aram");
    expect(await tabs(p)).toEqual([
      ["极地大乱斗", "active", false, ""],
      ["海克斯大乱斗", "", false, ""],
    ]);
    expect(await p.page.locator(".aram-standard-view .game-intel-page").count()).toBe(1);
    expect(await p.page.locator(".aram-mode-tabs").getAttribute("aria-label")).toBe("大乱斗模式切换");
    await p.emit("game-session://mode-resolved", ctx("00000000000000c1", "standard", "InProgress"));
    await expect.poll(() => tabs(p)).toEqual([
      ["极地大乱斗", "active", false, ""],
      ["海克斯大乱斗", "", true, "当前对局已识别为极地大乱斗"],
    ]);
    await p.emit("game-session://mode-resolved", ctx("00000000000000c1", "standard", "None"));
    await expect.poll(() => tabs(p)).toEqual([
      ["极地大乱斗", "active", false, ""],
      ["海克斯大乱斗", "", false, ""],
    ]);
    await p.page.getByRole("button", { name: "海克斯大乱斗" }).click();
    await p.page.locator(".mayhem-page").waitFor();
    // A new Mayhem session moves to its tab and locks the standard one.
    await p.page.getByRole("button", { name: "极地大乱斗" }).click();
    await p.emit("game-session://mode-resolved", ctx("00000000000000c2", "mayhem", "ChampSelect"));
    await expect.poll(() => tabs(p)).toEqual([
      ["极地大乱斗", "", true, "当前对局已识别为海克斯大乱斗"],
      ["海克斯大乱斗", "active", false, ""],
    ]);
    expect(await p.page.locator(".aram-module-header").textContent()).toBe("ARAM WORKSPACE大乱斗工作台极地大乱斗海克斯大乱斗");
    await expectClean(p);
    await p.close();
  });

  it("opens the Mayhem route on the Mayhem tab with both tabs free", async () => {
    const p = await openAram({}, "mayhem");
    expect(await tabs(p)).toEqual([
      ["极地大乱斗", "", false, ""],
      ["海克斯大乱斗", "active", false, ""],
    ]);
    expect(await p.page.locator(".aram-module-scroll > .aram-shared-workbench + .mayhem-page").count()).toBe(1);
    await p.page.getByRole("button", { name: "极地大乱斗" }).click();
    await p.page.locator(".aram-standard-view .game-intel-page").waitFor();
    expect(await p.page.locator(".nav-item[data-route='aram']").getAttribute("class")).toContain("active");
    await p.close();
  });
});

describe("Mayhem page", () => {
  const rankingRows = (p: ScriptedPage) =>
    p.page.locator(".mayhem-ranking-list button").evaluateAll((els) =>
      els.map((b) => [b.textContent, b.className, b.querySelector(".mayhem-tier-badge")?.className]),
    );
  const recommended = (p: ScriptedPage) =>
    p.page.locator(".mayhem-recommended-augment").evaluateAll((els) =>
      els.map((li) => [
        li.querySelector(".mayhem-recommendation-order")?.textContent,
        li.querySelector(".mayhem-recommendation-missing")?.textContent ?? li.querySelector("img")?.getAttribute("src"),
        li.querySelector("strong")?.textContent,
        li.querySelector(".mayhem-augment-tier")?.className,
        li.querySelector(".mayhem-augment-tier")?.textContent,
        li.querySelector("p")?.textContent,
        li.querySelector("small")?.textContent,
      ]),
    );
  const recommendationKeys = async (p: ScriptedPage) => (await argsOf(p, "get_mayhem_champion_recommendations")).map((a) => a.championKey);
  const mainText = (p: ScriptedPage) => text(p, ".mayhem-recommendation-main > p");

  it("shows the ranking, selects its first champion and draws that champion's augments", async () => {
    const p = await openAram();
    await expect.poll(() => rankingRows(p)).toEqual([
      ["#1阿狸T0", "active", "mayhem-tier-badge t0"],
      ["#2安妮T1", "", "mayhem-tier-badge t1"],
      ["#10<b>艾希</b>T3", "", "mayhem-tier-badge t3"],
    ]);
    await expect.poll(() => recommended(p)).toEqual([
      ["1", "/assets/aram-mayhem/augments/2065.png", "惊惧", "mayhem-augment-tier tier-s", "S", "本地强化目录暂时没有这条强化的介绍。", "强度指数 8.50热门度 100.00%"],
      ["2", "?", "<i>未知</i>", "mayhem-augment-tier tier-—", "—", "本地强化目录暂时没有这条强化的介绍。", "强度指数 —热门度 100.0%"],
    ]);
    expect(await recommendationKeys(p)).toEqual(["ahri"]);
    expect(await text(p, ".mayhem-selected-champion div")).toBe("当前英雄阿狸英雄强度排名 #1 · T0");
    expect(await text(p, ".mayhem-selected-champion small")).toMatch(/^已更新 · \d\d\/\d\d \d\d:\d\d$/);
    expect(await p.page.locator(".mayhem-hero-status span").evaluateAll((els) => els.map((e) => [e.textContent, e.className]))).toEqual([
      ["客户端已连接", "connected"],
      ["强化数据已就绪", "active"],
    ]);
    await p.page.getByRole("button", { name: "T3", exact: true }).click();
    expect((await rankingRows(p)).map((r) => r[0])).toEqual(["#10<b>艾希</b>T3"]);
    await p.page.getByRole("button", { name: "全部", exact: true }).click();
    await p.page.getByLabel("搜索英雄或排名").fill("1");
    expect((await rankingRows(p)).map((r) => r[0])).toEqual(["#1阿狸T0", "#10<b>艾希</b>T3"]);
    // The catalog in Chinese, with the suitable champions of the ranking on their augment.
    expect(await text(p, ".mayhem-catalog-count")).toBe("6 项强化");
    expect(await p.page.locator(".mayhem-augment-card").count()).toBe(6);
    const terror = p.page.getByRole("button", { name: "查看“惊惧”详情" });
    expect(await terror.locator(".mayhem-augment-champions button").evaluateAll((els) => els.map((e) => e.getAttribute("title")))).toEqual([
      "阿狸",
      "安妮",
    ]);
    await expectClean(p);
    await p.close();
  });

  it("counts requests: a late answer for an earlier champion or an overtaken ranking is dropped; events reload by payload", async () => {
    const ranking2 = { ...kRanking, champions: [{ championId: 1, key: "annie", name: "安妮", rank: 1, tier: 2 }] };
    const p = await openAram({
      queues: {
        get_mayhem_champion_recommendations: [kDefer, ok(recommendations("annie", kAnnieAugments))],
        get_mayhem_champion_ranking: [ok(kRanking), kDefer, ok(ranking2)],
      },
    });
    await expect.poll(() => mainText(p)).toBe("正在读取强化推荐…");
    await p.page.locator(".mayhem-ranking-list button", { hasText: "安妮" }).click();
    await expect.poll(() => recommended(p).then((r) => r.map((a) => a[2]))).toEqual(["邦！"]);
    expect((await recommended(p))[0].slice(3)).toEqual(["mayhem-augment-tier tier-b", "B", "本地强化目录暂时没有这条强化的介绍。", "强度指数 123.4热门度 12.35%"]);
    await p.settle("get_mayhem_champion_recommendations", ok(recommendations("ahri", kAhriAugments)));
    await settleTime(p);
    expect((await recommended(p)).map((a) => a[2])).toEqual(["邦！"]);
    expect(await text(p, ".mayhem-selected-champion strong")).toBe("安妮");

    const event = "mayhem://recommendations-updated";
    for (const payload of ["champion:annie", "ahri", 5, null, ""]) await p.emit(event, payload);
    await settleTime(p);
    expect(await recommendationKeys(p)).toEqual(["ahri", "annie"]);
    await p.emit(event, "annie");
    await expect.poll(() => recommendationKeys(p)).toEqual(["ahri", "annie", "annie"]);

    await p.emit(event, "ranking");
    await expect.poll(() => p.calls("get_mayhem_champion_ranking").then((c) => c.length)).toBe(2);
    expect(await text(p, ".mayhem-hero-status span:nth-child(2)")).toBe("正在加载强化数据");
    await p.emit(event, "ranking");
    await expect.poll(() => rankingRows(p).then((r) => r.map((x) => x[0]))).toEqual(["#1安妮T1"]);
    await p.settle("get_mayhem_champion_ranking", ok(kRanking));
    await settleTime(p);
    expect((await rankingRows(p)).map((x) => x[0])).toEqual(["#1安妮T1"]);
    expect(await text(p, ".mayhem-hero-status span:nth-child(2)")).toBe("强化数据已就绪");
    // The selection survives the reload; no recommendation request came with it.
    expect(await recommendationKeys(p)).toEqual(["ahri", "annie", "annie"]);
    await expectClean(p);
    await p.close();
  });

  it("falls back inline: a failed ranking, an empty one, a refused champion key", async () => {
    const p = await openAram({
      queues: {
        get_mayhem_champion_ranking: [fail("[external_source] statistics page unavailable"), ok({ champions: [], augmentSuitability: [], updatedAt: 0, stale: true }), ok(kRanking)],
      },
      replies: { get_mayhem_champion_recommendations: fail("invalid champion key") },
    });
    const empty = p.page.locator(".mayhem-ranking-empty");
    await expect.poll(() => empty.textContent()).toBe("暂时无法更新英雄梯度");
    expect(await empty.getAttribute("title")).toBe("[external_source] statistics page unavailable");
    expect(await text(p, ".mayhem-hero-status span:nth-child(2)")).toBe("强化数据已就绪");
    expect(await mainText(p)).toBe("从左侧选择一个英雄查看强化推荐");
    await p.emit("mayhem://recommendations-updated", "ranking");
    await expect.poll(() => empty.textContent()).toBe("没有符合条件的英雄");
    expect(await mainText(p)).toBe("从左侧选择一个英雄查看强化推荐");
    expect(await recommendationKeys(p)).toEqual([]);
    await p.emit("mayhem://recommendations-updated", "ranking");
    await expect.poll(() => mainText(p)).toBe("暂时无法更新这个英雄的强化推荐");
    expect(await p.page.locator(".mayhem-recommendation-main > p").getAttribute("title")).toBe("invalid champion key");
    expect(await text(p, ".mayhem-selected-champion small")).toBe("等待推荐数据");
    expect(await toasts(p)).toEqual([]);
    await expectClean(p);
    await p.close();
  });

  it("opens the augment detail by click, Enter and Space, closes it by Escape, the backdrop and a chosen champion", async () => {
    const p = await openAram({ language: "en" });
    await p.page.locator(".mayhem-recommended-augment").first().waitFor();
    expect(await text(p, ".mayhem-hero h1")).toBe("ARAM Mayhem Center");
    expect(await text(p, ".mayhem-augment-head h2")).toBe("Mayhem augment catalog");
    expect(await text(p, ".mayhem-catalog-count")).toBe("6 augments");
    const dialog = p.page.getByRole("dialog");
    const card = p.page.getByRole("button", { name: "View 惊惧 details" });

    await card.focus();
    await p.page.keyboard.press("Enter");
    await dialog.waitFor();
    expect(await p.page.getByRole("dialog", { name: "惊惧" }).count()).toBe(1);
    expect(await dialog.getAttribute("class")).toBe("mayhem-augment-detail rarity-kgold");
    expect(await dialog.locator(".mayhem-augment-detail-meta span").allTextContents()).toEqual(["黄金", "Status · Active", "#2065"]);
    expect(await dialog.locator(".mayhem-augment-detail-description p").textContent()).toBe("本地强化目录暂时没有这条强化的介绍。");
    expect(await dialog.locator("h3 span").textContent()).toBe("2 champions");
    expect(await dialog.locator(".mayhem-augment-detail-champion-list button").evaluateAll((els) => els.map((e) => e.getAttribute("title")))).toEqual([
      "View recommendations for 阿狸",
      "View recommendations for 安妮",
    ]);
    await p.page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    await card.focus();
    await p.page.keyboard.press(" ");
    await dialog.waitFor();
    // A press inside the dialog keeps it; one on the backdrop itself closes it.
    await dialog.locator("h2").click();
    expect(await dialog.count()).toBe(1);
    await p.page.locator(".mayhem-augment-detail-backdrop").click({ position: { x: 5, y: 5 } });
    await dialog.waitFor({ state: "detached" });

    await card.click();
    await dialog.getByRole("button", { name: "Close" }).waitFor();
    await dialog.getByTitle("View recommendations for 安妮").click();
    await dialog.waitFor({ state: "detached" });
    await expect.poll(() => recommendationKeys(p)).toEqual(["ahri", "annie"]);
    await expect.poll(() => text(p, ".mayhem-selected-champion strong")).toBe("安妮");

    // Enter on a suitable champion inside a card chooses it and opens nothing.
    await card.locator(".mayhem-augment-champions button[title='阿狸']").focus();
    await p.page.keyboard.press("Enter");
    await expect.poll(() => recommendationKeys(p)).toEqual(["ahri", "annie", "ahri"]);
    expect(await dialog.count()).toBe(0);

    await p.page.getByRole("button", { name: "Removed", exact: true }).click();
    expect(await p.page.locator(".mayhem-augment-card strong").allTextContents()).toEqual(["霸符兄弟"]);
    await p.page.getByLabel("Search augment names or effects").fill("aram_buff");
    expect(await text(p, ".mayhem-catalog-count")).toBe("1 augments");
    await expectClean(p);
    await p.close();
  });
});
