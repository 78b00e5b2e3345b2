// Every dialog of the interface used by keyboard alone, in headless Chromium on the scripted
// backend: opened with Enter from its opener, focus goes into it and stays there however often
// Tab or Shift+Tab is pressed, the page behind it cannot take focus, and Escape closes it and
// gives focus back to the opener. One table row per dialog and opener, run in both languages.
import { describe, expect, it } from "vitest";
import type { Locator } from "playwright-core";
import { auxConfig, kAhriAugments, kChampions, kRanking, recommendations } from "./support/aramFixtures";
import { careerPage, matchDetail } from "./support/careerFixtures";
import { gameSnapshot } from "./support/gameFixtures";
import type { Reply, ScriptedPage } from "./support/scriptedBridge";
import { kConnected, ok, pageHarness } from "./support/pageHarness";

const harness = pageHarness();

const kLanguages = ["en", "zh-CN"] as const;
const kTabPresses = 30;
const kBackPresses = 5;

const kCommonReplies: Record<string, Reply> = {
  get_lcu_status: kConnected,
  list_champions: ok(kChampions),
  list_items: ok([]),
  list_summoner_spells: ok([]),
  get_aux_config: ok(auxConfig()),
  set_aux_config: ok(null),
  get_game_snapshot: ok(gameSnapshot({ phase: "None", ally: [] })),
};

interface DialogCase {
  name: string;
  route: string;
  replies?: Record<string, Reply>;
  /** Steps after the page's sidebar entry was clicked, up to the opener being shown. */
  reach?: (p: ScriptedPage) => Promise<void>;
  opener: (p: ScriptedPage) => Locator;
  /** A sidebar entry other than the page's own: reaching it behind the dialog would navigate. */
  behind: string;
}

const kCases: DialogCase[] = [
  {
    name: "match detail from a career match row",
    route: "search",
    replies: { get_career_page: ok(careerPage()), refresh_career: ok(null), get_match_detail: ok(matchDetail(9001)) },
    reach: async (p) => {
      await p.page.locator(".search-career-form input").fill("Ann#EUW");
      await p.page.locator(".search-career-form button[type='submit']").click();
    },
    opener: (p) => p.page.locator(".career-match-row").first(),
    behind: "aram",
  },
  {
    name: "match detail from a recent match of the live board",
    route: "game",
    replies: { get_game_snapshot: ok(gameSnapshot()), get_match_detail: ok(matchDetail(7011)) },
    opener: (p) => p.page.locator(".game-recent-row").first(),
    behind: "aram",
  },
  {
    name: "augment detail from an augment card",
    route: "aram",
    replies: {
      get_mayhem_champion_ranking: ok(kRanking),
      get_mayhem_champion_recommendations: ok(recommendations("ahri", kAhriAugments)),
      cache_asset_image: ok(null),
    },
    reach: (p) => p.emit("quor://navigate", "mayhem"),
    opener: (p) => p.page.locator(".mayhem-augment-card").first(),
    behind: "start",
  },
  {
    name: "champion picker from the start page's pick switch",
    route: "start",
    opener: (p) => p.page.locator("[data-switch='autoPick']"),
    behind: "aram",
  },
  {
    name: "champion picker from the automation page's list",
    route: "auxiliary",
    opener: (p) => p.page.locator("[data-list='autoBanTop'] .aux-add-champion"),
    behind: "aram",
  },
  {
    name: "champion picker from the classic page",
    route: "classic",
    opener: (p) => p.page.locator(".mode-champion-select"),
    behind: "aram",
  },
  {
    name: "champion picker from the ranked rift page",
    route: "rift",
    opener: (p) => p.page.locator(".ranked-rift-champion"),
    behind: "aram",
  },
];

/** Where focus is: inside the open dialog or not, and a short name of the element for a failure. */
function focusPlace(p: ScriptedPage) {
  return p.page.evaluate(() => {
    const el = document.activeElement;
    const dialog = document.querySelector("[role='dialog']");
    const name = !el
      ? "nothing"
      : `${el.tagName.toLowerCase()}${el.className && typeof el.className === "string" ? "." + el.className.trim().split(/\s+/).join(".") : ""}` +
        (el.getAttribute("data-route") ? `[data-route=${el.getAttribute("data-route")}]` : "");
    return { inside: !!dialog && !!el && dialog.contains(el), name };
  });
}

/** "the opener" when `opener` has focus, else where focus is. */
async function focusOn(p: ScriptedPage, opener: Locator) {
  return (await opener.evaluate((el) => el === document.activeElement)) ? "the opener" : (await focusPlace(p)).name;
}

describe("dialogs by keyboard", () => {
  describe.each(kLanguages)("%s", (language) => {
    it.each(kCases)("$name", async (c) => {
      const p = await harness.open({ language, replies: { ...kCommonReplies, ...c.replies } }, { route: c.route });
      await c.reach?.(p);
      const opener = c.opener(p);
      const dialog = p.page.locator("[role='dialog']");

      await opener.focus();
      await p.page.keyboard.press("Enter");
      await dialog.waitFor();
      expect.soft((await focusPlace(p)).inside, "focus moves into the dialog when it opens").toBe(true);

      // Every press that left the dialog, with where focus went.
      const left: string[] = [];
      for (let i = 1; i <= kTabPresses + kBackPresses; i++) {
        const back = i > kTabPresses;
        await p.page.keyboard.press(back ? "Shift+Tab" : "Tab");
        const at = await focusPlace(p);
        if (!at.inside) left.push(`${back ? "Shift+Tab" : "Tab"} ${i}: ${at.name}`);
      }
      expect.soft(left, "focus stays inside the dialog").toEqual([]);

      // The page behind takes no focus, so no key reaches it (Enter on a focused sidebar entry navigates).
      const entry = p.page.locator(`.nav-item[data-route='${c.behind}']`);
      await entry.focus();
      expect.soft((await focusPlace(p)).inside, "a sidebar entry behind the dialog cannot take focus").toBe(true);

      await p.page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      expect(await focusOn(p, opener), "focus returns to the opener").toBe("the opener");

      // Closed, the page behind answers again.
      await entry.focus();
      await p.page.keyboard.press("Enter");
      await expect.poll(() => entry.getAttribute("class")).toBe("nav-item active");
      expect(p.pageErrors).toEqual([]);
      await p.close();
    });
  });
});

describe("a dialog's other ways out", () => {
  const picker = (p: ScriptedPage) => p.page.locator(".champion-picker");
  const closeCases = [
    {
      name: "Enter on the close button",
      close: async (p: ScriptedPage) => {
        await picker(p).locator(".champion-picker-close").focus();
        await p.page.keyboard.press("Enter");
      },
    },
    {
      name: "a press on the backdrop",
      close: (p: ScriptedPage) => p.page.locator(".champion-picker-backdrop").click({ position: { x: 5, y: 5 } }),
    },
    {
      name: "Enter on a champion, which the start page takes as the choice",
      close: async (p: ScriptedPage) => {
        await picker(p).locator("[data-champion-id='103']").focus();
        await p.page.keyboard.press("Enter");
      },
    },
  ];
  it.each(closeCases)("gives focus back to the opener after $name", async (c) => {
    const p = await harness.open({ replies: kCommonReplies });
    const opener = p.page.locator("[data-switch='autoPick']");
    await opener.focus();
    await p.page.keyboard.press("Enter");
    await picker(p).waitFor();
    await c.close(p);
    await picker(p).waitFor({ state: "detached" });
    expect(await focusOn(p, opener)).toBe("the opener");
    expect(p.pageErrors).toEqual([]);
    await p.close();
  });

  it("keeps the dialog open on an Escape that ends an input method's composition", async () => {
    const p = await harness.open({ language: "zh-CN", replies: kCommonReplies });
    await p.page.locator("[data-switch='autoPick']").click();
    const search = picker(p).locator(".champion-picker-search input");
    await expect.poll(() => search.evaluate((el) => el === document.activeElement)).toBe(true);
    // What the browser sends while a candidate window of the input method is open.
    await search.dispatchEvent("keydown", { key: "Escape", isComposing: true, bubbles: true });
    expect(await picker(p).count()).toBe(1);
    await p.page.keyboard.press("Escape");
    await picker(p).waitFor({ state: "detached" });
    await p.close();
  });
});
