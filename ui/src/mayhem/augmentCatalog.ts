// The built-in ARAM Mayhem augment catalog: records in ascending id, parsed once when the
// interface loads, with a map by id for every lookup. The records ship with the interface as
// data (augments.json); until they are supplied the list is empty and every lookup misses, so
// callers show their unknown-augment form.
import recordsText from "./augments.json?raw";

export type AugmentRarity = "kPrismatic" | "kGold" | "kSilver";

export interface MayhemAugment {
  id: number;
  apiName: string;
  name: string;
  rarity: AugmentRarity | string;
  rarityName: string;
  availability: "active" | "removed" | string;
  description: string;
  icon: string;
}

function isAugment(value: unknown): value is MayhemAugment {
  if (value === null || typeof value !== "object") return false;
  const r = value as Record<string, unknown>;
  return (
    typeof r.id === "number" &&
    Number.isInteger(r.id) &&
    ["apiName", "name", "rarity", "rarityName", "availability", "description", "icon"].every((k) => typeof r[k] === "string")
  );
}

function parseRecords(text: string): unknown[] {
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}

export const MayhemAugmentCatalog: readonly MayhemAugment[] = parseRecords(recordsText)
  .filter(isAugment)
  .sort((a, b) => a.id - b.id);

const byId = new Map<number, MayhemAugment>(MayhemAugmentCatalog.map((a) => [a.id, a]));

export function findAugment(id: number): MayhemAugment | undefined {
  return byId.get(id);
}
