// Defensive reads of backend records: a missing or mistyped field is "absent", never a throw.
import type { CareerMatchDto } from "../services/types";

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

export function matchResult(match: CareerMatchDto): "win" | "lose" | "remake" {
  if (match.remake === true) return "remake";
  return match.win === true ? "win" : "lose";
}
