import { describe, expect, it } from "vitest";
import { PatchNotes } from "../src/patch/patchNotes";
import { effectCounts, localDay, shownChanges, type EffectFilter } from "../src/patch/patchView";
import { table } from "./support/table";

const modeOf = (id: string) => {
  const mode = PatchNotes.modes.find((m) => m.id === id);
  if (!mode) throw new Error(`no mode ${id}`);
  return mode;
};

function byCategory(id: string) {
  const out: Record<string, number> = {};
  for (const change of modeOf(id).changes) out[change.category] = (out[change.category] ?? 0) + 1;
  return out;
}

table(
  "patch notes: each mode's counts",
  [
    {
      name: "rift",
      input: "rift",
      want: { changes: 15, effects: { buff: 8, nerf: 5, adjust: 2 }, categories: { hero: 11, item: 3, rune: 1 }, withId: 10 },
    },
    {
      name: "mayhem",
      input: "mayhem",
      want: {
        changes: 42,
        effects: { buff: 20, nerf: 15, adjust: 7 },
        categories: { hero: 30, augment: 11, system: 1 },
        withId: 30,
      },
    },
    {
      name: "arena",
      input: "arena",
      want: {
        changes: 26,
        effects: { buff: 16, nerf: 6, adjust: 4 },
        categories: { hero: 13, augment: 11, item: 1, system: 1 },
        withId: 12,
      },
    },
  ],
  (id) => ({
    changes: modeOf(id).changes.length,
    effects: effectCounts(modeOf(id)),
    categories: byCategory(id),
    withId: modeOf(id).changes.filter((c) => c.championId !== undefined).length,
  }),
);

describe("patch notes: data rules", () => {
  it("keeps ids on hero changes only, one to eight details each, and the known ids", () => {
    for (const mode of PatchNotes.modes) {
      for (const change of mode.changes) {
        if (change.category !== "hero") expect(change.championId, change.name).toBeUndefined();
        expect(change.details.length, change.name).toBeGreaterThanOrEqual(1);
        expect(change.details.length, change.name).toBeLessThanOrEqual(8);
      }
    }
    const id = (mode: string, name: string) => modeOf(mode).changes.find((c) => c.name === name)?.championId;
    expect(id("rift", "牛头酋长 阿利斯塔")).toBe(12);
    expect(id("mayhem", "阿利斯塔")).toBe(12);
    expect(id("rift", "虚空女皇 卑尔维斯")).toBe(200);
    expect(id("arena", "巴德")).toBe(432);
    expect(id("rift", "灰烬驱魔人 洛克")).toBeUndefined();
    expect(id("arena", "灰烬驱魔人 洛克")).toBeUndefined();
    // Only one change has more than four details.
    expect(PatchNotes.modes.flatMap((m) => m.changes).filter((c) => c.details.length > 4).map((c) => c.name)).toEqual([
      "虚空女皇 卑尔维斯",
    ]);
  });

  it("states no figure for a change known by name only", () => {
    const briefs = PatchNotes.modes.flatMap((m) => m.changes).filter((c) => c.details.length === 1 && !c.details[0].includes("→"));
    expect(briefs.length).toBeGreaterThan(60);
    for (const change of briefs) expect(change.summary + change.details.join(""), change.name).not.toMatch(/\d/);
  });
});

table<{ mode: string; effect: EffectFilter; search: string }, string[] | number>(
  "patch filters",
  [
    { name: "armour in details, not in the name", input: { mode: "rift", effect: "all", search: "护甲" }, want: ["虚空女皇 卑尔维斯", "破垒者"] },
    { name: "nerf and a search", input: { mode: "rift", effect: "nerf", search: " 洛克 " }, want: ["灰烬驱魔人 洛克"] },
    { name: "arena unfiltered after a mode switch", input: { mode: "arena", effect: "all", search: "" }, want: 26 },
    { name: "a filter that leaves nothing", input: { mode: "rift", effect: "adjust", search: "破垒者" }, want: [] },
    { name: "regex characters are plain text", input: { mode: "mayhem", effect: "all", search: ".*" }, want: [] },
    { name: "case-insensitive Latin text", input: { mode: "arena", effect: "all", search: "ok镖" }, want: ["回力OK镖"] },
  ],
  ({ mode, effect, search }) => {
    const shown = shownChanges(modeOf(mode), effect, search);
    return typeof search === "string" && search === "" && effect === "all" ? shown.length : shown.map((c) => c.name);
  },
);

describe("release date", () => {
  it("is local midnight of the day, built from its parts", () => {
    const day = localDay("2026-07-30");
    expect([day?.getFullYear(), day?.getMonth(), day?.getDate(), day?.getHours()]).toEqual([2026, 6, 30, 0]);
    expect(localDay("2026-02-30")).toBeUndefined();
    expect(localDay("30.07.2026")).toBeUndefined();
  });
});
