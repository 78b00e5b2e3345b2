// Replies of the loadout pages' commands (the classic page and the ranked rift page) for the
// page tests.
import { ok } from "./pageHarness";

export const rec = (keystone: string) => ({
  recommendationId: keystone,
  position: "MIDDLE",
  primaryStyleId: 8100,
  secondaryStyleId: 8200,
  keystoneName: keystone,
  perks: [
    { id: 8112, name: "电刑", shortDesc: "<b>命中</b>  英雄 <br>造成伤害", iconUrl: "", slotType: "kKeyStone" },
    { id: 8143, name: "血之滋味", shortDesc: "回复", iconUrl: "", slotType: "kMixedRegularSplashable" },
  ],
  summonerSpellIds: [4, 14],
});
export const modeReply = (championId: number, position: string, keystone = "电刑", detected = true) =>
  ok({
    mode: "classic",
    phase: "ChampSelect",
    championId,
    detected,
    position,
    recommendedPositions: [position],
    runeRecommendations: [rec(keystone)],
    runeError: null,
    itemBuild: null,
    itemError: null,
  });

export const rankedReply = (over: Record<string, unknown> = {}) =>
  ok({
    phase: "None",
    championId: 103,
    liveChampionId: 0,
    detected: false,
    assignedPosition: null,
    previewPosition: "MIDDLE",
    canApply: false,
    lockReason: "进入选人阶段后才能一键应用",
    patch: "26.15",
    runeBuilds: [
      { id: 1, keystoneName: "电刑", primaryStyleId: 8100, secondaryStyleId: 8200, selectedPerkIds: [], perks: [{ id: 8112, name: "电刑", iconUrl: "" }], pickRate: 40.5, winRate: 52.1, sampleSize: 15230 },
    ],
    spellBuilds: [
      { spellIds: [4, 14], pickRate: 80, winRate: 51, sampleSize: 100 },
      { spellIds: [4, 12], pickRate: 10, winRate: 50, sampleSize: 10 },
      { spellIds: [4, 3], pickRate: 5, winRate: 49, sampleSize: 5 },
    ],
    skillOrder: ["Q", "W", "E"],
    itemBuild: { starter: [{ itemIds: [1056], pickRate: 0, winRate: 50, sampleSize: 9876 }], boots: [], core: [], fourth: [], fifth: [], sixth: [] },
    summary: { winRate: 51.234, pickRate: -1, banRate: Number.NaN },
    updatedAt: 0,
    stale: false,
    error: null,
    ...over,
  });
export const kTiers = ok({
  champions: [
    { key: "Ahri", name: "阿狸", imageUrl: "javascript:alert(1)", position: "MIDDLE", tier: 1, rank: 9, previousRank: 12, winRate: 52, pickRate: 10, banRate: 2 },
    { key: "Zed", name: "劫", imageUrl: "javascript:alert(1)", position: "MIDDLE", tier: 0, rank: 3, previousRank: null, winRate: 50, pickRate: 9, banRate: 20 },
    { key: "LeeSin", name: "李青", imageUrl: "https://img.example/lee.png", position: "JUNGLE", tier: 2, rank: 1, previousRank: 1, winRate: 49, pickRate: 8, banRate: 1 },
  ],
  updatedAt: 0,
  stale: true,
});
