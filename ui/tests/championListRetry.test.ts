// The champion list that comes back: started with the game-data mirror down and nothing cached
// (the list fails), the pages that need it ask again on a back-off that grows to 5 minutes (and
// at once when one opens or the window is shown again), and what its absence made dead works
// again without leaving the page. Headless Chromium on the scripted backend,
// under a fake clock.
import { describe, expect, it } from "vitest";
import type { ScriptedPage } from "./support/scriptedBridge";
import { expectClean, fail, kConnected, ok, pageHarness } from "./support/pageHarness";

const harness = pageHarness();

const kDown = fail("champion data unavailable: Could not resolve host: game-data.test");
const kChampions = ok([
  { id: 103, name: "阿狸", alias: "Ahri", positions: ["MIDDLE"] },
  { id: 12, name: "阿利斯塔", alias: "Alistar", positions: ["UTILITY"] },
]);

async function openDown(route: string, ready: string) {
  const p = await harness.open(
    { replies: { get_lcu_status: kConnected, list_champions: kDown, get_game_snapshot: ok({ phase: "None" }) } },
    { route, fakeClock: true },
  );
  await p.page.locator(ready).waitFor();
  return p;
}

const asked = async (p: ScriptedPage) => (await p.calls("list_champions")).length;

// Runs the clock to just before the next ask and then to it; checks the ask came only then.
async function nextAskAfter(p: ScriptedPage, ms: number) {
  const before = await asked(p);
  await p.page.clock.runFor(ms - 1);
  expect(await asked(p), `no ask before ${ms} ms`).toBe(before);
  await p.page.clock.runFor(1);
  await expect.poll(() => asked(p), { message: `an ask at ${ms} ms` }).toBe(before + 1);
}

const addButton = "[data-list='autoPickTop'] .aux-add-champion";
const pickerOptions = ".champion-picker-option";

const cases: {
  name: string;
  route: string;
  ready: string;
  /** What the test does on the page while the list is down (an open picker stays open). */
  before?: (p: ScriptedPage) => Promise<void>;
  dead: (p: ScriptedPage) => Promise<unknown>;
  live: (p: ScriptedPage) => Promise<unknown>;
}[] = [
  {
    name: "the automation page's add buttons",
    route: "auxiliary",
    ready: ".aux-priority-panel.pick .aux-priority-note",
    dead: (p) => p.page.locator(addButton).getAttribute("aria-disabled"),
    live: async (p) => {
      await p.page.locator(addButton).click();
      return p.page.getByRole("dialog").locator(pickerOptions).count();
    },
  },
  {
    name: "the classic page's picker, open meanwhile",
    route: "classic",
    ready: ".mode-champion-select",
    before: async (p) => {
      await p.page.locator(".mode-champion-select").click();
      await p.page.locator(".champion-picker-empty").waitFor();
    },
    dead: (p) => p.page.locator(".champion-picker-empty").textContent(),
    live: (p) => p.page.getByRole("dialog").locator(pickerOptions).count(),
  },
];

describe("the champion list after a start with the mirror down", () => {
  it.each(cases)("$name come back within the back-off without leaving the page", async (c) => {
    const p = await openDown(c.route, c.ready);
    await c.before?.(p);
    const dead = await c.dead(p);
    expect(dead).toBeTruthy();
    // The next ask fails too; the one after it is answered.
    await p.startOver({ list_champions: [kDown, kChampions] });
    await nextAskAfter(p, 2000);
    expect(await c.dead(p)).toEqual(dead);
    await nextAskAfter(p, 4000);
    await expect.poll(() => c.live(p)).toBe(2);
    // Answered: no more asks.
    await p.page.clock.runFor(120_000);
    expect(await asked(p)).toBe(2);
    await expectClean(p);
  });

  it("asks less and less often while the mirror stays down, up to every 5 minutes, and at once when the window is shown again", async () => {
    const p = await openDown("auxiliary", ".aux-priority-panel.pick .aux-priority-note");
    await p.startOver();
    for (const ms of [2000, 4000, 8000, 30000, 120000, 300000, 300000]) await nextAskAfter(p, ms);
    // The window hidden to the tray and shown again.
    await p.startOver({ list_champions: [kChampions] });
    await p.page.evaluate(() => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await expect.poll(() => asked(p)).toBe(1);
    await expect.poll(() => p.page.locator(addButton).getAttribute("aria-disabled")).toBeNull();
    expect(await p.page.locator(".aux-priority-note").count()).toBe(0);
    await expectClean(p);
  });

  it("asks once for all the parts of a page that show the list, at each step of the back-off", async () => {
    // The start page's dashboard and its embedded career view both show champions.
    const p = await openDown("auxiliary", ".aux-priority-panel.pick .aux-priority-note");
    await p.startOver();
    await p.emit("quor://navigate", "start");
    await p.page.locator(".start-career-section").waitFor();
    await expect.poll(() => asked(p)).toBe(1);
    for (const ms of [2000, 4000, 8000, 30000]) await nextAskAfter(p, ms);
    await expectClean(p);
  });

  it("asks at once when a page that needs the list opens, whatever the back-off has come to", async () => {
    const p = await openDown("auxiliary", ".aux-priority-panel.pick .aux-priority-note");
    await p.startOver();
    for (const ms of [2000, 4000, 8000]) await nextAskAfter(p, ms);
    // The next ask of this page is 30 s away; the classic page asks as it opens.
    await p.startOver({ list_champions: [kChampions] });
    await p.emit("quor://navigate", "classic");
    await p.page.locator(".mode-champion-select").waitFor();
    await expect.poll(() => asked(p)).toBe(1);
    await p.page.locator(".mode-champion-select").click();
    await expect.poll(() => p.page.getByRole("dialog").locator(pickerOptions).count()).toBe(2);
    await p.page.clock.runFor(600_000);
    expect(await asked(p)).toBe(1);
    await expectClean(p);
  });
});
