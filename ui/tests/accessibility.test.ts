// What a keyboard or a screen reader meets on the built page, in headless Chromium on the
// scripted backend: the focus ring where keyboard focus lands, the states the controls say,
// and axe-core over every page of the sidebar and every dialog, in both languages, each with
// its content shown. VORN_AXE_REPORT=1 prints what axe found on each page state.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { afterAll, describe, expect, it } from "vitest";
import { auxConfig, benchView, kAhriAugments, kChampions, kRanking, recommendations } from "./support/aramFixtures";
import { careerPage, matchDetail } from "./support/careerFixtures";
import { gameSnapshot } from "./support/gameFixtures";
import { kTiers, rankedReply, rec } from "./support/loadoutFixtures";
import type { Reply, ScriptedPage } from "./support/scriptedBridge";
import { fail, ok, pageHarness } from "./support/pageHarness";

const harness = pageHarness();
const kAxeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

const kChampionList = [...kChampions, { id: 12, name: "阿利斯塔", alias: "Alistar", positions: ["UTILITY"] }];
const kReplies: Record<string, Reply> = {
  get_lcu_status: ok({ connected: true, pid: 7, port: 1, platform: "EUW1", summonerName: "Ann#EUW", error: null }),
  // Without a page of its own, the reply shows whichever page was asked for.
  get_career_page: ok(careerPage({ page: undefined, total: 40 })),
  get_match_detail: ok(matchDetail(9001)),
  refresh_career: ok(null),
  get_game_snapshot: ok(gameSnapshot()),
  get_aux_config: ok(auxConfig({ autoBanTop: [12] })),
  set_aux_config: ok(null),
  tool_set_availability: ok(null),
  list_champions: ok(kChampionList),
  list_items: ok([]),
  list_summoner_spells: ok([]),
  list_lcu_clients: ok([]),
  get_mayhem_bench: ok(benchView()),
  get_mayhem_champion_ranking: ok(kRanking),
  get_mayhem_champion_recommendations: ok(recommendations("ahri", kAhriAugments)),
  get_ranked_rift_loadout: rankedReply({
    liveChampionId: 103,
    runeBuilds: [
      { id: 1, keystoneName: "电刑", primaryStyleId: 8100, secondaryStyleId: 8200, selectedPerkIds: [], perks: [{ id: 8112, name: "电刑", iconUrl: "" }], pickRate: 40.5, winRate: 52.1, sampleSize: 15230 },
      { id: 2, keystoneName: "征服者", primaryStyleId: 8000, secondaryStyleId: 8400, selectedPerkIds: [], perks: [{ id: 8010, name: "征服者", iconUrl: "" }], pickRate: 20, winRate: 50, sampleSize: 7000 },
    ],
  }),
  get_ranked_rift_tiers: kTiers,
  get_mode_loadout: ok({
    mode: "classic",
    phase: "ChampSelect",
    championId: 103,
    detected: true,
    position: "MIDDLE",
    recommendedPositions: ["MIDDLE"],
    runeRecommendations: [rec("电刑"), rec("征服者")],
    runeError: null,
    itemBuild: null,
    itemError: null,
  }),
  cache_asset_image: fail("image cache refused the address"),
};

type Language = "en" | "zh-CN";

// The patch page opens from the top bar, the Mayhem page from the shell's navigation event.
async function openAt(language: Language, route: string, ready: string) {
  const p = await harness.open(
    { language, replies: kReplies },
    route === "patch" ? { click: ".topbar-patch-button" } : { route: route === "mayhem" ? "aram" : route },
  );
  if (route === "mayhem") await p.emit("quor://navigate", "mayhem");
  await p.page.locator(ready).first().waitFor();
  return p;
}

async function openSearchResult(language: Language) {
  const p = await openAt(language, "search", ".search-career-form");
  await p.page.locator(".search-career-form input").fill("Ann#EUW");
  await p.page.locator(".search-career-form button[type='submit']").click();
  await p.page.locator(".career-view .career-match-row").first().waitFor();
  return p;
}

const dialog = (p: ScriptedPage) => p.page.getByRole("dialog");

// The visual style's keyboard ring: --primary (#8190ff) at 58 %, as Chromium computes it.
const kRingColour = "color(srgb 0.505882 0.564706 1 / 0.58)";

// Every page of the sidebar and the patch page, each once its content is there, and every dialog
// open over the page it belongs to.
const kStates: { name: string; open: (language: Language) => Promise<ScriptedPage> }[] = [
  { name: "start", open: (l) => openAt(l, "start", ".start-dashboard-page .career-match-row") },
  { name: "search", open: openSearchResult },
  { name: "game", open: (l) => openAt(l, "game", ".game-player-column:not(.placeholder)") },
  { name: "rift", open: (l) => openAt(l, "rift", ".ranked-rune-options button") },
  {
    name: "tier list",
    open: async (l) => {
      const p = await openAt(l, "rift", ".ranked-rune-options button");
      await p.page.locator(".ranked-rift-tabs button").nth(1).click();
      await p.page.locator(".ranked-tier-row").first().waitFor();
      return p;
    },
  },
  { name: "aram", open: (l) => openAt(l, "aram", ".aram-standard-view .game-player-column:not(.placeholder)") },
  { name: "mayhem", open: (l) => openAt(l, "mayhem", ".mayhem-recommended-augment") },
  { name: "classic", open: (l) => openAt(l, "classic", ".mode-rune-tabs button") },
  { name: "arena", open: (l) => openAt(l, "arena", ".game-player-column:not(.placeholder)") },
  { name: "auxiliary", open: (l) => openAt(l, "auxiliary", ".aux-champion-chip") },
  // The add buttons inactive, described by the line that says the list is missing.
  {
    name: "auxiliary without the champion list",
    open: async (l) => {
      const p = await harness.open({ language: l, replies: { ...kReplies, list_champions: fail("game data unreachable") } }, { route: "auxiliary" });
      await p.page.locator(".aux-priority-note").first().waitFor();
      return p;
    },
  },
  // The client tools and the presence buttons inactive, described by the line that asks for a client.
  {
    name: "auxiliary without a client",
    open: async (l) => {
      const disconnected = ok({ connected: false, pid: null, port: null, platform: null, summonerName: null, error: null });
      const p = await harness.open({ language: l, replies: { ...kReplies, get_lcu_status: disconnected } }, { route: "auxiliary" });
      await p.page.locator(".aux-client-note").first().waitFor();
      return p;
    },
  },
  { name: "settings", open: (l) => openAt(l, "settings", ".settings-cache-stat") },
  { name: "patch", open: (l) => openAt(l, "patch", ".patch-mode-tabs button") },
  {
    name: "match detail",
    open: async (l) => {
      const p = await openSearchResult(l);
      await p.page.locator(".career-match-row").first().click();
      await dialog(p).locator(".match-detail-team").first().waitFor();
      return p;
    },
  },
  {
    name: "augment detail",
    open: async (l) => {
      const p = await openAt(l, "mayhem", ".mayhem-augment-card");
      await p.page.locator(".mayhem-augment-card strong").first().click();
      await dialog(p).locator(".mayhem-augment-detail-meta").waitFor();
      return p;
    },
  },
  {
    name: "champion picker",
    open: async (l) => {
      const p = await openAt(l, "auxiliary", "[data-list='autoBanTop'] .aux-add-champion");
      await p.page.locator("[data-list='autoBanTop'] .aux-add-champion").click();
      await dialog(p).locator(".champion-picker-option").first().waitFor();
      return p;
    },
  },
];

interface Finding {
  rule: string;
  impact: string;
  targets: string[];
}

async function runAxe(p: ScriptedPage): Promise<Finding[]> {
  // Evaluated rather than added as a script: the page's own policy refuses inline scripts.
  await p.page.evaluate(kAxeSource);
  return p.page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run(ctx: Document, opts: object): Promise<{ violations: { id: string; impact: string | null; nodes: { target: string[] }[] }[] }> } }).axe;
    const result = await axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map((v) => ({ rule: v.id, impact: v.impact ?? "none", targets: v.nodes.map((n) => n.target.join(" ")) }));
  });
}

// The three findings the product's own definition makes, kept as they are: its colours and
// sizes, the fixed names of the match rows and the augment cards (which do not hold their
// visible text), and the augment card's shape (a button that holds champion buttons).
const kKept: { rule: string; where: string | null }[] = [
  { rule: "color-contrast", where: null },
  { rule: "label-content-name-mismatch", where: ".career-match-row, .game-recent-row, .mayhem-augment-card" },
  { rule: "nested-interactive", where: ".mayhem-augment-card" },
];

/** The nodes of a finding that no kept rule covers. */
async function unexpected(p: ScriptedPage, found: Finding[]) {
  const out: string[] = [];
  for (const f of found.filter((x) => x.impact === "serious" || x.impact === "critical")) {
    const kept = kKept.find((k) => k.rule === f.rule);
    for (const target of f.targets) {
      const covered =
        kept !== undefined &&
        (kept.where === null || (await p.page.evaluate(([sel, where]) => document.querySelector(sel)?.matches(where) ?? false, [target, kept.where] as const)));
      if (!covered) out.push(`${f.rule} (${f.impact}) at ${target}`);
    }
  }
  return out;
}

const report: string[] = [];
afterAll(() => {
  if (process.env.VORN_AXE_REPORT) console.log(["axe: page state | impact: rule×nodes", ...report].join("\n"));
});

function summary(name: string, found: Finding[]) {
  const order = ["critical", "serious", "moderate", "minor"];
  const parts = order
    .map((impact) => {
      const of = found.filter((f) => f.impact === impact);
      return of.length ? `${impact} ${of.length}: ${of.map((f) => `${f.rule}×${f.targets.length}`).join(", ")}` : "";
    })
    .filter(Boolean);
  return `${name} | ${parts.join("; ") || "none"}`;
}

describe("axe", () => {
  const cases = (["en", "zh-CN"] as const).flatMap((language) => kStates.map((s) => ({ ...s, language, title: `${s.name} (${language})` })));
  it.each(cases)("finds nothing serious beyond the kept rules on $title", async (c) => {
    const p = await c.open(c.language);
    const found = await runAxe(p);
    report.push(summary(c.title, found));
    expect(await unexpected(p, found)).toEqual([]);
    await p.close();
  });
});

describe("keyboard focus", () => {
  // The control Tab lands on and the box that must carry the ring: the switch's track, the
  // search field's box, or the control itself.
  const ring = { style: "solid", width: "2px", offset: "2px", color: kRingColour };
  const cases: { name: string; route: string; ready: string; before?: string; control: string; box: string; want?: Partial<typeof ring> }[] = [
    { name: "start page switch", route: "start", ready: ".start-dashboard-switch input:enabled", control: ".start-dashboard-switch input", box: ".start-dashboard-switch > span" },
    { name: "automation page switch", route: "auxiliary", ready: ".aux-toggle input:enabled", control: ".aux-toggle input", box: ".aux-toggle > span" },
    { name: "bench-swap switch", route: "aram", ready: ".mayhem-switch input:enabled", control: ".mayhem-switch input", box: ".mayhem-switch > span" },
    { name: "settings switch", route: "settings", ready: ".settings-toggle input:enabled", control: ".settings-toggle input", box: ".settings-toggle > span" },
    { name: "player search field", route: "search", ready: ".search-career-form input", control: ".search-career-form input", box: ".search-career-form" },
    { name: "Mayhem search field", route: "mayhem", ready: ".mayhem-augment-card", control: ".mayhem-search input", box: ".mayhem-search" },
    { name: "patch search field", route: "patch", ready: ".patch-search input", control: ".patch-search input", box: ".patch-search" },
    { name: "tier list search field", route: "rift", ready: ".ranked-rune-options button", before: ".ranked-rift-tabs button >> nth=1", control: ".ranked-tier-search input", box: ".ranked-tier-search" },
    // The picker puts focus in its search field when it opens.
    { name: "champion picker search field", route: "auxiliary", ready: ".aux-champion-chip", before: "[data-list='autoBanTop'] .aux-add-champion", control: ".champion-picker-search input", box: ".champion-picker-search" },
    { name: "augment card", route: "mayhem", ready: ".mayhem-augment-card", control: ".mayhem-augment-card", box: ".mayhem-augment-card" },
    // Its own focus look (lighter colours, lifted) replaces the ring.
    { name: "patch button", route: "start", ready: ".topbar-patch-button", control: ".topbar-patch-button", box: ".topbar-patch-button", want: { style: "none" } },
  ];
  it.each(cases)("shows keyboard focus on the $name", async (c) => {
    const p = await openAt("en", c.route, c.ready);
    if (c.before) await p.page.locator(c.before).click();
    await p.page.locator(c.control).first().waitFor();
    const focused = () => p.page.evaluate((sel) => document.activeElement?.matches(sel) ?? false, c.control);
    let on = await focused();
    for (let i = 0; i < 200 && !on; i++) {
      await p.page.keyboard.press("Tab");
      on = await focused();
    }
    expect(on).toBe(true);
    const look = await p.page.evaluate((box) => {
      // The box that holds the focused control, or the switch track beside its checkbox.
      const focused = document.activeElement as Element;
      const boxes = [...document.querySelectorAll(box)];
      const target = boxes.find((el) => el.contains(focused)) ?? boxes.find((el) => el.parentElement?.contains(focused));
      const st = getComputedStyle(target as Element);
      return { style: st.outlineStyle, width: st.outlineWidth, offset: st.outlineOffset, color: st.outlineColor };
    }, c.box);
    expect(look).toMatchObject(c.want ?? ring);
    await p.close();
  });
});

describe("states said", () => {
  // Each control of a set says whether it is the chosen one, in step with its "active" class,
  // before and after another is chosen.
  const pressed = { attr: "aria-pressed", on: "true", off: "false" };
  const cases: {
    name: string;
    route: string;
    ready: string;
    /** Pressed first, to show the set. */
    before?: string;
    group: string;
    attr: string;
    on: string;
    off: string | null;
    choose: number;
  }[] = [
    { name: "sidebar", route: "start", ready: ".start-dashboard-page", group: ".sidebar .nav-item", attr: "aria-current", on: "page", off: null, choose: 8 },
    { name: "ranked page tabs", route: "rift", ready: ".ranked-rune-options button", group: ".ranked-rift-tabs button", ...pressed, choose: 1 },
    { name: "ranked rune builds", route: "rift", ready: ".ranked-rune-options button", group: ".ranked-rune-options button", ...pressed, choose: 1 },
    { name: "tier lanes", route: "rift", ready: ".ranked-rune-options button", before: ".ranked-rift-tabs button >> nth=1", group: ".ranked-tier-position button", ...pressed, choose: 1 },
    { name: "ARAM module tabs", route: "aram", ready: ".aram-standard-view", group: ".aram-mode-tabs button", ...pressed, choose: 1 },
    { name: "Mayhem ranking", route: "mayhem", ready: ".mayhem-ranking-list button", group: ".mayhem-ranking-list button", ...pressed, choose: 1 },
    { name: "Mayhem tier filter", route: "mayhem", ready: ".mayhem-ranking-list button", group: ".mayhem-tier-filter button", ...pressed, choose: 1 },
    { name: "patch modes", route: "patch", ready: ".patch-mode-tabs button", group: ".patch-mode-tabs button", ...pressed, choose: 1 },
    { name: "patch filters", route: "patch", ready: ".patch-mode-tabs button", group: ".patch-filters button", ...pressed, choose: 1 },
    { name: "career filters", route: "search", ready: ".career-queue-tabs button", group: ".career-queue-tabs button", attr: "aria-selected", on: "true", off: "false", choose: 1 },
    { name: "pager", route: "search", ready: ".career-page-number", group: ".career-page-number", attr: "aria-current", on: "page", off: null, choose: 1 },
    { name: "classic page lanes", route: "classic", ready: ".mode-rune-tabs button", group: ".mode-position-picker button", ...pressed, choose: 0 },
    { name: "classic page rune tabs", route: "classic", ready: ".mode-rune-tabs button", group: ".mode-rune-tabs button", ...pressed, choose: 1 },
    // None is marked until one is set.
    { name: "chat availability", route: "auxiliary", ready: ".aux-segmented button:enabled", group: ".aux-segmented button", ...pressed, choose: 1 },
  ];
  const states = (p: ScriptedPage, group: string, attr: string) =>
    p.page.locator(group).evaluateAll((els, name) => els.map((e) => [e.classList.contains("active"), e.getAttribute(name)]), attr);

  it.each(cases)("on the $name", async (c) => {
    const p = c.route === "search" ? await openSearchResult("en") : await openAt("en", c.route, c.ready);
    if (c.before) await p.page.locator(c.before).click();
    await p.page.locator(c.group).first().waitFor();
    const said = (list: (string | boolean | null)[][]) => list.map(([active]) => [active, active ? c.on : c.off]);
    const first = await states(p, c.group, c.attr);
    expect(first.filter(([active]) => active).length).toBeLessThanOrEqual(1);
    expect(first).toEqual(said(first));
    await p.page.locator(c.group).nth(c.choose).click();
    await expect.poll(() => states(p, c.group, c.attr).then((list) => list[c.choose][0])).toBe(true);
    const next = await states(p, c.group, c.attr);
    expect(next).toEqual(said(next));
    await p.close();
  });
});
