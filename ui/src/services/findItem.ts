import type { CatalogEntry } from "./types";

/**
 * Finds an item by id. Mode variants of an item carry a prefix before the base id (223031 is a
 * variant of 3031), so an unknown id falls back to its last five, then four digits.
 */
export function findItem(
  id: number,
  itemsById: ReadonlyMap<number, CatalogEntry>,
): CatalogEntry | undefined {
  const direct = itemsById.get(id);
  if (direct) return direct;
  if (!Number.isInteger(id) || id <= 0) return undefined;
  const candidates: number[] = [];
  if (id >= 100000) candidates.push(id % 100000, id % 10000);
  else if (id >= 10000) candidates.push(id % 10000);
  const seen = new Set<number>();
  for (const candidate of candidates) {
    if (seen.has(candidate)) continue;
    seen.add(candidate);
    if (candidate < 1000 || candidate === id) continue;
    const entry = itemsById.get(candidate);
    if (entry) return { ...entry, id };
  }
  return undefined;
}
