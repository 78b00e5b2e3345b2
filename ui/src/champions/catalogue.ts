// The champion catalogue as every page keeps it, decoded once by the list_champions wrapper
// (commands.ts), and the one name map read from it.
import type { ChampionEntry } from "../services/types";
import { isId, records, text, texts } from "../shared/recordReads";

/**
 * The catalogue: entries with a whole id above 0, the first of each id, a text name (the id
 * when it has none), a text alias and a list of text lanes; the other fields are kept.
 */
export function championsOf(value: unknown): ChampionEntry[] {
  const seen = new Set<number>();
  const out: ChampionEntry[] = [];
  for (const entry of records<Partial<ChampionEntry>>(value)) {
    const id = entry.id;
    if (!isId(id) || seen.has(id)) continue;
    seen.add(id);
    out.push({ ...entry, id, name: text(entry.name) || String(id), alias: text(entry.alias), positions: texts(entry.positions) });
  }
  return out;
}

/** Each champion's name by id, as the catalogue names it (a nameless one by its id). */
export function championNames(champions: readonly ChampionEntry[]): ReadonlyMap<number, string> {
  return new Map(champions.map((champion) => [champion.id, champion.name]));
}
