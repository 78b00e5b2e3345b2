import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { canOpenCareer, compactNumber, objectiveText, pickAward, teamGroups } from "../src/career/matchDetail";
import { pageButtons, pageCount } from "../src/career/paging";
import { awardOf, itemSlots, scoreText } from "../src/career/values";
import { openableGameId } from "../src/shared/recordReads";
import { augmentTooltip, distinctAugmentIds } from "../src/mayhem/AugmentIconRow";
import { findAugment, MayhemAugmentCatalog } from "../src/mayhem/augmentCatalog";
import type { MatchDetailDto, MatchParticipantDto } from "../src/services/types";
import { table } from "./support/table";

table<[number, number], number>(
  "pageCount",
  [
    { name: "no matches is one page", input: [0, 5], want: 1 },
    { name: "a full page", input: [5, 5], want: 1 },
    { name: "one over", input: [6, 5], want: 2 },
    { name: "10,000 at 5", input: [10000, 5], want: 2000 },
  ],
  ([total, size]) => pageCount(total, size),
);

table<[number, number], number[]>(
  "pageButtons",
  [
    { name: "page 1 of 10", input: [1, 10], want: [1, 2, 3, 4, 5] },
    { name: "page 5 of 10", input: [5, 10], want: [3, 4, 5, 6, 7] },
    { name: "page 10 of 10", input: [10, 10], want: [6, 7, 8, 9, 10] },
    { name: "three pages", input: [2, 3], want: [1, 2, 3] },
    { name: "one page", input: [1, 1], want: [1] },
    { name: "last of 2,000", input: [2000, 2000], want: [1996, 1997, 1998, 1999, 2000] },
  ],
  ([page, pages]) => pageButtons(page, pages),
);

table<unknown, number | undefined>(
  "openableGameId",
  [
    { name: "an ordinary id", input: 7421337, want: 7421337 },
    { name: "the largest safe integer", input: 2 ** 53 - 1, want: 2 ** 53 - 1 },
    { name: "2^53 may be a rounded neighbour", input: 2 ** 53, want: undefined },
    { name: "above 2^53", input: 2 ** 60, want: undefined },
    { name: "zero", input: 0, want: undefined },
    { name: "negative", input: -4, want: undefined },
    { name: "a fraction", input: 1.5, want: undefined },
    { name: "a numeric text", input: "12", want: undefined },
    { name: "absent", input: undefined, want: undefined },
  ],
  openableGameId,
);

table<unknown, number[]>(
  "itemSlots",
  [
    { name: "a seventh id is cut", input: [1, 2, 3, 4, 5, 6, 7], want: [1, 2, 3, 4, 5, 6] },
    { name: "short lists are padded", input: [3031], want: [3031, 0, 0, 0, 0, 0] },
    { name: "missing list", input: undefined, want: [0, 0, 0, 0, 0, 0] },
    { name: "mistyped entries are empty", input: ["3031", null, 3006], want: [0, 0, 3006, 0, 0, 0] },
  ],
  itemSlots,
);

table<unknown, string>(
  "scoreText",
  [
    { name: "zero", input: 0, want: "—" },
    { name: "whole", input: 11, want: "11.0" },
    { name: "one decimal", input: 8.44, want: "8.4" },
    { name: "missing", input: null, want: "—" },
  ],
  scoreText,
);

table<unknown, string | undefined>(
  "awardOf: only mvp and svp make a badge",
  [
    { name: "mvp", input: "mvp", want: "mvp" },
    { name: "svp", input: "svp", want: "svp" },
    { name: "another text", input: "ace", want: undefined },
    { name: "upper case", input: "MVP", want: undefined },
    { name: "null", input: null, want: undefined },
  ],
  awardOf,
);

table<unknown, string>(
  "compactNumber",
  [
    { name: "999", input: 999, want: "999" },
    { name: "1000", input: 1000, want: "1.00k" },
    { name: "1250", input: 1250, want: "1.25k" },
    { name: "10000", input: 10000, want: "10.0k" },
    { name: "15600", input: 15600, want: "15.6k" },
    { name: "zero", input: 0, want: "—" },
    { name: "absent", input: undefined, want: "—" },
  ],
  compactNumber,
);

table<unknown, string>(
  "objectiveText",
  [
    { name: "zero is a count", input: 0, want: "0" },
    { name: "a count", input: 11, want: "11" },
    { name: "null", input: null, want: "—" },
    { name: "no team", input: undefined, want: "—" },
  ],
  objectiveText,
);

table<unknown, boolean>(
  "canOpenCareer",
  [
    { name: "a Riot id", input: "Ann#EUW", want: true },
    { name: "padded", input: "  Ann#EUW ", want: true },
    { name: "Unknown", input: "Unknown", want: false },
    { name: "unknown in another case with blanks", input: " UNKNOWN ", want: false },
    { name: "blank", input: " \u3000", want: false },
    { name: "not a text", input: 5, want: false },
  ],
  canOpenCareer,
);

const player = (over: MatchParticipantDto): MatchParticipantDto => ({
  kills: 1,
  deaths: 1,
  assists: 1,
  damageToChampions: 1000,
  performanceScore: 5,
  win: true,
  teamId: 100,
  ...over,
});

table<MatchParticipantDto[], number>(
  "pickAward",
  [
    { name: "highest score", input: [player({}), player({ performanceScore: 6 })], want: 1 },
    { name: "equal score, more damage", input: [player({}), player({ damageToChampions: 2000 })], want: 1 },
    { name: "equal damage too, better kda", input: [player({}), player({ kills: 3 })], want: 1 },
    { name: "all equal, the first", input: [player({}), player({})], want: 0 },
    { name: "score 0 never takes part", input: [player({ performanceScore: 0, damageToChampions: 9e9 })], want: -1 },
    { name: "missing scores", input: [player({ performanceScore: undefined })], want: -1 },
    { name: "deaths 0 count as 1", input: [player({ kills: 2, deaths: 0, assists: 0 }), player({ kills: 3, deaths: 1, assists: 0 })], want: 1 },
  ],
  pickAward,
);

describe("teamGroups", () => {
  const detail = (participants: MatchParticipantDto[], teams: MatchDetailDto["teams"] = []): MatchDetailDto => ({ participants, teams });
  const shape = (d: MatchDetailDto) =>
    teamGroups(d).map((g) => ({ id: g.teamId, won: g.won, n: g.participants.length, pick: g.pick, award: g.award, towers: g.objectives?.towerKills }));

  it("puts the losers first even when the winners are listed first", () => {
    const d = detail(
      [player({ teamId: 100 }), player({ teamId: 200, win: false }), player({ teamId: 100, performanceScore: 9 })],
      [{ teamId: 200, towerKills: 1 }, { teamId: 100, towerKills: null }, { teamId: 100, towerKills: 9 }],
    );
    expect(shape(d)).toEqual([
      { id: 200, won: false, n: 1, pick: 0, award: "svp", towers: 1 },
      { id: 100, won: true, n: 2, pick: 1, award: "mvp", towers: null },
    ]);
  });

  it("shows a remake as two lost teams in their order, without badges", () => {
    const d = detail([player({ teamId: 100, win: false, performanceScore: 0 }), player({ teamId: 200, win: false, performanceScore: 0 })]);
    expect(shape(d).map((g) => [g.id, g.won, g.pick])).toEqual([
      [100, false, -1],
      [200, false, -1],
    ]);
  });

  it("reads nothing from a broken record", () => {
    expect(teamGroups(undefined)).toEqual([]);
    expect(teamGroups({ participants: "x" as unknown as [] })).toEqual([]);
    expect(teamGroups({ participants: [null as unknown as MatchParticipantDto] })).toEqual([]);
  });

  // The career store picks one MVP among all winners and one SVP among all losers; the dialog
  // picks per team group. In a two-team game the two rules must agree, or a row and its dialog
  // would show different badges. The same cases run against the store (career_awards_test.cpp).
  const cases = JSON.parse(readFileSync(resolve(__dirname, "../../tests/data/award_picks.json"), "utf8")) as {
    name: string;
    participants: MatchParticipantDto[];
    mvp: string | null;
    svp: string | null;
  }[];
  it.each(cases)("agrees with the store on $name", (c) => {
    const picks: Record<string, string | null> = { mvp: null, svp: null };
    for (const g of teamGroups({ participants: c.participants })) {
      if (g.pick >= 0) picks[g.award] = g.participants[g.pick].puuid ?? null;
    }
    expect(picks).toEqual({ mvp: c.mvp, svp: c.svp });
  });
});

describe("augment icon row", () => {
  table<unknown, number[]>(
    "distinctAugmentIds",
    [
      { name: "zero dropped, duplicates once", input: [0, 2065, 2065, 999], want: [2065, 999] },
      { name: "only zero and negatives", input: [0, -1, -5], want: [] },
      { name: "not a list", input: null, want: [] },
      { name: "mistyped entries", input: ["2065", 1.5, 12317], want: [12317] },
    ],
    (input) => distinctAugmentIds(input as unknown[]),
  );

  it("finds the catalog's records by id and misses unknown ones", () => {
    expect(MayhemAugmentCatalog.map((a) => a.id)).toContain(2065);
    expect(findAugment(2065)?.name).toBe("惊惧");
    expect(findAugment(999)).toBeUndefined();
  });

  it("writes the tooltip with blanks and line breaks folded", () => {
    const augment = { id: 1002, apiName: "ARAM_ApexInventor", name: "尖端发明家", rarity: "kGold", rarityName: "黄金", availability: "active", description: " 第一段\n\n第二段  结束 ", icon: "/assets/aram-mayhem/augments/1002.png" };
    expect(augmentTooltip(augment)).toBe("尖端发明家 · 黄金\n第一段 第二段 结束");
  });
});
