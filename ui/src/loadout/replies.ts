// The loadout commands' replies as the pages read them. Every field is decoded defensively: a
// missing or mistyped field reads as absent (0, "", false, an empty list), never as a throw,
// and the rates stay as sent (unknown) because the formatters decide what a bad one shows.
import type { CatalogEntry, JsonRecord } from "../services/types";
import { num, numbers, record, records, text, texts } from "../shared/recordReads";
import type { Lane } from "./loadoutText";
import { laneOf, webImageUrl } from "./rankedFormat";

// ---- get_mode_loadout ----

export interface ModePerk {
  id: number;
  name: string;
  shortDesc: string;
  iconUrl: string;
  slotType: string;
}

export interface ModeRecommendation {
  keystoneName: string;
  perks: ModePerk[];
}

export interface ModeLoadout {
  championId: number;
  detected: boolean;
  position: string;
  recommendedPositions: string[];
  recommendations: ModeRecommendation[];
  runeError: string;
}

export function modeLoadoutOf(reply: unknown): ModeLoadout {
  const r = record(reply);
  return {
    championId: num(r.championId),
    detected: r.detected === true,
    position: text(r.position),
    recommendedPositions: texts(r.recommendedPositions),
    recommendations: records<JsonRecord>(r.runeRecommendations).map((rec) => ({
      keystoneName: text(rec.keystoneName),
      perks: records<JsonRecord>(rec.perks).map((perk) => ({
        id: num(perk.id),
        name: text(perk.name),
        shortDesc: text(perk.shortDesc),
        iconUrl: text(perk.iconUrl),
        slotType: text(perk.slotType),
      })),
    })),
    runeError: text(r.runeError),
  };
}

// ---- get_ranked_rift_loadout ----

export const kItemStages = ["starter", "boots", "core", "fourth", "fifth", "sixth"] as const;
export type ItemStage = (typeof kItemStages)[number];

export interface RuneBuild {
  id: number;
  keystoneName: string;
  perks: CatalogEntry[];
  pickRate: unknown;
  winRate: unknown;
  sampleSize: unknown;
}

export interface ItemVariant {
  itemIds: number[];
  pickRate: unknown;
  winRate: unknown;
  sampleSize: unknown;
}

export interface SpellBuild {
  spellIds: number[];
  pickRate: unknown;
  winRate: unknown;
}

export interface RankedLoadout {
  liveChampionId: number;
  assignedPosition?: Lane;
  previewPosition: string;
  canApply: boolean;
  lockReason: string;
  patch: string;
  runeBuilds: RuneBuild[];
  spellBuilds: SpellBuild[];
  skillOrder: string[];
  items: Record<ItemStage, ItemVariant[]>;
  summary: JsonRecord;
  stale: boolean;
  error: string;
}

export function rankedLoadoutOf(reply: unknown): RankedLoadout {
  const r = record(reply);
  const build = record(r.itemBuild);
  const variants = (value: unknown): ItemVariant[] =>
    records<JsonRecord>(value).map((v) => ({ itemIds: numbers(v.itemIds), pickRate: v.pickRate, winRate: v.winRate, sampleSize: v.sampleSize }));
  return {
    liveChampionId: num(r.liveChampionId),
    assignedPosition: laneOf(r.assignedPosition),
    previewPosition: text(r.previewPosition),
    canApply: r.canApply === true,
    lockReason: text(r.lockReason),
    patch: text(r.patch),
    runeBuilds: records<JsonRecord>(r.runeBuilds).map((b) => ({
      id: num(b.id),
      keystoneName: text(b.keystoneName),
      perks: records<JsonRecord>(b.perks).map((p) => ({ id: num(p.id), name: text(p.name), iconUrl: text(p.iconUrl) })),
      pickRate: b.pickRate,
      winRate: b.winRate,
      sampleSize: b.sampleSize,
    })),
    spellBuilds: records<JsonRecord>(r.spellBuilds).map((s) => ({ spellIds: numbers(s.spellIds), pickRate: s.pickRate, winRate: s.winRate })),
    skillOrder: texts(r.skillOrder),
    items: Object.fromEntries(kItemStages.map((stage) => [stage, variants(build[stage])])) as Record<ItemStage, ItemVariant[]>,
    summary: record(r.summary),
    stale: r.stale === true,
    error: text(r.error),
  };
}

// ---- get_ranked_rift_tiers ----

export interface TierRow {
  key: string;
  name: string;
  /** Only an http(s) address; anything else is left out. */
  imageUrl?: string;
  position: string;
  tier: unknown;
  rank: number;
  previousRank: unknown;
  winRate: unknown;
  pickRate: unknown;
  banRate: unknown;
}

export interface TierList {
  rows: TierRow[];
  stale: boolean;
}

export const kNoTiers: TierList = { rows: [], stale: false };

export function tierListOf(reply: unknown): TierList {
  const r = record(reply);
  const rows = records<JsonRecord>(r.champions).map((c) => ({
    key: text(c.key),
    name: text(c.name),
    imageUrl: webImageUrl(c.imageUrl),
    position: text(c.position),
    tier: c.tier,
    rank: num(c.rank),
    previousRank: c.previousRank,
    winRate: c.winRate,
    pickRate: c.pickRate,
    banRate: c.banRate,
  }));
  return { rows, stale: r.stale === true };
}

const tierOrder = (tier: unknown) => (typeof tier === "number" && Number.isFinite(tier) ? tier : 99);

/** The tier rows of one lane whose name or key holds the search, by tier then rank. */
export function shownTierRows(rows: readonly TierRow[], lane: string, search: string): TierRow[] {
  const s = search.trim().toLocaleLowerCase();
  return rows
    .filter((row) => row.position === lane)
    .filter((row) => !s || row.name.toLocaleLowerCase().includes(s) || row.key.toLowerCase().includes(s))
    .sort((a, b) => tierOrder(a.tier) - tierOrder(b.tier) || a.rank - b.rank);
}

// ---- list_items, list_summoner_spells ----

/** The catalogue entries with a positive id; of two with one id the first counts. */
export function entriesById(value: unknown): Map<number, CatalogEntry> {
  const map = new Map<number, CatalogEntry>();
  for (const e of records<JsonRecord>(value)) {
    const id = num(e.id);
    if (id > 0 && !map.has(id)) map.set(id, { id, name: text(e.name), iconUrl: text(e.iconUrl) });
  }
  return map;
}
