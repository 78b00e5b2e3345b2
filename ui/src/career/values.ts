// Defensive reads of backend records: a missing or mistyped field is "absent", never a throw.
import type { CareerMatchDto } from "../services/types";
import { kMissing } from "../services/format";

export const num = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
export const text = (value: unknown): string => (typeof value === "string" ? value : "");
export const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
export const records = <T extends object>(value: unknown): T[] =>
  list(value).filter((entry): entry is T => entry !== null && typeof entry === "object");

/**
 * The id a match can be opened by. Game ids are 64-bit: one above 2^53 arrives already rounded
 * by JSON, and sending it back would name another game, so such an id (like 0) opens nothing.
 */
export function openableGameId(value: unknown): number | undefined {
  return typeof value === "number" && Number.isSafeInteger(value) && value > 0 ? value : undefined;
}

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

export function matchResult(match: CareerMatchDto): "win" | "lose" | "remake" {
  if (match.remake === true) return "remake";
  return match.win === true ? "win" : "lose";
}
