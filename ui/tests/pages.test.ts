// The built page in headless Chromium against a scripted backend.
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { ScriptedPage, type Fixture, type PageOptions } from "./support/scriptedBridge";
import { fail, ok, pageServer } from "./support/pageHarness";

const shots = resolve(__dirname, "../test-results");

const pages = pageServer();


// Commands a test does not script answer with the real handlers' replies (the fixtures).
async function openPage(fixture: Fixture = {}, opts: PageOptions & { ready?: string } = {}) {
  const page = await pages.open(fixture, opts);
  await page.page.locator(opts.ready ?? ".app-shell").waitFor({ state: "attached" });
  return page;
}

async function expectClean(p: ScriptedPage) {
  expect(await p.violations()).toEqual([]);
  expect(p.pageErrors).toEqual([]);
}

const sidebarLabels = (p: ScriptedPage) => p.page.locator(".sidebar .nav-item").allTextContents();
const litRoute = (p: ScriptedPage) => p.page.locator(".sidebar .nav-item.active").getAttribute("data-route");

describe("frame", () => {
  const zh = {
    brand: "沃恩助手",
    lang: "zh-CN",
    chip: "未连接客户端",
    sections: ["通用", "游戏模式", "系统"],
    labels: ["开始", "搜索", "对局", "召唤师峡谷", "大乱斗", "经典模式", "竞技场", "辅助", "设置"],
    patchTitle: "查看 LOL 26.15 版本更新",
  };
  const en = {
    brand: "VORN",
    lang: "en",
    chip: "Client not connected",
    sections: ["General", "Game modes", "System"],
    labels: ["Start", "Search", "Game", "Summoner's Rift", "ARAM", "Classic Mode", "Arena", "Auxiliary", "Settings"],
    patchTitle: "View LOL 26.15 patch notes",
  };
  const cases = [
    { name: "Chinese by choice", language: "zh-CN", locale: "en-US", want: zh, screenshot: "frame-zh.png" },
    { name: "English by choice", language: "en", locale: "zh-CN", want: en },
    { name: "system language Chinese (traditional)", language: null, locale: "zh-TW", want: zh },
    { name: "unknown stored value follows an English system", language: "ZH-CN", locale: "en-GB", want: en },
  ];

  it.each(cases)("$name", async (c) => {
    const p = await openPage({ language: c.language }, { locale: c.locale });
    const { page } = p;
    const want = c.want;
    await expect.poll(() => page.locator(".brand-meta").textContent()).toBe(want.brand);
    expect(await page.locator("html").getAttribute("lang")).toBe(want.lang);
    expect(await page.locator(".topbar .chip").textContent()).toBe(want.chip);
    expect(await page.locator(".topbar .chip").getAttribute("class")).toBe("chip chip-muted");
    expect(await page.locator(".nav-section-label").allTextContents()).toEqual(want.sections);
    expect(await sidebarLabels(p)).toEqual(want.labels);
    expect(await page.locator(".topbar-patch-button").getAttribute("title")).toBe(want.patchTitle);
    expect(await page.locator(".topbar-patch-button").textContent()).toBe("LOL26.15");
    expect(await litRoute(p)).toBe("start");
    expect(await page.locator(".app-shell").getAttribute("class")).toBe("app-shell start-cinematic-shell cinematic-page");
    expect(await page.locator(".main-pane > .start-dashboard-page").count()).toBe(1);
    await expectClean(p);
    if (c.screenshot) {
      // Kept for a person to look at: Chinese must render with a real CJK font, not boxes.
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: join(shots, c.screenshot) });
    }
    await p.close();
  });

  it("scales the canvas to the window", async () => {
    const p = await openPage({ language: "en" });
    const canvas = p.page.locator(".viewport-scale-canvas");
    const cases = [
      { size: { width: 2560, height: 1640 }, scale: "2.0000", box: [1280, 820] },
      { size: { width: 1000, height: 700 }, scale: "1.0000", box: [1000, 700] },
    ];
    for (const c of cases) {
      await p.page.setViewportSize(c.size);
      await expect.poll(() => canvas.getAttribute("data-ui-scale")).toBe(c.scale);
      const box = await canvas.evaluate((el) => [(el as HTMLElement).offsetWidth, (el as HTMLElement).offsetHeight]);
      expect(box).toEqual(c.box);
    }
    await p.close();
  });
});

describe("render entry", () => {
  it("shows the overlay view alone in the overlay window", async () => {
    const p = await openPage({ label: "mayhem-overlay" }, { ready: "html.mayhem-overlay-window" });
    expect(await p.page.locator("#root").innerHTML()).toBe("");
    expect(await p.page.locator("body").evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgba(0, 0, 0, 0)");
    await expectClean(p);
    await p.close();
  });

  it("serves the page shell for any path and shows the main interface for the main label", async () => {
    const p = await openPage({ label: "main", language: "en" }, { path: "/career" });
    expect(await p.page.locator("html").getAttribute("class")).toBe("dark");
    expect(await p.page.title()).toBe("沃恩助手");
    await expectClean(p);
    await p.close();
  });
});

describe("navigation", () => {
  it("follows quor://navigate and ignores what is no route", async () => {
    const p = await openPage({ language: "en" });
    const steps = [
      { payload: "settings", lit: "settings", page: ".settings-page" },
      { payload: "career", lit: "start", page: ".start-dashboard-page" },
      { payload: "game", lit: "game", page: ".game-intel-page" },
      { payload: "not-a-route", lit: "game", page: ".game-intel-page" },
      { payload: { route: "settings" }, lit: "game", page: ".game-intel-page" },
      { payload: "mayhem", lit: "aram", page: ".aram-module" },
      { payload: "search", lit: "search", page: ".search-career-page" },
    ];
    for (const step of steps) {
      await p.emit("quor://navigate", step.payload);
      await expect.poll(() => litRoute(p), { message: JSON.stringify(step.payload) }).toBe(step.lit);
      expect(await p.page.locator(`.main-pane > ${step.page}`).count()).toBe(1);
    }
    await p.page.locator(".nav-item[data-route='settings']").click();
    expect(await p.page.locator(".app-shell").getAttribute("class")).toBe("app-shell start-cinematic-shell");
    await expectClean(p);
    await p.close();
  });

  it("moves to the mode of a new game session once", async () => {
    const p = await openPage({ language: "en" });
    const ctx = (sessionId: string, phase: string, mode: string) => ({ sessionId, phase, mode, variant: null, queueId: 450, mapId: 12, capabilities: [] });
    await p.emit("game-session://mode-resolved", ctx("00000000000000a1", "ChampSelect", "aram"));
    await expect.poll(() => litRoute(p)).toBe("aram");
    await p.page.locator(".nav-item[data-route='start']").click();
    await p.emit("game-session://mode-resolved", ctx("00000000000000a1", "InProgress", "aram"));
    await p.emit("game-session://mode-resolved", ctx("00000000000000a2", "Lobby", "rift"));
    expect(await litRoute(p)).toBe("start");
    await p.emit("game-session://mode-resolved", ctx("00000000000000a3", "GameStart", "rift"));
    await expect.poll(() => litRoute(p)).toBe("rift");
    await p.close();
  });

  it("gives a session of unknown mode 2500 ms before the game page, unless its mode arrives", async () => {
    const p = await openPage({ language: "en" }, { fakeClock: true });
    await p.page.clock.pauseAt(new Date("2026-03-04T06:00:00Z"));
    const ctx = (sessionId: string, mode: string) => ({ sessionId, phase: "ChampSelect", mode, variant: null, queueId: null, mapId: null, capabilities: [] });
    await p.emit("game-session://mode-resolved", ctx("00000000000000b1", "unknown"));
    await p.page.clock.runFor(2499);
    expect(await litRoute(p)).toBe("start");
    await p.page.clock.runFor(1);
    await expect.poll(() => litRoute(p)).toBe("game");

    await p.emit("game-session://mode-resolved", ctx("00000000000000b2", "unknown"));
    await p.page.clock.runFor(1000);
    await p.emit("game-session://mode-resolved", ctx("00000000000000b2", "arena"));
    await expect.poll(() => litRoute(p)).toBe("arena");
    await p.page.locator(".nav-item[data-route='settings']").click();
    // The session is handled: no timer left from its first sighting moves the interface later.
    await p.page.clock.runFor(5000);
    expect(await litRoute(p)).toBe("settings");
    await p.close();
  });

  it("keeps the frame and retries when the lazily loaded chunk fails", async () => {
    const p = await openPage({ language: "en" });
    let attempts = 0;
    await p.page.route(/\/assets\/PatchPage-[^/]+\.js$/, (route) => {
      attempts += 1;
      return attempts === 1 ? route.abort("connectionrefused") : route.continue();
    });
    await p.page.locator(".topbar-patch-button").click();
    await p.page.locator(".career-loading").waitFor();
    expect(await p.page.locator(".career-loading").textContent()).toBe("正在加载版本数据…");
    await p.page.locator(".main-pane > .patch-page").waitFor({ timeout: 15000 });
    expect(attempts).toBeGreaterThanOrEqual(2);
    expect(await p.page.locator(".sidebar .nav-item").count()).toBe(9);
    await p.close();
  });
});

describe("connection chip", () => {
  it("follows lcu://status and shows names as typed", async () => {
    const p = await openPage({ language: "en", replies: { get_lcu_status: { defer: true } } });
    const chip = p.page.locator(".topbar .chip");
    expect(await chip.textContent()).toBe("Client not connected");
    const mutedColours = await chip.evaluate((el) => {
      const s = getComputedStyle(el);
      return [s.color, s.backgroundColor, s.borderColor];
    });
    await p.settle("get_lcu_status", { ok: true, data: { connected: true, pid: 42, port: 1, platform: "HN1", summonerName: null, error: null } });
    await expect.poll(() => chip.textContent()).toBe("Connected");
    const steps = [
      { status: { connected: true, summonerName: "<b>Ann & Bo</b>#1" }, text: "Connected · <b>Ann & Bo</b>#1", cls: "chip" },
      { status: { connected: false, summonerName: null, error: "[timeout] LCU request timed out: x" }, text: "Client not connected", cls: "chip chip-muted" },
      { status: { connected: true, summonerName: "" }, text: "Connected", cls: "chip" },
    ];
    for (const step of steps) {
      await p.emit("lcu://status", step.status);
      await expect.poll(() => chip.textContent()).toBe(step.text);
      expect(await chip.getAttribute("class")).toBe(step.cls);
    }
    // The chip keeps its colours in both states.
    const connectedColours = await chip.evaluate((el) => {
      const s = getComputedStyle(el);
      return [s.color, s.backgroundColor, s.borderColor];
    });
    expect(connectedColours).toEqual(mutedColours);
    expect(await chip.locator("b").count()).toBe(0);
    // Each status re-renders the root; the first loads still ran once.
    const rootCommands = ["get_game_session_context", "get_lcu_status"];
    expect((await p.calls()).map((c) => c.cmd).filter((cmd) => rootCommands.includes(cmd)).sort()).toEqual(rootCommands);
    await expectClean(p);
    await p.close();
  });

  it("stays disconnected when the first status request fails", async () => {
    const p = await openPage({ language: "zh-CN", replies: { get_lcu_status: fail("[disconnected] LCU is not connected") } });
    expect(await p.page.locator(".topbar .chip").textContent()).toBe("未连接客户端");
    await p.emit("lcu://status", { connected: true, summonerName: "玩家#CN1" });
    await expect.poll(() => p.page.locator(".topbar .chip").textContent()).toBe("已连接 · 玩家#CN1");
    await p.close();
  });
});

describe("settings page", () => {
  const openSettings = async (fixture: Fixture) => {
    const p = await openPage(fixture);
    await p.emit("quor://navigate", "settings");
    await p.page.locator(".settings-page").waitFor();
    return p;
  };
  const activeLevel = (p: ScriptedPage) => p.page.locator(".settings-log-levels button.active").textContent();
  const saveState = (p: ScriptedPage) => p.page.locator(".settings-save-state").getAttribute("class");

  it("saves a log level, and rolls back with the backend's text on failure", async () => {
    const p = await openSettings({
      language: "en",
      queues: { set_general_settings: [{ defer: true }, { defer: true }] },
    });
    await expect.poll(() => activeLevel(p)).toBe("info");
    expect(await p.page.locator(".settings-save-state").textContent()).toBe("Changes save automatically");

    await p.page.getByRole("button", { name: "debug", exact: true }).click();
    expect(await activeLevel(p)).toBe("debug");
    expect(await saveState(p)).toBe("settings-save-state saving");
    expect(await p.page.getByRole("button", { name: "warn", exact: true }).isDisabled()).toBe(true);
    await p.settle("set_general_settings", { ok: true });
    await expect.poll(() => saveState(p)).toBe("settings-save-state saved");
    expect(await p.page.locator(".settings-save-state").textContent()).toBe("Settings saved");

    await p.page.getByRole("button", { name: "warn", exact: true }).click();
    expect(await activeLevel(p)).toBe("warn");
    await p.settle("set_general_settings", { ok: false, error: "write config.json: <disk full>" });
    await expect.poll(() => saveState(p)).toBe("settings-save-state error");
    expect(await activeLevel(p)).toBe("debug");
    expect(await p.page.locator(".settings-save-state").textContent()).toBe("Save failed");
    await p.page.locator("[data-sonner-toast]").getByText("write config.json: <disk full>", { exact: true }).waitFor();

    expect((await p.calls("set_general_settings")).map((c) => c.args)).toEqual([
      { cfg: { minimizeToTray: true, logLevel: "debug" } },
      { cfg: { minimizeToTray: true, logLevel: "warn" } },
    ]);
    await expectClean(p);
    await p.close();
  });

  it("saves the tray switch and shows defaults when the settings cannot be read", async () => {
    const p = await openSettings({
      language: "zh-CN",
      replies: { get_general_settings: fail("boom"), get_app_info: fail("boom"), get_career_cache_status: fail("boom") },
      queues: { set_general_settings: [fail("磁盘已满"), ok(null)] },
    });
    const toggle = p.page.getByRole("checkbox", { name: "关闭时最小化到托盘" });
    expect(await toggle.isChecked()).toBe(true);
    expect(await activeLevel(p)).toBe("info");
    expect(await p.page.locator(".settings-about-text").textContent()).toBe("沃恩助手版本 0.1.0");
    expect(await p.page.locator(".settings-cache-stat strong").allTextContents()).toEqual(["—", "—", "—", "—"]);
    // Why they are missing, as the backend says it (a damaged file says what is done with it).
    expect(await p.page.locator(".settings-cache-error").textContent()).toBe("boom");

    await p.page.locator(".settings-toggle").click();
    await expect.poll(() => saveState(p)).toBe("settings-save-state error");
    expect(await toggle.isChecked()).toBe(true);
    await p.page.locator("[data-sonner-toast]").getByText("磁盘已满", { exact: true }).waitFor();

    await p.page.locator(".settings-toggle").click();
    await expect.poll(() => saveState(p)).toBe("settings-save-state saved");
    expect(await toggle.isChecked()).toBe(false);
    expect((await p.calls("set_general_settings")).map((c) => c.args)).toEqual([
      { cfg: { minimizeToTray: false, logLevel: "info" } },
      { cfg: { minimizeToTray: false, logLevel: "info" } },
    ]);
    await p.close();
  });

  it("shows the cache figures and switches the language at once", async () => {
    const p = await openSettings({
      language: "zh-CN",
      replies: { get_career_cache_status: ok({ bytes: 5242880, players: 7, matches: 120, lastSyncedAt: null }) },
    });
    await expect.poll(() => p.page.locator(".settings-cache-stat strong").allTextContents()).toEqual(["7", "120", "5.0 MB", "—"]);
    expect(await p.page.locator(".settings-page .page-title").textContent()).toBe("设置");

    await p.page.locator("[data-choice='en']").click();
    await expect.poll(() => p.page.locator(".settings-page .page-title").textContent()).toBe("Settings");
    expect(await p.page.locator("html").getAttribute("lang")).toBe("en");
    expect(await sidebarLabels(p)).toContain("Auxiliary");
    expect(await p.page.evaluate(() => localStorage.getItem("quor-language"))).toBe("en");

    // en-US system: "system" stores itself, not the language it resolves to.
    await p.page.locator("[data-choice='system']").click();
    expect(await p.page.evaluate(() => localStorage.getItem("quor-language"))).toBe("system");
    await p.page.locator("[data-choice='zh-CN']").click();
    await expect.poll(() => p.page.locator("html").getAttribute("lang")).toBe("zh-CN");
    await p.page.reload();
    await p.page.locator(".app-shell").waitFor();
    expect(await p.page.locator(".brand-meta").textContent()).toBe("沃恩助手");
    expect((await p.calls()).filter((c) => c.cmd.startsWith("set_"))).toEqual([]);
    await p.close();
  });

  it("asks before clearing the career data", async () => {
    const p = await openSettings({
      language: "en",
      queues: {
        get_career_cache_status: [ok({ bytes: 1536, players: 3, matches: 42, lastSyncedAt: Date.UTC(2026, 0, 2, 3, 4) }), ok({ bytes: 0, players: 0, matches: 0, lastSyncedAt: null })],
      },
      replies: { clear_career_cache: ok(null), check_for_updates: ok({ status: "not_configured", message: "Update source not configured yet!" }) },
    });
    await expect.poll(() => p.page.locator(".settings-cache-stat strong").nth(2).textContent()).toBe("1.5 KB");
    let answer = false;
    p.page.on("dialog", (d) => {
      expect(d.message()).toBe("Clear all local players and matches? Settings and logs will be kept.");
      void (answer ? d.accept() : d.dismiss());
    });
    await p.page.locator(".settings-danger-button").click();
    expect(await p.calls("clear_career_cache")).toEqual([]);
    answer = true;
    await p.page.locator(".settings-danger-button").click();
    await p.page.locator("[data-sonner-toast]").getByText("Career database cleared", { exact: true }).waitFor();
    expect(await p.page.locator(".settings-cache-stat strong").allTextContents()).toEqual(["0", "0", "0 B", "—"]);

    await p.page.getByRole("button", { name: "Check for updates" }).click();
    await p.page.locator("[data-sonner-toast]").getByText("Update source not configured yet", { exact: true }).waitFor();
    await expect.poll(() => p.page.locator(".settings-about button").textContent()).toBe("Checked");
    await p.close();
  });
});
