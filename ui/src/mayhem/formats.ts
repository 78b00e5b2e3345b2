// The Mayhem formats shared by the Mayhem page and the overlay view: tier label and letter,
// strength and popularity numbers, the record time, and the catalog lookup.
import { kMissing } from "../services/format";

export { augmentDescription, findAugment, kMissingAugmentDescription } from "./augmentCatalog";

export type RankingTierLabel = "T0" | "T1" | "T2" | "T3";

/** A ranking tier band: 1 "T0", 2 "T1", 3 "T2", every other value "T3". */
export function rankingTierLabel(tier: unknown): RankingTierLabel {
  switch (tier) {
    case 1:
      return "T0";
    case 2:
      return "T1";
    case 3:
      return "T2";
    default:
      return "T3";
  }
}

const kTierLetters = ["S", "A", "B", "C", "D"];

/** A recommendation's grade 0..4 as "S".."D"; every other value "—". */
export function augmentTierLetter(tier: unknown): string {
  return typeof tier === "number" && Number.isInteger(tier) && tier >= 0 && tier < kTierLetters.length
    ? kTierLetters[tier]
    : kMissing;
}

/**
 * Strength and popularity: "—" unless a finite number above 0; one decimal from 100 up, two
 * below, chosen by the value before rounding (99.999 gives "100.00").
 */
export function formatMayhemNumber(value: unknown, suffix = ""): string {
  if (typeof value !== "number" || !Number.isFinite(value) || value <= 0) return kMissing;
  return `${value.toFixed(value >= 100 ? 1 : 2)}${suffix}`;
}

const kRecordTime = new Intl.DateTimeFormat("zh-CN", {
  month: "2-digit",
  day: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

/** A record's `updatedAt` in local time, month to minute; 0 or no time gives "时间未知". */
export function formatRecordTime(updatedAt: unknown): string {
  if (typeof updatedAt !== "number" || !Number.isFinite(updatedAt) || updatedAt === 0) return "时间未知";
  const date = new Date(updatedAt);
  return Number.isNaN(date.getTime()) ? "时间未知" : kRecordTime.format(date);
}
