// The career's reads of a match's values: item slots, score, award.
import { kMissing } from "../services/format";
import { list, num } from "../shared/recordReads";

/** The first six item slots in order; a missing or mistyped entry is an empty slot (0). */
export function itemSlots(ids: unknown): number[] {
  const given = list(ids);
  return Array.from({ length: 6 }, (_, i) => num(given[i]));
}

/** One decimal above 0, else the dash (remakes and short games score 0). */
export function scoreText(score: unknown): string {
  const value = num(score);
  return value > 0 ? value.toFixed(1) : kMissing;
}

export type Award = "mvp" | "svp";

/** Only these two values make a badge; anything else is no award. */
export function awardOf(value: unknown): Award | undefined {
  return value === "mvp" || value === "svp" ? value : undefined;
}

export const kMayhemQueueId = 2400;
