// Reading the live game snapshot defensively: a snapshot with missing or mistyped parts draws
// defaults and never throws; a payload that is no object is no snapshot at all.
import { isRecord, num, records, text } from "../shared/recordReads";
import type { CareerMatchDto, GameSnapshotDto, LivePlayerDto } from "../services/types";

export const kEmptySnapshot: GameSnapshotDto = Object.freeze({
  phase: "None",
  queueId: null,
  isAram: false,
  skipped: false,
  ally: [],
  enemy: [],
  error: null,
}) as GameSnapshotDto;

/** The phases in which the board is drawn even before any player is known. */
export const kRosterPhases: readonly string[] = ["ChampSelect", "GameStart", "InProgress"];

/** The snapshot a reply or payload holds, or undefined when it is no object. */
export function readSnapshot(value: unknown): GameSnapshotDto | undefined {
  if (!isRecord(value)) return undefined;
  return {
    phase: text(value.phase) || "None",
    queueId: typeof value.queueId === "number" ? value.queueId : null,
    isAram: value.isAram === true,
    skipped: value.skipped === true,
    ally: records<LivePlayerDto>(value.ally),
    enemy: records<LivePlayerDto>(value.enemy),
    error: typeof value.error === "string" ? value.error : null,
  };
}

export type BoardState = "skipped" | "waiting" | "board";

export function boardState(snapshot: GameSnapshotDto): BoardState {
  if (snapshot.skipped) return "skipped";
  if (snapshot.ally.length === 0 && snapshot.enemy.length === 0 && !kRosterPhases.includes(snapshot.phase)) {
    return "waiting";
  }
  return "board";
}

export type Side = "ally" | "enemy";

/** The number of colour sets of the stylesheet's party marks. */
const kPremadeColourSets = 5;

export interface PremadeMark {
  letter: string;
  colourSet: number;
}

/** Party g (truncated, at least 0): letter 64 + min(g, 26), colour set (g - 1) mod 5 + 1. */
export function premadeMark(value: unknown): PremadeMark | undefined {
  const g = Math.max(0, Math.trunc(num(value)));
  if (g <= 0) return undefined;
  return {
    letter: String.fromCharCode(64 + Math.min(g, 26)),
    colourSet: ((g - 1) % kPremadeColourSets) + 1,
  };
}

// Recent-match rows: 31 px high with 3 px between them; a column shows 5 to 20.
export const kRowHeight = 31;
export const kRowGap = 3;
export const kMinRows = 5;
export const kMaxRows = 20;

/** The rows that fit a list of `height` design pixels; a height of 0 or less keeps `current`. */
export function fitRows(height: number, current: number): number {
  if (!(height > 0)) return current;
  const rows = Math.floor((height + kRowGap) / (kRowHeight + kRowGap));
  return Math.min(kMaxRows, Math.max(kMinRows, rows));
}

/**
 * Keys of the columns of one side: side, puuid (the summoner id when the puuid is empty) and
 * cell, so that a column keeps its state across snapshots. Two players with one identity get
 * one column each: a repeat carries its occurrence number.
 */
export function columnKeys(side: Side, players: readonly LivePlayerDto[]): string[] {
  return withOccurrences(
    players.map((player) => `${side}:${text(player.puuid) || `summoner:${num(player.summonerId)}`}:${num(player.cellId)}`),
  );
}

/**
 * Keys of a player's recent rows: the game id, so that a row keeps its element (and its icon)
 * when a newer match pushes the list down; a repeated id carries its occurrence number.
 */
export function rowKeys(matches: readonly CareerMatchDto[]): string[] {
  return withOccurrences(matches.map((match) => String(num(match.gameId))));
}

/** Each repeat of a key gets "#n", its occurrence number. */
function withOccurrences(keys: readonly string[]): string[] {
  const seen = new Map<string, number>();
  return keys.map((key) => {
    const count = (seen.get(key) ?? 0) + 1;
    seen.set(key, count);
    return count === 1 ? key : `${key}#${count}`;
  });
}

/** A whole, non-negative count from a backend number. */
export const count = (value: unknown): number => Math.max(0, Math.trunc(num(value)));

export const matchesOf = (player: LivePlayerDto): CareerMatchDto[] => records<CareerMatchDto>(player.recentMatches);
