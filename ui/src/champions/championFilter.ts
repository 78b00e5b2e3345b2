// The champion picker's filter. The catalogue is indexed once (names lower-cased, ids written
// out), so typing into the search field costs one lower-casing of the query, not one per
// champion. The query is matched as plain text: "(" or "." mean themselves.
import type { ChampionEntry } from "../services/types";
import { isId, records, text, texts } from "../shared/recordReads";

export const kLaneFilters = ["ALL", "TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"] as const;
export type LaneFilter = (typeof kLaneFilters)[number];

export interface IndexedChampion {
  entry: ChampionEntry;
  /** The name lower-cased (locale-aware), "" when the entry has no text name. */
  lowerName: string;
  /** The id in decimal. */
  idText: string;
  positions: readonly string[];
  /** Unique within the catalogue and the same for every filter: the id, and for a repeated id
   * its occurrence ("7", "7#2"), so a shown entry keeps its element while the list changes. */
  key: string;
}

/**
 * One pass over the catalogue, in its order. Entries that are no objects or carry no id above
 * 0 are left out: they could not be chosen.
 */
export function indexChampions(champions: readonly ChampionEntry[]): IndexedChampion[] {
  const out: IndexedChampion[] = [];
  const seen = new Map<number, number>();
  for (const entry of records<ChampionEntry>(champions)) {
    if (!isId(entry.id)) continue;
    const occurrence = (seen.get(entry.id) ?? 0) + 1;
    seen.set(entry.id, occurrence);
    const idText = String(entry.id);
    out.push({
      entry,
      lowerName: text(entry.name).toLocaleLowerCase(),
      idText,
      positions: texts(entry.positions),
      key: occurrence === 1 ? idText : `${idText}#${occurrence}`,
    });
  }
  return out;
}

/** The indexed champions shown for a search text and a lane, in the catalogue's order. */
export function filterIndexed(index: readonly IndexedChampion[], search: string, lane: LaneFilter): IndexedChampion[] {
  const query = search.trim().toLocaleLowerCase();
  const out: IndexedChampion[] = [];
  for (const champion of index) {
    if (lane !== "ALL" && !champion.positions.includes(lane)) continue;
    if (query && !champion.lowerName.includes(query) && !champion.idText.includes(query)) continue;
    out.push(champion);
  }
  return out;
}
