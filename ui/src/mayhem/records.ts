// The backend's Mayhem records as the page reads them. Answers are read defensively: a field of
// the wrong type takes its default and an entry that is no record is dropped, so a malformed
// answer draws defaults instead of breaking the page. Numbers are any finite ones.
import type { JsonRecord } from "../services/types";
import { num, plainRecords, record, text } from "../shared/recordReads";

export interface MayhemChampionRank {
  championId: number;
  key: string;
  name: string;
  rank: number;
  tier: number;
}

export interface MayhemSuitableChampion {
  championId: number;
  key: string;
  name: string;
}

export interface MayhemRanking {
  champions: MayhemChampionRank[];
  /** augmentId to its champions; a repeated id keeps the later entry. */
  suitability: Map<number, MayhemSuitableChampion[]>;
}

export interface MayhemAugmentRecommendation {
  id: number;
  name: string;
  /** Left as received: a missing or mistyped grade shows "—", never the best one. */
  tier: unknown;
  /** Left as received: the number format shows "—" for anything but a positive finite number. */
  performance: unknown;
  popular: unknown;
}

export interface MayhemRecommendations {
  championKey: string;
  augments: MayhemAugmentRecommendation[];
  updatedAt: number;
  stale: boolean;
}

function suitableChampion(r: JsonRecord): MayhemSuitableChampion {
  return { championId: num(r.championId), key: text(r.key), name: text(r.name) };
}

export function readRanking(value: unknown): MayhemRanking {
  const r = record(value);
  const suitability = new Map<number, MayhemSuitableChampion[]>();
  for (const entry of plainRecords(r.augmentSuitability)) {
    suitability.set(num(entry.augmentId), plainRecords(entry.champions).map(suitableChampion));
  }
  return {
    champions: plainRecords(r.champions).map((c) => ({
      championId: num(c.championId),
      key: text(c.key),
      name: text(c.name),
      rank: num(c.rank),
      tier: num(c.tier),
    })),
    suitability,
  };
}

export function readRecommendations(value: unknown): MayhemRecommendations {
  const r = record(value);
  return {
    championKey: text(r.championKey),
    augments: plainRecords(r.augments).map((a) => ({
      id: num(a.id),
      name: text(a.name),
      tier: a.tier,
      performance: a.performance,
      popular: a.popular,
    })),
    updatedAt: num(r.updatedAt),
    stale: r.stale === true,
  };
}
