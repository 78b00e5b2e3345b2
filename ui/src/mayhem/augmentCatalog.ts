// The built-in ARAM Mayhem augment catalog: records in ascending id, parsed once when the
// interface loads (inside the main script), with a map by id for every lookup. The build checks
// augments.json and fails on a broken file (build/augmentAssets.ts); the runtime reader still
// skips a record of the wrong shape rather than taking the interface down.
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

/** Shown wherever an augment has no effect text in the catalog. */
export const kMissingAugmentDescription = "本地强化目录暂时没有这条强化的介绍。";

export function augmentDescription(augment: MayhemAugment): string {
  return augment.description.trim() ? augment.description : kMissingAugmentDescription;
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

export function parseCatalog(text: string): MayhemAugment[] {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  return value.filter(isAugment).sort((a, b) => a.id - b.id);
}

export const MayhemAugmentCatalog: readonly MayhemAugment[] = parseCatalog(recordsText);

const byId = new Map<number, MayhemAugment>(MayhemAugmentCatalog.map((a) => [a.id, a]));

/** The record of an augment id; anything that is not a known id (text, 0, fractions) misses. */
export function findAugment(id: unknown): MayhemAugment | undefined {
  return typeof id === "number" ? byId.get(id) : undefined;
}
