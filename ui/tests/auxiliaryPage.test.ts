// The automation page in headless Chromium on the scripted backend: the save rule, the faults
// of the stored record, the delay fields during a save, the lobby call after its save and the
// client tools.
import { describe, expect, it } from "vitest";
import type { Reply, ScriptedPage } from "./support/scriptedBridge";
import { argsOf, expectClean, fail, kConnected, kDefer, ok, settleNewest, toasts, pageHarness } from "./support/pageHarness";

const harness = pageHarness();

const kRecord = {
  autoAccept: false,
  autoAcceptDelay: 2,
  autoReconnect: false,
  autoPick: true,
  autoComplete: false,
  autoPickDefault: [103, 0, 103, 1.5, 200000, 12],
  autoPickTop: [],
  autoPickJug: [],
  autoPickMid: Array.from({ length: 80 }, (_, i) => i + 1),
  autoPickBot: [],
  autoPickSup: [],
  autoBan: false,
  autoBanDelay: 0,
  autoBanDefault: [],
  autoBanTop: [],
  autoBanJug: [],
  autoBanMid: [],
  autoBanBot: [],
  autoBanSup: [],
  autoAcceptCeilSwap: false,
  autoAcceptChampTrade: false,
  autoMayhemBenchSwap: true,
  mayhemBenchSwapChampionId: 64,
  mayhemBenchSwapBackupIds: [1],
  lobbyName: "Ann's room",
  lobbyPassword: "hunter2-secret",
};
const kClean = {
  ...kRecord,
  autoPickDefault: [103, 12],
  autoPickMid: Array.from({ length: 64 }, (_, i) => i + 1),
};
const kChampions = ok([
  { id: 103, name: "阿狸", alias: "Ahri", positions: ["MIDDLE"] },
  { id: 12, name: "阿利斯塔", alias: "Alistar", positions: ["UTILITY"] },
]);

type Cfg = typeof kRecord;
const cfgs = async (p: ScriptedPage) => (await argsOf(p, "set_aux_config")).map((a) => a.cfg as Cfg);

async function openAux(replies: Record<string, Reply> = {}, language = "en", queues: Record<string, Reply[]> = {}) {
  const p = await harness.open(
    {
      language,
      queues,
      replies: {
        get_lcu_status: kConnected,
        get_aux_config: ok(kRecord),
        list_champions: kChampions,
        get_game_snapshot: ok({ phase: "None" }),
        set_aux_config: ok(null),
        ...replies,
      },
    },
    { route: "auxiliary" },
  );
  await p.page.locator(".auxiliary-page").waitFor();
  return p;
}

const toggle = (p: ScriptedPage, label: string) => p.page.getByRole("checkbox", { name: label, exact: true });
const banDelay = (p: ScriptedPage) => p.page.locator(".aux-priority-panel.ban .aux-delay-control input");
const badge = (p: ScriptedPage) => p.page.locator(".aux-save-state");

describe("automation page: the stored record", () => {
  it("cleans the read record, saves it whole with each change and keeps the bench-swap keys", async () => {
    const p = await openAux();
    await expect.poll(() => p.page.locator("[data-list='autoPickMid'] .aux-champion-chip").count()).toBe(64);
    expect(await p.page.locator("[data-list='autoPickDefault'] .aux-champion-chip > span:not(.aux-chip-actions)").allTextContents()).toEqual([
      "阿狸",
      "阿利斯塔",
    ]);
    expect(await p.page.locator("[data-list='autoPickMid'] .aux-add-champion").isDisabled()).toBe(true);
    expect(await badge(p).textContent()).toBe("Local settings");
    await toggle(p, "Auto accept ready check").check({ force: true });
    await expect.poll(() => cfgs(p)).toEqual([{ ...kClean, autoAccept: true }]);
    await expect.poll(() => badge(p).textContent()).toBe("Settings saved");
    // Moves and removals go through the same rule.
    await p.page.locator("[data-list='autoPickDefault'] .aux-champion-chip").nth(1).getByLabel("Increase priority").click();
    await expect.poll(async () => (await cfgs(p)).at(-1)?.autoPickDefault).toEqual([12, 103]);
    await p.page.locator("[data-list='autoPickDefault'] .aux-champion-chip").nth(0).getByLabel("Remove champion").click();
    await expect.poll(async () => (await cfgs(p)).at(-1)?.autoPickDefault).toEqual([103]);
    await expectClean(p);
  });

  it("adds from the picker, which stays open; a champion already listed sends nothing", async () => {
    const p = await openAux();
    await p.page.locator("[data-list='autoBanTop'] .aux-add-champion").click();
    const dialog = p.page.getByRole("dialog", { name: "Add champion: Auto ban champion, Top" });
    await dialog.waitFor();
    expect(await dialog.locator(".champion-picker-eyebrow").textContent()).toBe("Auto ban champion");
    await dialog.locator(".champion-picker-option[data-champion-id='12']").click();
    await expect.poll(async () => (await cfgs(p)).at(-1)?.autoBanTop).toEqual([12]);
    await expect.poll(() => dialog.locator(".champion-picker-option.selected").count()).toBe(1);
    await dialog.locator(".champion-picker-option[data-champion-id='12']").click();
    await p.page.keyboard.press("Escape");
    await expect.poll(() => p.page.getByRole("dialog").count()).toBe(0);
    expect(await cfgs(p)).toHaveLength(1);
    expect(await p.page.locator("[data-list='autoBanTop'] .aux-champion-chip").count()).toBe(1);
    await expectClean(p);
  });

  it("rolls the whole record back when the store refuses, with the store's text", async () => {
    const p = await openAux({ set_aux_config: fail("autoBanDelay must be between 0 and 25") });
    await toggle(p, "Auto reconnect").click({ force: true });
    await expect.poll(() => toasts(p)).toEqual(["autoBanDelay must be between 0 and 25"]);
    expect(await toggle(p, "Auto reconnect").isChecked()).toBe(false);
    expect(await badge(p).textContent()).toBe("Save failed");
    expect(await badge(p).getAttribute("class")).toBe("aux-save-state error");
    await expectClean(p);
  });

  it("sends nothing for a change equal to the stored record", async () => {
    const p = await openAux();
    await p.page.locator("input[name='lobbyName']").focus();
    await p.page.locator("input[name='lobbyPassword']").focus();
    await p.page.locator(".aux-page-header").click();
    expect(await p.calls("set_aux_config")).toEqual([]);
    expect(await badge(p).textContent()).toBe("Local settings");
  });

  it("ends the first load only when the champion list has settled too", async () => {
    const p = await openAux({ list_champions: kDefer });
    // The record has arrived and is shown.
    await expect.poll(() => p.page.locator("[data-list='autoPickMid'] .aux-champion-chip").count()).toBe(64);
    await p.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await toggle(p, "Auto accept ready check").isDisabled()).toBe(true);
    expect(await p.page.locator("input[name='lobbyName']").isDisabled()).toBe(true);
    await settleNewest(p, "list_champions", fail("catalogue unreadable"));
    await expect.poll(() => toggle(p, "Auto accept ready check").isDisabled()).toBe(false);
    expect(await p.page.locator("input[name='lobbyName']").isDisabled()).toBe(false);
    await expectClean(p);
  });

  it("keeps every setting control disabled when the record cannot be read; tools still work", async () => {
    const p = await openAux({ get_aux_config: fail("settings unreadable"), tool_reconnect: ok(null) });
    // The start page, shown first, reads the record too: the count is not this page's alone.
    await expect.poll(async () => (await p.calls("get_aux_config")).length).toBeGreaterThan(0);
    await expect.poll(() => toggle(p, "Auto accept ready check").isDisabled()).toBe(true);
    for (const selector of [".aux-delay-control input", ".aux-add-champion", "input[name='lobbyName']", "input[name='lobbyPassword']"]) {
      const all = p.page.locator(selector);
      for (let i = 0; i < (await all.count()); i++) expect(await all.nth(i).isDisabled(), selector).toBe(true);
    }
    await p.page.locator("[data-tool='reconnect']").click();
    await expect.poll(() => toasts(p)).toEqual(["Reconnect requested"]);
    expect(await p.calls("set_aux_config")).toEqual([]);
    await expectClean(p);
  });
});

describe("automation page: the delay fields during a save", () => {
  it("stores 25 when 30 is typed fast into the ban delay", async () => {
    const p = await openAux({ set_aux_config: kDefer });
    await expect.poll(() => banDelay(p).isDisabled()).toBe(false);
    await banDelay(p).selectText();
    await banDelay(p).pressSequentially("30");
    await expect.poll(() => banDelay(p).inputValue()).toBe("25");
    // "3" is on its way; the 25 waits for it and then goes out alone.
    expect((await cfgs(p)).map((c) => c.autoBanDelay)).toEqual([3]);
    await settleNewest(p, "set_aux_config", { ok: true });
    await expect.poll(async () => (await cfgs(p)).map((c) => c.autoBanDelay)).toEqual([3, 25]);
    expect(await badge(p).textContent()).toBe("Saving");
    await settleNewest(p, "set_aux_config", { ok: true });
    await expect.poll(() => badge(p).textContent()).toBe("Settings saved");
    expect(await cfgs(p)).toHaveLength(2);
  });

  const delayCases = [
    { name: "15 into the accept delay", field: ".aux-automation-card .aux-delay-control input", typed: "15", want: 11, key: "autoAcceptDelay" },
    { name: "-5 into the accept delay", field: ".aux-automation-card .aux-delay-control input", typed: "-5", want: 0, key: "autoAcceptDelay" },
    { name: "1e3 into the ban delay", field: ".aux-priority-panel.ban .aux-delay-control input", typed: "1e3", want: 25, key: "autoBanDelay" },
    { name: "2.5 into the accept delay (sent, refused)", field: ".aux-automation-card .aux-delay-control input", typed: "2.5", want: 2.5, key: "autoAcceptDelay" },
  ] as const;
  it.each(delayCases)("limits $name", async (c) => {
    const p = await openAux();
    await expect.poll(() => p.page.locator(c.field).isDisabled()).toBe(false);
    await p.page.locator(c.field).fill(c.typed);
    await expect.poll(async () => (await cfgs(p)).at(-1)?.[c.key]).toBe(c.want);
  });
});

describe("automation page: the practice lobby", () => {
  it("creates the lobby only after its field's save landed, and not when it failed; the password stays hidden", async () => {
    const p = await openAux({ set_aux_config: kDefer, tool_create_practice_lobby: ok(null) });
    const password = p.page.locator("input[name='lobbyPassword']");
    await expect.poll(() => password.isDisabled()).toBe(false);
    await password.fill("new-secret-77");
    await p.page.locator(".aux-primary-action").click();
    await expect.poll(async () => (await cfgs(p)).at(-1)?.lobbyPassword).toBe("new-secret-77");
    expect(await p.calls("tool_create_practice_lobby")).toEqual([]);
    await settleNewest(p, "set_aux_config", { ok: false, error: "lobbyPassword is too long: new-secret-77" });
    await expect.poll(() => toasts(p)).toEqual(["lobbyPassword is too long: ••••"]);
    expect(await p.calls("tool_create_practice_lobby")).toEqual([]);
    expect(await password.inputValue()).toBe("hunter2-secret");

    await password.fill("third-secret");
    await p.page.locator(".aux-primary-action").click();
    await expect.poll(async () => (await cfgs(p)).length).toBe(2);
    expect(await p.calls("tool_create_practice_lobby")).toEqual([]);
    await settleNewest(p, "set_aux_config", { ok: true });
    await expect.poll(() => p.calls("tool_create_practice_lobby")).toHaveLength(1);
    await expect.poll(() => toasts(p)).toContain("Practice lobby created");
    const shown = [...(await toasts(p)), ...p.consoleLines].join("\n");
    for (const secret of ["hunter2-secret", "new-secret-77", "third-secret"]) expect(shown).not.toContain(secret);
    await expectClean(p);
  });

  it("names the phase of a refused lobby in the interface language", async () => {
    const p = await openAux({ tool_create_practice_lobby: fail("[practice_phase] Matchmaking") });
    await expect.poll(() => p.page.locator(".aux-practice-state").textContent()).toBe("The client is idle and ready to create a lobby");
    await p.page.locator(".aux-primary-action").click();
    await expect.poll(() => toasts(p)).toEqual(["The client is currently in Matchmaking. Return to the lobby first"]);
    await p.emit("lcu://game", { phase: "ChampSelect" });
    await expect.poll(() => p.page.locator(".aux-primary-action").isDisabled()).toBe(true);
  });

  it("keeps a live phase when the snapshot answer, older than it, arrives after it", async () => {
    const p = await harness.open({
      replies: { get_lcu_status: kConnected, get_aux_config: ok(kRecord), list_champions: kChampions, get_game_snapshot: kDefer },
    });
    // The start page, shown first, asks for the snapshot too; only the automation page's call counts.
    await expect.poll(async () => (await p.calls("get_game_snapshot")).length).toBeGreaterThan(0);
    await p.startOver();
    await p.page.locator(".nav-item[data-route='auxiliary']").click();
    await expect.poll(async () => (await p.calls("get_game_snapshot")).length).toBe(1);
    await p.emit("lcu://game", { phase: "ChampSelect" });
    const state = p.page.locator(".aux-practice-state");
    await expect.poll(() => state.textContent()).toBe("The client is currently in Champ select. Return to the lobby first");
    await settleNewest(p, "get_game_snapshot", ok({ phase: "Lobby" }));
    await p.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await state.textContent()).toBe("The client is currently in Champ select. Return to the lobby first");
    expect(await p.page.locator(".aux-primary-action").isDisabled()).toBe(true);
    await expectClean(p);
  });

  it("shows champion select as blocking in Chinese", async () => {
    const p = await openAux({ get_game_snapshot: ok({ phase: "ChampSelect" }) }, "zh-CN");
    await expect.poll(() => p.page.locator(".aux-practice-state").textContent()).toBe("当前处于“英雄选择”，回到大厅后才能创建房间");
    expect(await p.page.locator(".aux-primary-action").isDisabled()).toBe(true);
    expect(await p.page.locator(".aux-page-header h1").textContent()).toBe("辅助");
  });
});

describe("automation page: tools and presence", () => {
  it("refuses tools without a client and keeps the last good availability", async () => {
    const p = await openAux({
      tool_set_availability: ok(null),
      tool_set_status_message: ok(null),
    });
    await p.page.locator("[data-availability='chat']").click();
    await expect.poll(() => p.page.locator("[data-availability='chat']").getAttribute("class")).toBe("active");
    // 300 pasted characters are cut at 256 code units.
    const field = p.page.getByLabel("Personal status");
    await field.fill("x".repeat(300));
    expect((await field.inputValue()).length).toBe(256);
    expect(await p.page.locator(".aux-status-counter").textContent()).toBe("256/256");
    await p.page.locator(".aux-status-field button").click();
    await expect.poll(() => argsOf(p, "tool_set_status_message")).toEqual([{ message: "x".repeat(256) }]);
    await p.emit("lcu://status", { connected: false });
    await expect.poll(() => p.page.locator("[data-tool='reconnect']").isDisabled()).toBe(true);
    expect(await p.page.locator(".aux-practice-state").textContent()).toBe("Connect the League client before creating a lobby");
  });

  it("a failed availability keeps the previous one active", async () => {
    const p = await openAux({}, "en", { tool_set_availability: [ok(null), fail("[http_status] LCU HTTP 500")] });
    await p.page.locator("[data-availability='chat']").click();
    await expect.poll(() => p.page.locator("[data-availability='chat']").getAttribute("class")).toBe("active");
    await p.page.locator("[data-availability='away']").click();
    await expect.poll(() => toasts(p)).toContain("[http_status] LCU HTTP 500");
    expect(await p.page.locator("[data-availability='chat']").getAttribute("class")).toBe("active");
    expect(await p.page.locator("[data-availability='away']").getAttribute("class")).toBe("");
  });
});
