// Defensive reads of backend records: a missing or mistyped field is "absent", never a throw.
// Every decoder of a reply or payload reads through these; where callers need different rules
// (any finite number or only a whole one, lists kept among the entries or dropped) each rule
// has its own name here.
import type { CareerMatchDto, JsonRecord } from "../services/types";

/** A plain object: neither null nor a list. */
export const isRecord = (value: unknown): value is JsonRecord =>
  value !== null && typeof value === "object" && !Array.isArray(value);
/** The value when it is a plain object, else an empty record (every field absent). */
export const record = (value: unknown): JsonRecord => (isRecord(value) ? value : {});

/** Any finite number; anything else reads as 0. */
export const num = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
/** A whole number that JSON carried exactly (a safe integer). */
export const isWhole = (value: unknown): value is number => Number.isSafeInteger(value);
/** A safe integer; anything else (a fraction, a number above 2^53) reads as 0. */
export const whole = (value: unknown): number => (isWhole(value) ? value : 0);
/**
 * An id that can go back to the backend as it came: a safe integer above 0. A 64-bit id above
 * 2^53 arrives already rounded by JSON and would name another record.
 */
export const isId = (value: unknown): value is number => isWhole(value) && value > 0;

/** A text; anything else reads as `fallback` (an empty text stays empty). */
export const text = (value: unknown, fallback = ""): string => (typeof value === "string" ? value : fallback);

export const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
/** The entries of a list that are objects, lists among them (whose fields then read as absent). */
export const records = <T extends object>(value: unknown): T[] =>
  list(value).filter((entry): entry is T => entry !== null && typeof entry === "object");
/** The entries of a list that are plain objects: lists and other values are dropped. */
export const plainRecords = (value: unknown): JsonRecord[] => list(value).filter(isRecord);
/** The text entries of a list. */
export const texts = (value: unknown): string[] => list(value).filter((entry): entry is string => typeof entry === "string");
/** The finite-number entries of a list. */
export const numbers = (value: unknown): number[] =>
  list(value).filter((entry): entry is number => typeof entry === "number" && Number.isFinite(entry));

/**
 * The id a match can be opened by. Game ids are 64-bit: one above 2^53 arrives already rounded
 * by JSON, and sending it back would name another game, so such an id (like 0) opens nothing.
 */
export function openableGameId(value: unknown): number | undefined {
  return isId(value) ? value : undefined;
}

export function matchResult(match: CareerMatchDto): "win" | "lose" | "remake" {
  if (match.remake === true) return "remake";
  return match.win === true ? "win" : "lose";
}
