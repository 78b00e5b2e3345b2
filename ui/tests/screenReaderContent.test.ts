// What a screen reader reads of the pages' content, in headless Chromium on the scripted backend,
// from the accessibility tree Chromium builds: the match detail's team tables (their names,
// column headers and a player's row) and totals, the tier list's table with the one control of a
// row, the live board's team region, headings and player cards, and the names of the pictures
// that stand for an item, a spell or a champion.
import { describe, expect, it } from "vitest";
import { kChampions } from "./support/aramFixtures";
import { careerPage, matchDetail } from "./support/careerFixtures";
import { gameSnapshot, livePlayer } from "./support/gameFixtures";
import { kTiers, rankedReply } from "./support/loadoutFixtures";
import type { Reply, ScriptedPage } from "./support/scriptedBridge";
import { fail, kConnected, ok, pageHarness } from "./support/pageHarness";

const harness = pageHarness();

const kReplies: Record<string, Reply> = {
  get_lcu_status: kConnected,
  list_champions: ok(kChampions),
  // An icon each, but the spell 14 has none: its empty box still says its name.
  list_items: ok([{ id: 1056, name: "多兰之戒", iconUrl: "https://img.example/1056.png" }, { id: 3031, name: "无尽之刃", iconUrl: "https://img.example/3031.png" }]),
  list_summoner_spells: ok([
    { id: 4, name: "闪现", iconUrl: "https://img.example/4.png" },
    { id: 14, name: "点燃", iconUrl: "" },
  ]),
  get_career_page: ok(careerPage({ page: undefined, total: 2 })),
  get_match_detail: ok(matchDetail(9001)),
  refresh_career: ok(null),
  get_game_snapshot: ok(gameSnapshot({ ally: [livePlayer(1, { isSelf: true, championId: 103 }), livePlayer(2, { championId: 1, selectedPosition: "UTILITY" })] })),
  get_ranked_rift_loadout: rankedReply({ liveChampionId: 103 }),
  get_ranked_rift_tiers: kTiers,
  cache_asset_image: fail("image cache refused the address"),
};

interface AXNode {
  nodeId: string;
  ignored: boolean;
  role?: { value: string };
  name?: { value: string };
  childIds?: string[];
  backendDOMNodeId?: number;
  properties?: { name: string; value: { value: unknown } }[];
}

/** A node of the tree as a screen reader walks it: ignored and nameless generic nodes left out. */
interface Node {
  role: string;
  name: string;
  level?: unknown;
  children: Node[];
}

const kSkipped = new Set(["generic", "none", "InlineTextBox", "LineBreak"]);

/** The accessibility tree Chromium computes under the element at `selector`. */
async function treeOf(p: ScriptedPage, selector: string): Promise<Node> {
  const client = await p.context.newCDPSession(p.page);
  const { root } = (await client.send("DOM.getDocument", { depth: 0 })) as { root: { nodeId: number } };
  const { nodeId } = (await client.send("DOM.querySelector", { nodeId: root.nodeId, selector })) as { nodeId: number };
  expect(nodeId, `${selector} is on the page`).toBeGreaterThan(0);
  const { node } = (await client.send("DOM.describeNode", { nodeId })) as { node: { backendNodeId: number } };
  const { nodes } = (await client.send("Accessibility.getFullAXTree")) as { nodes: AXNode[] };
  await client.detach();
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const build = (n: AXNode): Node[] => {
    const children = (n.childIds ?? []).flatMap((id) => {
      const child = byId.get(id);
      return child ? build(child) : [];
    });
    const role = n.role?.value ?? "none";
    const name = n.name?.value ?? "";
    if (n.ignored || (kSkipped.has(role) && !name)) return children;
    const level = n.properties?.find((prop) => prop.name === "level")?.value.value;
    return [{ role, name, ...(level === undefined ? {} : { level }), children }];
  };
  const start = nodes.find((n) => n.backendDOMNodeId === node.backendNodeId);
  expect(start, `${selector} is in the accessibility tree`).toBeDefined();
  return { role: "root", name: "", children: build(start!) };
}

function all(node: Node, role: string): Node[] {
  return node.children.flatMap((c) => [...(c.role === role ? [c] : []), ...all(c, role)]);
}

/** The text a reader meets inside `node`, its pieces joined by a space. */
function textOf(node: Node): string {
  return node.children
    .map((c) => (c.role === "StaticText" ? c.name : textOf(c)))
    .filter(Boolean)
    .join(" ");
}

/** A table's rows as the role and name of each cell. */
function rowsOf(table: Node): [string, string][][] {
  return all(table, "row").map((row) => row.children.map((cell): [string, string] => [cell.role, cell.name]));
}

const kTexts = {
  en: {
    tables: ["Red team: Defeat", "Blue team: Victory"],
    headers: ["Player", "Spells & items", "KDA", "CS", "Gold", "Champion damage", "Vision", "VORN score"],
    totals: ["KDA 2 / 2 / 2", "Gold 11.3k", "Towers 0", "Dragons 3", "Barons 1", "Inhibitors 2"],
    level: "Level 16",
    teamView: "Team view",
    allies: "Allies",
    rank: "GOLD II · 45 LP",
    you: "You",
  },
  "zh-CN": {
    tables: ["红色方：败方", "蓝色方：胜方"],
    headers: ["玩家", "技能与装备", "KDA", "补刀", "金币", "英雄伤害", "视野", "沃恩助手评分"],
    totals: ["KDA 2 / 2 / 2", "金币 11.3k", "塔 0", "龙 3", "男爵 1", "水晶 2"],
    level: "等级 16",
    teamView: "对局阵容",
    allies: "己方",
    rank: "黄金 II · 45 胜点",
    you: "我",
  },
} as const;

describe.each(["en", "zh-CN"] as const)("%s", (language) => {
  const want = kTexts[language];

  it("reads each team of a match as a table: its name, its column headers, a player's row, and the totals", async () => {
    const p = await harness.open({ language, replies: kReplies }, { route: "search" });
    await p.page.locator(".search-career-form input").fill("Ann#EUW");
    await p.page.locator(".search-career-form button[type='submit']").click();
    await p.page.locator(".career-view .career-match-row").first().click();
    await p.page.locator(".match-detail-player").first().waitFor();
    const tree = await treeOf(p, ".match-detail-modal");
    const tables = all(tree, "table");
    // The losing team first.
    expect(tables.map((table) => table.name)).toEqual(want.tables);
    const [head, ann, bo] = rowsOf(tables[1]);
    expect(head).toEqual(want.headers.map((h) => ["columnheader", h]));
    expect(ann.map(([role]) => role)).toEqual(["rowheader", ...Array(7).fill("cell")]);
    // The header cell is the player and champion; the loadout cell names its spells and item.
    expect(ann[0][1]).toContain("Ann#EUW");
    expect(ann[0][1]).toContain(`安妮 · ${want.level}`);
    expect(ann.slice(1).map(([, name]) => name)).toEqual(["闪现 点燃 无尽之刃", "1/1/1", "100", "1.25k", "15.6k", "—", "9.1"]);
    expect(bo[0][1]).toContain("Bo#KR1");
    // The winners' totals, each with its label, in the team's section before its table.
    const section = await treeOf(p, ".match-detail-team.win .match-detail-team-head");
    expect(all(section, "listitem").map(textOf)).toEqual(want.totals);
    // The item's and spells' pictures say what they are; an empty item slot says nothing.
    expect(all(tree, "image").map((image) => image.name)).toEqual(expect.arrayContaining(["闪现", "点燃", "无尽之刃"]));
    expect(all(tree, "image").filter((image) => !image.name)).toEqual([]);
  });

  it("reads the tier list as a table whose champion cell holds the one control of a row", async () => {
    const p = await harness.open({ language, replies: kReplies }, { route: "rift" });
    await p.page.locator(".ranked-rift-tabs button").nth(1).click();
    await p.page.locator(".ranked-tier-position button[data-lane='MIDDLE']").click();
    await p.page.locator(".ranked-tier-row").nth(1).waitFor();
    const [table] = all(await treeOf(p, ".ranked-tier-page"), "table");
    expect(table.name).toBe("单双排英雄强度");
    const rows = rowsOf(table);
    expect(rows[0]).toEqual(["排名", "英雄", "强度", "胜率", "选用率", "禁用率", "版本变化"].map((h) => ["columnheader", h]));
    // Zed is not in the champion catalogue: its row opens nothing and has no control.
    expect(rows.slice(1)).toEqual([
      [["cell", "#3"], ["rowheader", "劫 Zed"], ["cell", "OP"], ["cell", "50.00%"], ["cell", "9.00%"], ["cell", "20.00%"], ["cell", "新"]],
      [["cell", "#9"], ["rowheader", "阿狸 Ahri"], ["cell", "1"], ["cell", "52.00%"], ["cell", "10.00%"], ["cell", "2.00%"], ["cell", "↑ 3"]],
    ]);
    const controls = all(table, "button");
    expect(controls.map((b) => b.name)).toEqual(["阿狸"]);
    // The button covers its row: a press anywhere on the row opens the champion's build.
    await p.page.locator(".ranked-tier-row", { hasText: "阿狸" }).click({ position: { x: 560, y: 10 } });
    await expect.poll(async () => (await p.calls("get_ranked_rift_loadout")).at(-1)?.args.championId).toBe(103);
  });

  it("reads the live board's team as a region of player cards named by player and champion, with rank and lane inside", async () => {
    const p = await harness.open({ language, replies: kReplies }, { route: "game" });
    await p.page.locator(".game-player-column:not(.placeholder)").nth(1).waitFor();
    const tree = await treeOf(p, ".game-board-shell");
    expect(all(tree, "heading").map((h) => [h.name, h.level])).toEqual([
      [want.teamView, 2],
      [want.allies, 3],
    ]);
    const [region] = all(tree, "region");
    expect(region.name).toBe(want.allies);
    const cards = all(region, "article");
    expect(cards.slice(0, 2).map((card) => card.name)).toEqual([
      `Player1#EUW · ${want.you} 阿狸`,
      "Player2#EUW 安妮",
    ]);
    expect(textOf(cards[1])).toContain(`UTILITY ${want.rank}`);
  });

  it("names the build page's item and spell pictures", async () => {
    const p = await harness.open({ language, replies: kReplies }, { route: "rift" });
    await p.page.locator(".ranked-rune-options button").first().waitFor();
    await p.page.locator(".ranked-item-icons img").first().waitFor();
    const images = all(await treeOf(p, ".ranked-rift-page"), "image").map((image) => image.name);
    expect(images).toEqual(expect.arrayContaining(["多兰之戒", "闪现", "点燃"]));
  });
});
