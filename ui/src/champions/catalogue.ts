import { records, text } from "../shared/recordReads";
import type { ChampionEntry } from "../services/types";

/**
 * The catalogue as the pages keep it: entries with a whole id above 0, the first of each id,
 * a text name (the id when it has none), a text alias and a list of text lanes.
 */
export function championsOf(value: unknown): ChampionEntry[] {
  const seen = new Set<number>();
  const out: ChampionEntry[] = [];
  for (const entry of records<Partial<ChampionEntry>>(value)) {
    const id = entry.id;
    if (typeof id !== "number" || !Number.isSafeInteger(id) || id <= 0 || seen.has(id)) continue;
    seen.add(id);
    const positions = Array.isArray(entry.positions)
      ? entry.positions.filter((lane): lane is string => typeof lane === "string")
      : [];
    out.push({ ...entry, id, name: text(entry.name) || String(id), alias: text(entry.alias), positions });
  }
  return out;
}
