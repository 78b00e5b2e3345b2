// What a screen reader is told on the built page, in headless Chromium on the scripted backend:
// the accessible names of the buttons twelve priority lists share, the picked state of the
// picker's champions as a choice changes it, the names and descriptions of the settings' choice
// groups and the start page's switches, where focus goes on a page change from the side
// navigation, and that Tab from the window's last control comes round to its first. (Headless
// Chromium scrolls a focused field into view by itself; WebKit's cut-off field is the real
// program's test.)
import { describe, expect, it } from "vitest";
import { auxConfig, benchView, kChampions } from "./support/aramFixtures";
import { careerPage } from "./support/careerFixtures";
import type { Reply, ScriptedPage } from "./support/scriptedBridge";
import { kConnected, ok, pageHarness } from "./support/pageHarness";

const harness = pageHarness();

const kReplies: Record<string, Reply> = {
  get_lcu_status: kConnected,
  list_champions: ok(kChampions),
  get_aux_config: ok(auxConfig({ autoPickTop: [103, 1], autoBanDefault: [22] })),
  set_aux_config: ok(null),
  get_game_snapshot: ok({ phase: "None" }),
  get_mayhem_bench: ok(benchView()),
  get_career: ok({ profile: { displayName: "Ann", summonerLevel: 30 }, rank: {}, matches: [] }),
  get_career_page: ok(careerPage()),
  list_lcu_clients: ok([]),
};

async function openAt(route: string, ready: string, language: string) {
  const p = await harness.open({ language, replies: kReplies }, { route });
  await p.page.locator(ready).first().waitFor();
  await expect.poll(() => p.page.locator(ready).first().isEnabled()).toBe(true);
  return p;
}

/** The accessible name and description Chromium computes for the element at `selector`. */
async function nameOf(p: ScriptedPage, selector: string) {
  const client = await p.context.newCDPSession(p.page);
  const { root } = (await client.send("DOM.getDocument", { depth: 0 })) as { root: { nodeId: number } };
  const { nodeId } = (await client.send("DOM.querySelector", { nodeId: root.nodeId, selector })) as { nodeId: number };
  expect(nodeId, `${selector} is on the page`).toBeGreaterThan(0);
  const { nodes } = (await client.send("Accessibility.getPartialAXTree", { nodeId, fetchRelatives: false })) as {
    nodes: { name?: { value: string }; description?: { value: string }; properties?: { name: string; value: { value: unknown } }[] }[];
  };
  await client.detach();
  const node = nodes[0];
  const pressed = node.properties?.find((prop) => prop.name === "pressed")?.value.value;
  return { name: node.name?.value ?? "", description: node.description?.value ?? "", pressed };
}

const kTexts = {
  en: {
    addTop: "Add champion: Auto pick champion, Top",
    addBanDefault: "Add champion: Auto ban champion, Default",
    removeAhri: "Remove champion: 阿狸, Auto pick champion, Top",
    earlierAnnie: "Increase priority: 安妮, Auto pick champion, Top",
    laterAhri: "Decrease priority: 阿狸, Auto pick champion, Top",
    laneFilter: "Position filter",
    accept: "Auto accept ready check",
    swap: "Auto accept floor swap and champ trade",
    language: ["Language", "Changes apply immediately across the application."],
    chinese: ["简体中文", ""],
    logs: ["Open logs folder", "View runtime logs and error records."],
    logLevel: "Log level",
    settings: "Settings",
    game: "Game",
    lobbyName: "Practice lobby name",
    acceptDelay: ["Accept delay", "s"],
    status: "Personal status",
    reconnect: ["Reconnect game", "Rejoin the game that is still in progress"],
    availability: "Availability",
    refreshOverview: "Refresh overview",
    refreshCareer: "Refresh career",
    perPage: "Per page",
  },
  "zh-CN": {
    addTop: "添加英雄：自动选英雄，上路",
    addBanDefault: "添加英雄：自动禁英雄，默认",
    removeAhri: "移除英雄：阿狸，自动选英雄，上路",
    earlierAnnie: "提高优先级：安妮，自动选英雄，上路",
    laterAhri: "降低优先级：阿狸，自动选英雄，上路",
    laneFilter: "位置筛选",
    accept: "自动接受对局",
    swap: "自动接受交换（换楼层和换英雄）",
    language: ["语言", "修改后立即应用到整个界面。"],
    chinese: ["简体中文", ""],
    logs: ["打开日志目录", "查看运行日志和错误记录。"],
    logLevel: "日志级别",
    settings: "设置",
    game: "对局",
    lobbyName: "训练房名称",
    acceptDelay: ["接受延迟", "s"],
    status: "个人签名",
    reconnect: ["重连对局", "重新进入当前仍在进行的游戏"],
    availability: "在线状态",
    refreshOverview: "刷新概览",
    refreshCareer: "刷新生涯",
    perPage: "每页",
  },
} as const;

describe.each(["en", "zh-CN"] as const)("%s", (language) => {
  const want = kTexts[language];

  it("names each priority list's buttons after their list, lane and champion", async () => {
    const p = await openAt("auxiliary", ".aux-add-champion", language);
    const cases = [
      { selector: "[data-list='autoPickTop'] .aux-add-champion", want: want.addTop },
      { selector: "[data-list='autoBanDefault'] .aux-add-champion", want: want.addBanDefault },
      { selector: "[data-list='autoPickTop'] [data-champion-id='103'] [data-chip-action='remove']", want: want.removeAhri },
      { selector: "[data-list='autoPickTop'] [data-champion-id='1'] [data-chip-action='earlier']", want: want.earlierAnnie },
      { selector: "[data-list='autoPickTop'] [data-champion-id='103'] [data-chip-action='later']", want: want.laterAhri },
    ];
    for (const c of cases) expect((await nameOf(p, c.selector)).name, c.selector).toBe(c.want);
    const names = await p.page.$$eval(".aux-add-champion", (buttons) => buttons.map((b) => b.getAttribute("aria-label")));
    expect(new Set(names).size, "the twelve add buttons' names differ").toBe(12);
  });

  it("says a picker champion's picked state, and its change when one is picked", async () => {
    const p = await openAt("auxiliary", ".aux-add-champion", language);
    await p.page.locator("[data-list='autoPickTop'] .aux-add-champion").click();
    const option = (id: number) => `.champion-picker-option[data-champion-id='${id}']`;
    await p.page.locator(option(22)).waitFor();
    expect(await nameOf(p, option(103))).toMatchObject({ name: "阿狸", pressed: "true" });
    expect(await nameOf(p, option(22))).toMatchObject({ name: "艾希", pressed: "false" });
    expect((await nameOf(p, ".champion-picker-positions")).name).toBe(want.laneFilter);
    await p.page.locator(option(22)).focus();
    await p.page.keyboard.press("Enter");
    await expect.poll(async () => (await nameOf(p, option(22))).pressed).toBe("true");
    expect(await p.page.evaluate(() => document.activeElement?.getAttribute("data-champion-id"))).toBe("22");
  });

  it("names the start page's switches in full", async () => {
    const p = await openAt("start", ".start-dashboard-switch input", language);
    const switches = ".start-dashboard-toggle input";
    await p.page.locator(switches).nth(1).waitFor();
    expect((await nameOf(p, `.start-dashboard-automation-grid > label:first-child input`)).name).toBe(want.accept);
    expect((await nameOf(p, `.start-dashboard-automation-grid > label:last-child input`)).name).toBe(want.swap);
  });

  it("lays the start page's switch inputs over the switches they stand for", async () => {
    const p = await openAt("start", ".start-dashboard-switch input", language);
    const boxes = await p.page.$$eval(".start-dashboard-switch input", (inputs) =>
      inputs.map((input) => {
        const own = input.getBoundingClientRect();
        const track = input.nextElementSibling!.getBoundingClientRect();
        return own.left <= track.left && own.top <= track.top && own.right >= track.right && own.bottom >= track.bottom;
      }),
    );
    expect(boxes.length).toBeGreaterThan(0);
    expect(boxes.every(Boolean), "each input covers its track").toBe(true);
  });

  it("names the settings' choice groups by their captions and keeps descriptions out of names", async () => {
    const p = await openAt("settings", ".settings-choice", language);
    const cases = [
      { selector: ".settings-choice-grid.language", want: want.language },
      { selector: ".settings-choice[data-choice='zh-CN']", want: want.chinese },
      { selector: ".settings-action-row", want: want.logs },
    ];
    for (const c of cases) {
      const got = await nameOf(p, c.selector);
      expect([got.name, got.description], c.selector).toEqual(c.want);
    }
    expect((await nameOf(p, ".settings-log-levels")).name).toBe(want.logLevel);
  });

  it("names the auxiliary page's fields by their labels alone, its tools by their titles, its groups by their captions", async () => {
    const p = await openAt("auxiliary", "input[name='lobbyName']", language);
    const cases = [
      { selector: "input[name='lobbyName']", want: [want.lobbyName, ""] },
      { selector: ".aux-delay-control input", want: want.acceptDelay },
      { selector: ".aux-status-field input", want: [want.status, ""] },
      { selector: "[data-tool='reconnect']", want: want.reconnect },
    ];
    for (const c of cases) {
      const got = await nameOf(p, c.selector);
      expect([got.name, got.description.startsWith(c.want[1]) ? c.want[1] : got.description], c.selector).toEqual(c.want);
    }
    expect((await nameOf(p, ".aux-presence-layout .aux-segmented")).name).toBe(want.availability);
  });

  it("tells the start page's two refresh buttons apart and names the career's page size alone", async () => {
    const p = await openAt("start", ".career-refresh", language);
    expect((await nameOf(p, ".start-dashboard-icon-btn")).name).toBe(want.refreshOverview);
    expect((await nameOf(p, ".career-refresh")).name).toBe(want.refreshCareer);
    expect((await nameOf(p, ".career-page-size select")).name).toBe(want.perPage);
  });

  it("moves focus to the new page's heading on a page change from the side navigation, or says the page's name", async () => {
    const p = await openAt("start", ".nav-item[data-route='settings']", language);
    await p.page.locator(".nav-item[data-route='settings']").focus();
    await p.page.keyboard.press("Enter");
    await expect.poll(() => p.page.evaluate(() => document.activeElement?.tagName)).toBe("H1");
    expect(await p.page.evaluate(() => document.activeElement?.textContent)).toBe(want.settings);
    // The game page, waiting for a game, has no heading: the live region says its name.
    await p.page.locator(".nav-item[data-route='game']").focus();
    await p.page.keyboard.press("Enter");
    await expect.poll(() => p.page.locator(".app-shell > [role='status']").textContent()).toBe(want.game);
    expect(await p.page.evaluate(() => document.activeElement?.getAttribute("data-route"))).toBe("game");
  });

  it("brings Tab from the window's last control round to its first, and Shift+Tab back", async () => {
    const p = await openAt("settings", ".settings-choice", language);
    const last = await p.page.evaluate(() => {
      const stops = Array.from(document.querySelectorAll<HTMLElement>("button, input, a[href], [tabindex]")).filter(
        (el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && el.getClientRects().length > 0,
      );
      stops.at(-1)!.focus();
      return stops.at(-1)!.outerHTML.slice(0, 60);
    });
    await p.page.keyboard.press("Tab");
    const first = await p.page.evaluate(() => document.activeElement?.closest(".topbar") !== null && document.activeElement !== document.body);
    expect(first, `Tab from ${last} reaches the top bar`).toBe(true);
    await p.page.keyboard.press("Shift+Tab");
    expect(await p.page.evaluate(() => document.activeElement?.outerHTML.slice(0, 60))).toBe(last);
  });
});
