// Filtering the augment catalog and the champion ranking. The catalog's searchable texts are
// lower-cased once per catalog, so a keystroke only runs `includes` over ready strings.
import type { MayhemAugment } from "./augmentCatalog";
import { rankingTierLabel, type RankingTierLabel } from "./formats";
import type { MayhemChampionRank } from "./records";

export type RarityFilter = "all" | "kPrismatic" | "kGold" | "kSilver";
export type AvailabilityFilter = "active" | "removed";
export type TierFilter = "all" | RankingTierLabel;

export interface CatalogFilter {
  search: string;
  rarity: RarityFilter;
  availability: AvailabilityFilter;
}

export interface IndexedAugment {
  augment: MayhemAugment;
  /** name, apiName and description, lower-cased, joined by a character no search can hold. */
  text: string;
}

export function indexCatalog(catalog: readonly MayhemAugment[]): IndexedAugment[] {
  return catalog.map((augment) => ({
    augment,
    text: [augment.name, augment.apiName, augment.description].join("\u0000").toLowerCase(),
  }));
}

export function filterCatalog(index: readonly IndexedAugment[], filter: CatalogFilter): MayhemAugment[] {
  const search = filter.search.trim().toLowerCase().replaceAll("\u0000", "");
  const out: MayhemAugment[] = [];
  for (const { augment, text } of index) {
    if (augment.availability !== filter.availability) continue;
    if (filter.rarity !== "all" && augment.rarity !== filter.rarity) continue;
    if (search && !text.includes(search)) continue;
    out.push(augment);
  }
  return out;
}

export function filterRanking(
  champions: readonly MayhemChampionRank[],
  search: string,
  tier: TierFilter,
): MayhemChampionRank[] {
  const needle = search.trim().toLowerCase();
  return champions.filter((c) => {
    if (tier !== "all" && rankingTierLabel(c.tier) !== tier) return false;
    if (!needle) return true;
    return (
      c.name.toLowerCase().includes(needle) ||
      c.key.toLowerCase().includes(needle) ||
      String(c.rank).toLowerCase().includes(needle)
    );
  });
}
