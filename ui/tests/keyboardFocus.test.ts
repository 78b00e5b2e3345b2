// Where keyboard focus is after a key that starts a save or a run, in headless Chromium on the
// scripted backend: on the control the person went to (leaving a field that saves) or pressed
// (a switch, a button, a champion in the picker, the clear-data confirm), with its ring shown,
// both while the backend's answer is held and after it came; where the pressed button goes with
// its press (the bench reservation's clear), on the control that does it again. And the buttons
// the page cannot use for want of data: still reached by Tab, saying why beside them and to a
// screen reader.
import { describe, expect, it } from "vitest";
import { auxConfig, benchView, kAhriAugments, kChampions, kRanking, recommendations } from "./support/aramFixtures";
import { careerPage } from "./support/careerFixtures";
import { kTiers, modeReply, rankedReply } from "./support/loadoutFixtures";
import type { Reply, ScriptedPage } from "./support/scriptedBridge";
import { fail, kConnected, kDefer, ok, pageHarness, settleNewest, toasts } from "./support/pageHarness";

const harness = pageHarness();

const kDisconnected = ok({ connected: false, pid: null, port: null, platform: null, summonerName: null, error: null });
/** The classic page's loadout of champion 103 in the middle lane, with `change`. */
const modeLoadout = (change: Record<string, unknown>) => ok({ ...(modeReply(103, "MIDDLE").data as Record<string, unknown>), ...change });

const kReplies: Record<string, Reply> = {
  get_lcu_status: kConnected,
  list_champions: ok(kChampions),
  get_aux_config: ok(auxConfig({ autoPickDefault: [103, 1] })),
  set_aux_config: kDefer,
  get_game_snapshot: ok({ phase: "None" }),
  get_mayhem_bench: ok(benchView()),
};

/**
 * Whether focus is on an element matching `selector`, where it is otherwise (for a failure
 * message), and whether it shows: the element matches :focus-visible and the box that draws the
 * ring (a switch's track, a search field's box, or the control itself) has an outline.
 */
function focusAt(p: ScriptedPage, selector: string) {
  return p.page.evaluate((sel) => {
    const el = document.activeElement;
    if (!el || el === document.body) return "the body";
    const name = [el.tagName.toLowerCase(), el.getAttribute("name"), el.getAttribute("aria-label"), el.textContent?.trim().slice(0, 24)]
      .filter(Boolean)
      .join(" ");
    if (!el.matches(sel)) return `elsewhere: ${name}`;
    const box = el.matches(".search-box input") ? el.closest(".search-box") : el.matches("input[type='checkbox']") ? el.nextElementSibling : el;
    const shown = el.matches(":focus-visible") && !!box && getComputedStyle(box).outlineStyle !== "none";
    return shown ? "there, shown" : "there, not shown";
  }, selector);
}

/** Presses Tab until focus is on `selector` (so that it arrived by keyboard), at most 200 times. */
async function tabTo(p: ScriptedPage, selector: string) {
  const on = () => p.page.evaluate((sel) => document.activeElement?.matches(sel) ?? false, selector);
  for (let i = 0; i < 200 && !(await on()); i++) await p.page.keyboard.press("Tab");
  expect(await on(), `Tab reaches ${selector}`).toBe(true);
}

const pending = (p: ScriptedPage, cmd: string) =>
  p.page.evaluate((name) => (window as unknown as { __test: { deferred: { cmd: string }[] } }).__test.deferred.some((d) => d.cmd === name), cmd);

async function openAt(route: string, ready: string, language = "en", replies: Record<string, Reply> = {}, queues: Record<string, Reply[]> = {}) {
  const p = await harness.open({ language, replies: { ...kReplies, ...replies }, queues }, { route });
  await p.page.locator(ready).first().waitFor();
  await expect.poll(() => p.page.locator(ready).first().isEnabled()).toBe(true);
  return p;
}

describe("leaving a practice-lobby field, which saves the record", () => {
  const name = "input[name='lobbyName']";
  const password = "input[name='lobbyPassword']";
  const cases = [
    { name: "Shift+Tab from the password to the name", field: password, key: "Shift+Tab", want: name },
    { name: "Tab from the name to the password", field: name, key: "Tab", want: password },
    { name: "Tab from the password to the create button", field: password, key: "Tab", want: ".aux-primary-action" },
    { name: "Shift+Tab from the name to the last add button", field: name, key: "Shift+Tab", want: "[data-list='autoBanSup'] .aux-add-champion" },
  ];
  describe.each(["zh-CN", "en"])("%s", (language) => {
    it.each(cases)("$name keeps focus there, shown, during the save and after it", async (c) => {
      const p = await openAt("auxiliary", c.field, language);
      await tabTo(p, c.field);
      await p.page.keyboard.type("x7");
      await p.page.keyboard.press(c.key);
      await expect.poll(() => pending(p, "set_aux_config"), { message: "the save is on its way" }).toBe(true);
      expect(await focusAt(p, c.want)).toBe("there, shown");
      await settleNewest(p, "set_aux_config", ok(null));
      await expect.poll(() => p.page.locator(".aux-save-state.saved").count()).toBe(1);
      expect(await focusAt(p, c.want)).toBe("there, shown");
      expect(p.pageErrors).toEqual([]);
      await p.close();
    });
  });

  it("keeps what is typed into the other field during the save and saves it after", async () => {
    const p = await openAt("auxiliary", password);
    await tabTo(p, password);
    await p.page.keyboard.type("pw");
    await p.page.keyboard.press("Shift+Tab");
    await expect.poll(() => pending(p, "set_aux_config")).toBe(true);
    // Tab selected the field's text: End keeps it.
    await p.page.keyboard.press("End");
    await p.page.keyboard.type("!");
    await p.page.keyboard.press("Tab");
    await settleNewest(p, "set_aux_config", ok(null));
    await expect.poll(async () => (await p.calls("set_aux_config")).length).toBe(2);
    const [, second] = (await p.calls("set_aux_config")).map((c) => c.args.cfg as { lobbyName: string; lobbyPassword: string });
    expect(second).toMatchObject({ lobbyName: "VORN Practice!", lobbyPassword: "pw" });
    await p.close();
  });
});

describe("a key that starts a save or a run", () => {
  const cases: { name: string; route: string; control: string; key: string; cmd: string; replies?: Record<string, Reply>; queues?: Record<string, Reply[]> }[] = [
    { name: "an automation switch", route: "auxiliary", control: ".aux-automation-card .aux-toggle input", key: "Space", cmd: "set_aux_config" },
    { name: "a client tool", route: "auxiliary", control: "[data-tool='reconnect']", key: "Enter", cmd: "tool_reconnect", replies: { tool_reconnect: kDefer } },
    { name: "the chat availability", route: "auxiliary", control: "[data-availability='away']", key: "Enter", cmd: "tool_set_availability", replies: { tool_set_availability: kDefer } },
    { name: "the start page's accept switch", route: "start", control: ".start-dashboard-switch input", key: "Space", cmd: "set_aux_config" },
    { name: "the bench-swap switch", route: "aram", control: ".mayhem-switch input", key: "Space", cmd: "set_aux_config" },
    { name: "a bench champion to reserve", route: "aram", control: ".mayhem-candidate-grid button", key: "Enter", cmd: "set_mayhem_swap_target", replies: { set_mayhem_swap_target: kDefer } },
    { name: "the tray switch", route: "settings", control: ".settings-toggle input", key: "Space", cmd: "set_general_settings", replies: { set_general_settings: kDefer } },
    { name: "a log level", route: "settings", control: ".settings-log-levels button", key: "Enter", cmd: "set_general_settings", replies: { set_general_settings: kDefer } },
    { name: "the update check", route: "settings", control: ".settings-secondary-button", key: "Enter", cmd: "check_for_updates", replies: { check_for_updates: kDefer } },
    {
      name: "the ranked page's apply button",
      route: "rift",
      control: ".ranked-rift-apply button:first-of-type",
      key: "Enter",
      cmd: "apply_ranked_rift_runes",
      replies: { get_ranked_rift_loadout: rankedReply({ liveChampionId: 103, assignedPosition: "MIDDLE", canApply: true, lockReason: null }), apply_ranked_rift_runes: kDefer },
    },
    {
      name: "the ranked page's refresh",
      route: "rift",
      control: ".ranked-rift-header-actions button",
      key: "Enter",
      // The tier list is asked for once, and again on a refresh.
      cmd: "get_ranked_rift_tiers",
      queues: { get_ranked_rift_tiers: [kTiers, kDefer] },
    },
    {
      name: "the classic page's apply button",
      route: "classic",
      control: ".mode-loadout-actions .mode-apply-button",
      key: "Enter",
      cmd: "apply_mode_runes",
      replies: { get_mode_loadout: modeReply(103, "MIDDLE"), apply_mode_runes: kDefer },
    },
  ];
  it.each(cases)("$name keeps focus, shown, while it runs and after", async (c) => {
    const p = await openAt(c.route, c.control, "en", c.replies, c.queues);
    await tabTo(p, c.control);
    await p.page.keyboard.press(c.key);
    await expect.poll(() => pending(p, c.cmd), { message: "the call is on its way" }).toBe(true);
    expect(await focusAt(p, c.control), "while it runs").toBe("there, shown");
    await settleNewest(p, c.cmd, ok(null));
    await expect.poll(() => pending(p, c.cmd)).toBe(false);
    expect(await focusAt(p, c.control), "after it").toBe("there, shown");
    expect(p.pageErrors).toEqual([]);
    await p.close();
  });
});

describe("a move or a removal in a priority list", () => {
  const chip = (list: string, id: number, action: string) => `[data-list='${list}'] [data-champion-id='${id}'] [data-chip-action='${action}']`;
  const record = { autoPickTop: [103, 1, 22], autoPickMid: [103] };
  const cases = [
    { name: "the first champion later", press: chip("autoPickTop", 103, "later"), want: chip("autoPickTop", 103, "later"), list: "autoPickTop", saved: [1, 103, 22] },
    { name: "the middle champion later, to the end", press: chip("autoPickTop", 1, "later"), want: chip("autoPickTop", 1, "earlier"), list: "autoPickTop", saved: [103, 22, 1] },
    { name: "the last champion earlier", press: chip("autoPickTop", 22, "earlier"), want: chip("autoPickTop", 22, "earlier"), list: "autoPickTop", saved: [103, 22, 1] },
    { name: "the middle champion earlier, to the front", press: chip("autoPickTop", 1, "earlier"), want: chip("autoPickTop", 1, "later"), list: "autoPickTop", saved: [1, 103, 22] },
    { name: "the middle champion removed", press: chip("autoPickTop", 1, "remove"), want: chip("autoPickTop", 22, "remove"), list: "autoPickTop", saved: [103, 22] },
    { name: "the last champion removed", press: chip("autoPickTop", 22, "remove"), want: chip("autoPickTop", 1, "remove"), list: "autoPickTop", saved: [103, 1] },
    { name: "the only champion removed", press: chip("autoPickMid", 103, "remove"), want: "[data-list='autoPickMid'] .aux-add-champion", list: "autoPickMid", saved: [] },
  ];
  it.each(cases)("$name leaves focus, shown, on the nearest button", async (c) => {
    const p = await openAt("auxiliary", ".aux-champion-chip", "en", { get_aux_config: ok(auxConfig(record)) });
    await tabTo(p, c.press);
    await p.page.keyboard.press("Enter");
    await expect.poll(() => pending(p, "set_aux_config"), { message: "the save is on its way" }).toBe(true);
    expect(await focusAt(p, c.want), "while it saves").toBe("there, shown");
    await settleNewest(p, "set_aux_config", ok(null));
    await expect.poll(() => pending(p, "set_aux_config")).toBe(false);
    expect(await focusAt(p, c.want), "after the save").toBe("there, shown");
    expect((await p.calls("set_aux_config")).map((call) => (call.args.cfg as Record<string, number[]>)[c.list])).toEqual([c.saved]);
    await p.close();
  });
});

describe("after a pick in the champion picker", () => {
  const option = (id: number) => `.champion-picker-option[data-champion-id='${id}']`;

  it("that stays open (the automation page's list): focus stays on the champion, and Tab goes on to the next", async () => {
    const p = await openAt("auxiliary", "[data-list='autoBanTop'] .aux-add-champion");
    await tabTo(p, "[data-list='autoBanTop'] .aux-add-champion");
    await p.page.keyboard.press("Enter");
    await p.page.getByRole("dialog").waitFor();
    await tabTo(p, option(103));
    await p.page.keyboard.press("Enter");
    await expect.poll(() => pending(p, "set_aux_config"), { message: "the save is on its way" }).toBe(true);
    expect(await focusAt(p, option(103)), "while it saves").toBe("there, shown");
    await settleNewest(p, "set_aux_config", ok(null));
    await expect.poll(() => p.page.locator(`${option(103)}.selected`).count()).toBe(1);
    expect(await focusAt(p, option(103)), "after the save").toBe("there, shown");
    await p.page.keyboard.press("Tab");
    expect(await focusAt(p, option(1)), "the next Tab").toBe("there, shown");
    expect((await p.calls("set_aux_config")).map((c) => (c.args.cfg as { autoBanTop: number[] }).autoBanTop)).toEqual([[103]]);
    await p.close();
  });

  it("that closes on the pick (the start page): focus is back on the opener, shown, during the save and after", async () => {
    const opener = "[data-switch='autoPick']";
    const p = await openAt("start", opener);
    await tabTo(p, opener);
    await p.page.keyboard.press("Enter");
    await p.page.getByRole("dialog").waitFor();
    await tabTo(p, option(1));
    await p.page.keyboard.press("Enter");
    await p.page.getByRole("dialog").waitFor({ state: "detached" });
    await expect.poll(() => pending(p, "set_aux_config"), { message: "the save is on its way" }).toBe(true);
    expect(await focusAt(p, opener), "while it saves").toBe("there, shown");
    await settleNewest(p, "set_aux_config", ok(null));
    await expect.poll(() => pending(p, "set_aux_config")).toBe(false);
    expect(await focusAt(p, opener), "after the save").toBe("there, shown");
    await p.close();
  });
});

describe("the clear-data confirm", () => {
  const button = ".settings-danger-button";
  const cases = [
    { name: "OK", accept: true, cleared: 1 },
    { name: "Cancel", accept: false, cleared: 0 },
  ];
  it.each(cases)("gives focus back to the clear button, shown, after $name", async (c) => {
    const p = await openAt("settings", button, "zh-CN", { clear_career_cache: kDefer });
    p.page.on("dialog", (d) => void (c.accept ? d.accept() : d.dismiss()));
    await tabTo(p, button);
    await p.page.keyboard.press("Enter");
    if (c.accept) {
      await expect.poll(() => pending(p, "clear_career_cache"), { message: "the clearing is on its way" }).toBe(true);
      expect(await focusAt(p, button), "while it clears").toBe("there, shown");
      await settleNewest(p, "clear_career_cache", ok(null));
      await expect.poll(() => toasts(p)).toContain("生涯数据库已清理");
    }
    expect(await focusAt(p, button)).toBe("there, shown");
    expect(await p.calls("clear_career_cache")).toHaveLength(c.cleared);
    await p.close();
  });
});

describe("clearing the bench reservation, whose button goes with it", () => {
  const clear = ".mayhem-clear-target";
  const reserved = { targetChampionId: 103, activeTargetId: 103, swapStatus: "armed" };
  const cases = [
    { name: "the reserved champion on the bench", bench: benchView(reserved), want: ".mayhem-candidate-grid button[data-champion-id='103']" },
    {
      name: "the reserved champion taken from the bench",
      bench: benchView({ ...reserved, championIds: [1, 2], activeTargetId: 0, swapStatus: "target_taken" }),
      want: ".mayhem-switch input",
    },
  ];
  it.each(cases)("with $name leaves focus, shown, on the control that reserves again", async (c) => {
    // The clock stands still: no later poll of the bench brings the reservation back.
    const p = await harness.open(
      { language: "zh-CN", replies: { ...kReplies, get_mayhem_bench: ok(c.bench), set_mayhem_swap_target: kDefer } },
      { route: "aram", fakeClock: true },
    );
    await p.page.locator(clear).waitFor();
    await tabTo(p, clear);
    await p.page.keyboard.press("Enter");
    await expect.poll(() => pending(p, "set_mayhem_swap_target"), { message: "the clearing is on its way" }).toBe(true);
    expect(await focusAt(p, clear), "while it clears").toBe("there, shown");
    await settleNewest(p, "set_mayhem_swap_target", ok(null));
    await expect.poll(() => p.page.locator(clear).count()).toBe(0);
    expect(await focusAt(p, c.want), "after it").toBe("there, shown");
    expect((await p.calls("set_mayhem_swap_target")).map((call) => call.args)).toEqual([{ championId: 0 }]);
    expect(p.pageErrors).toEqual([]);
    await p.close();
  });
});

describe("a follow-the-client button, which goes with its press", () => {
  const option = (id: number) => `.champion-picker-option[data-champion-id='${id}']`;
  const cases: { name: string; route: string; replies: Record<string, Reply>; opener: string; press: string }[] = [
    {
      name: "the ranked page's",
      route: "rift",
      replies: { get_ranked_rift_loadout: rankedReply({ liveChampionId: 103 }) },
      opener: ".ranked-rift-champion",
      press: ".ranked-rift-follow",
    },
    { name: "the classic page's", route: "classic", replies: { get_mode_loadout: modeReply(103, "MIDDLE") }, opener: ".mode-champion-select", press: ".mode-follow-live" },
  ];
  it.each(cases)("$name leaves focus, shown, on the champion button, which shows the client's champion", async (c) => {
    const p = await openAt(c.route, c.opener, "zh-CN", c.replies);
    await p.page.locator(c.opener).click();
    await p.page.locator(option(1)).click();
    await tabTo(p, c.press);
    await p.page.keyboard.press("Enter");
    await expect.poll(() => p.page.locator(c.press).count()).toBe(0);
    expect(await focusAt(p, c.opener)).toBe("there, shown");
    expect(await p.page.locator(c.opener).textContent()).toContain("阿狸");
    await p.close();
  });
});

describe("a button the page cannot use for want of data", () => {
  const aux = { route: "auxiliary", ready: ".aux-champion-chip" };
  const noClient = { get_lcu_status: kDisconnected };
  const option = (id: number) => `.champion-picker-option[data-champion-id='${id}']`;
  const cases: {
    name: string;
    language: string;
    route: string;
    ready: string;
    replies: Record<string, Reply>;
    /** Clicked in turn before the Tabs: what brings the button onto the page. */
    clicks?: string[];
    control: string;
    reason: string;
    /** The control's own description, said before the reason. */
    description?: string;
  }[] = [
    {
      name: "an add-champion button without the champion list",
      language: "zh-CN",
      ...aux,
      replies: { list_champions: fail("game data unreachable") },
      control: "[data-list='autoPickTop'] .aux-add-champion",
      reason: "英雄列表暂时不可用",
    },
    {
      name: "an add-champion button without the champion list (en)",
      language: "en",
      ...aux,
      replies: { list_champions: ok([]) },
      control: "[data-list='autoBanSup'] .aux-add-champion",
      reason: "Champion list is unavailable",
    },
    {
      name: "the create-lobby button out of the lobby",
      language: "en",
      ...aux,
      replies: { get_game_snapshot: ok({ phase: "ChampSelect" }) },
      control: ".aux-primary-action",
      reason: "The client is currently in Champ select. Return to the lobby first",
    },
    {
      name: "the ranked page's apply button out of champion select",
      language: "zh-CN",
      route: "rift",
      ready: ".ranked-rift-apply",
      replies: { get_ranked_rift_loadout: rankedReply({ liveChampionId: 103 }) },
      control: ".ranked-rift-apply button.primary",
      reason: "进入选人阶段后才能一键应用",
    },
    // A tool's own second line describes it first.
    { name: "a client tool without a client", language: "zh-CN", ...aux, replies: noClient, control: "[data-tool='restart']", reason: "请先连接客户端。", description: "界面会短暂关闭后重新加载" },
    { name: "a chat availability without a client", language: "en", ...aux, replies: noClient, control: "[data-availability='chat']", reason: "Connect the client first." },
    { name: "the status message's apply without a client", language: "zh-CN", ...aux, replies: noClient, control: ".aux-status-field button", reason: "请先连接客户端。" },
    {
      name: "the ranked page's follow-the-client button without a live champion",
      language: "en",
      route: "rift",
      ready: ".ranked-rift-champion",
      replies: { get_ranked_rift_loadout: rankedReply() },
      clicks: [".ranked-rift-champion", option(1)],
      control: ".ranked-rift-follow",
      reason: "尚未识别英雄",
    },
    {
      name: "the classic page's apply button without a rune page from the client",
      language: "zh-CN",
      route: "classic",
      ready: ".mode-loadout-actions",
      replies: { get_mode_loadout: modeLoadout({ runeRecommendations: [], runeError: "客户端没有返回这个英雄的位置符文" }) },
      control: ".mode-loadout-actions .mode-apply-button",
      reason: "客户端没有返回这个英雄的位置符文",
    },
    {
      name: "the classic page's apply button while the rune pages are read",
      language: "en",
      route: "classic",
      ready: ".mode-champion-select",
      replies: { get_mode_loadout: kDefer },
      clicks: [".mode-champion-select", option(103)],
      control: ".mode-loadout-actions .mode-apply-button",
      reason: "正在读取客户端推荐符文",
    },
  ];
  it.each(cases)("$name is reached by Tab, says why, and does nothing", async (c) => {
    const p = await harness.open({ language: c.language, replies: { ...kReplies, ...c.replies } }, { route: c.route });
    await p.page.locator(c.ready).first().waitFor();
    for (const selector of c.clicks ?? []) await p.page.locator(selector).click();
    await tabTo(p, c.control);
    expect(await focusAt(p, c.control)).toBe("there, shown");
    const said = await p.page.evaluate(() => {
      const el = document.activeElement as HTMLElement;
      const reasons = (el.getAttribute("aria-describedby") ?? "").split(/\s+/).filter(Boolean);
      return {
        disabled: el.getAttribute("aria-disabled"),
        reasons: reasons.map((id) => document.getElementById(id)?.textContent ?? `no element ${id}`),
        visible: reasons.every((id) => (document.getElementById(id)?.getClientRects().length ?? 0) > 0),
      };
    });
    expect(said).toEqual({ disabled: "true", reasons: c.description ? [c.description, c.reason] : [c.reason], visible: true });
    const before = (await p.calls()).length;
    await p.page.keyboard.press("Enter");
    await p.page.keyboard.press("Space");
    await p.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await p.page.getByRole("dialog").count()).toBe(0);
    expect((await p.calls()).slice(before).map((call) => call.cmd).filter((cmd) => !cmd.startsWith("get_"))).toEqual([]);
    expect(await focusAt(p, c.control)).toBe("there, shown");
    await p.close();
  });
});

describe("an arrow of the career pager pressed to an end", () => {
  const cases = [
    { name: "Next page, to the last", arrow: "Next page", presses: 2, label: "Page 3 / 3" },
    { name: "Last page", arrow: "Last page", presses: 1, label: "Page 3 / 3" },
  ];
  it.each(cases)("$name keeps focus, shown", async (c) => {
    const p = await harness.open(
      { replies: { ...kReplies, get_career_page: ok(careerPage({ page: undefined, total: 30 })), refresh_career: ok(null) } },
      { route: "search" },
    );
    await p.page.locator(".search-career-form input").fill("Ann#EUW");
    await p.page.locator(".search-career-form button[type='submit']").click();
    const control = `.career-page-buttons [aria-label='${c.arrow}']`;
    await p.page.locator(control).waitFor();
    await tabTo(p, control);
    for (let i = 0; i < c.presses; i++) await p.page.keyboard.press("Enter");
    await expect.poll(() => p.page.locator(".career-page-label").textContent()).toBe(c.label);
    expect(await focusAt(p, control)).toBe("there, shown");
    expect(await p.page.locator(control).getAttribute("aria-disabled")).toBe("true");
    await p.close();
  });
});

describe("the classic page's refresh without a client", () => {
  it("is reached by Tab and described by the status beside it", async () => {
    const p = await harness.open(
      { language: "zh-CN", replies: { ...kReplies, get_lcu_status: kDisconnected } },
      { route: "classic" },
    );
    const control = ".mode-refresh-button";
    await p.page.locator(control).waitFor();
    await tabTo(p, control);
    const said = await p.page.evaluate(() => {
      const el = document.activeElement as HTMLElement;
      return [el.getAttribute("aria-disabled"), document.getElementById(el.getAttribute("aria-describedby") ?? "")?.textContent];
    });
    expect(said).toEqual(["true", "等待客户端"]);
    const asked = (await p.calls("get_mode_loadout")).length;
    await p.page.keyboard.press("Enter");
    await p.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await p.calls("get_mode_loadout")).toHaveLength(asked);
    expect(await focusAt(p, control)).toBe("there, shown");
    await p.close();
  });
});

describe("a command that fails", () => {
  it("shows the reply's text when the folder of the logs cannot be opened", async () => {
    const text = "xdg-open failed (exit status 3): no method available for opening '/home/ann/.local/share/local.quor.app/logs'";
    const p = await openAt("settings", ".settings-action-row", "zh-CN", { open_logs_dir: fail(text) });
    await tabTo(p, ".settings-action-row");
    await p.page.keyboard.press("Enter");
    await expect.poll(() => toasts(p)).toEqual([text]);
    expect(await focusAt(p, ".settings-action-row")).toBe("there, shown");
    await p.close();
  });
});

describe("the Mayhem page's long lists", () => {
  // The ranking and the catalogue are one Tab stop each, the arrow keys inside: the side
  // navigation after them is a few Tabs away, not one per champion and augment.
  const active = (p: ScriptedPage) =>
    p.page.evaluate(() => {
      const el = document.activeElement;
      if (el?.closest(".mayhem-ranking-list")) return `ranking ${[...el.parentElement!.children].indexOf(el)}`;
      if (el?.closest(".mayhem-augment-grid")) return `catalogue ${[...el.parentElement!.children].indexOf(el)}`;
      return el?.className ?? "";
    });

  it("takes one Tab each and moves inside them by the arrow keys", async () => {
    const p = await harness.open(
      { language: "zh-CN", replies: { ...kReplies, get_mayhem_champion_ranking: ok(kRanking), get_mayhem_champion_recommendations: ok(recommendations("ahri", kAhriAugments)) } },
      { route: "aram" },
    );
    await p.emit("quor://navigate", "mayhem");
    await p.page.locator(".mayhem-ranking-list > button").nth(1).waitFor();
    await p.page.locator(".mayhem-augment-card").nth(1).waitFor();
    await p.page.locator(".mayhem-tier-filter button").last().focus();
    await p.page.keyboard.press("Tab");
    expect(await active(p)).toBe("ranking 0");
    await p.page.keyboard.press("ArrowDown");
    expect(await active(p)).toBe("ranking 1");
    // Back into the list by Shift+Tab, focus comes to the item last on.
    await p.page.keyboard.press("Tab");
    await p.page.keyboard.press("Shift+Tab");
    expect(await active(p)).toBe("ranking 1");
    await tabTo(p, ".mayhem-augment-card");
    expect(await active(p)).toBe("catalogue 0");
    await p.page.keyboard.press("ArrowRight");
    expect(await active(p)).toBe("catalogue 1");
    await p.page.keyboard.press("End");
    const last = await p.page.locator(".mayhem-augment-card").count();
    expect(await active(p)).toBe(`catalogue ${last - 1}`);
    const stops = await p.page.evaluate(
      () => document.querySelectorAll(".mayhem-ranking-list [tabindex='0'], .mayhem-augment-grid [tabindex='0'], .mayhem-augment-grid button:not([tabindex='-1'])").length,
    );
    expect(stops, "one Tab stop in each list").toBe(2);
  });
});
