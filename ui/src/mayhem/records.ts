// The backend's Mayhem records as the page reads them. Answers are read defensively: a field of
// the wrong type takes its default and an entry that is no record is dropped, so a malformed
// answer draws defaults instead of breaking the page.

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

type Rec = Record<string, unknown>;

const isRecord = (v: unknown): v is Rec => v !== null && typeof v === "object" && !Array.isArray(v);
const text = (v: unknown) => (typeof v === "string" ? v : "");
const whole = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const records = (v: unknown): Rec[] => (Array.isArray(v) ? v.filter(isRecord) : []);

function suitableChampion(r: Rec): MayhemSuitableChampion {
  return { championId: whole(r.championId), key: text(r.key), name: text(r.name) };
}

export function readRanking(value: unknown): MayhemRanking {
  const r = isRecord(value) ? value : {};
  const suitability = new Map<number, MayhemSuitableChampion[]>();
  for (const entry of records(r.augmentSuitability)) {
    suitability.set(whole(entry.augmentId), records(entry.champions).map(suitableChampion));
  }
  return {
    champions: records(r.champions).map((c) => ({
      championId: whole(c.championId),
      key: text(c.key),
      name: text(c.name),
      rank: whole(c.rank),
      tier: whole(c.tier),
    })),
    suitability,
  };
}

export function readRecommendations(value: unknown): MayhemRecommendations {
  const r = isRecord(value) ? value : {};
  return {
    championKey: text(r.championKey),
    augments: records(r.augments).map((a) => ({
      id: whole(a.id),
      name: text(a.name),
      tier: a.tier,
      performance: a.performance,
      popular: a.popular,
    })),
    updatedAt: whole(r.updatedAt),
    stale: r.stale === true,
  };
}
