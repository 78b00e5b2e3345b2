// Generated Mayhem records for the catalog tests and benchmarks: the catalog's shape and its
// rarity and availability mix, with texts that each filter kind can find.
import type { MayhemAugment } from "../../src/mayhem/augmentCatalog";

const kRarities = [
  ["kPrismatic", "棱彩"],
  ["kGold", "黄金"],
  ["kSilver", "白银"],
] as const;

/** `count` records with ids from 1001; every 8th is removed, every 3rd a plain apiName. */
export function generatedCatalog(count: number): MayhemAugment[] {
  return Array.from({ length: count }, (_, i) => {
    const id = 1001 + i;
    const [rarity, rarityName] = kRarities[i % 3];
    return {
      id,
      apiName: i % 3 === 2 ? `Plain${id}` : `ARAM_Augment${id}`,
      name: `强化${id}`,
      rarity,
      rarityName,
      availability: i % 8 === 7 ? "removed" : "active",
      description: i % 5 === 0 ? `第${id}条效果：提升【所选技能】的伤害。\n第二段说明。` : `第${id}条效果：获得护盾与移动速度。`,
      icon: `/assets/aram-mayhem/augments/${id}.png`,
    };
  });
}
