// The champion picker's filter. The catalogue is indexed once (names lower-cased, ids written
// out), so typing into the search field costs one lower-casing of the query, not one per
// champion. The query is matched as plain text: "(" or "." mean themselves.
import type { ChampionEntry } from "../services/types";

export const kLaneFilters = ["ALL", "TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"] as const;
export type LaneFilter = (typeof kLaneFilters)[number];

export interface IndexedChampion {
  entry: ChampionEntry;
  /** The name lower-cased (locale-aware), "" when the entry has no text name. */
  lowerName: string;
  /** The id in decimal. */
  idText: string;
  positions: readonly string[];
}

const textOf = (value: unknown): string => (typeof value === "string" ? value : "");

function positionsOf(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((lane): lane is string => typeof lane === "string") : [];
}

const isChampionId = (value: unknown): value is number => Number.isSafeInteger(value) && (value as number) > 0;

/**
 * One pass over the catalogue, in its order. Entries that are no objects or carry no id above
 * 0 are left out: they could not be chosen.
 */
export function indexChampions(champions: readonly ChampionEntry[]): IndexedChampion[] {
  const out: IndexedChampion[] = [];
  for (const entry of Array.isArray(champions) ? champions : []) {
    if (entry === null || typeof entry !== "object" || !isChampionId(entry.id)) continue;
    out.push({
      entry,
      lowerName: textOf(entry.name).toLocaleLowerCase(),
      idText: String(entry.id),
      positions: positionsOf(entry.positions),
    });
  }
  return out;
}

/** The champions shown for a search text and a lane, in the catalogue's order. */
export function filterChampions(index: readonly IndexedChampion[], search: string, lane: LaneFilter): ChampionEntry[] {
  const query = search.trim().toLocaleLowerCase();
  const out: ChampionEntry[] = [];
  for (const champion of index) {
    if (lane !== "ALL" && !champion.positions.includes(lane)) continue;
    if (query && !champion.lowerName.includes(query) && !champion.idText.includes(query)) continue;
    out.push(champion.entry);
  }
  return out;
}
