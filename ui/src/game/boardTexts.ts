// The texts the board's columns and recent rows share, looked up once per language and
// catalogue instead of once per row: a redraw mounts up to a hundred rows, and every i18next
// lookup walks its key resolution and interpolation. Each text is the one the row's own t()
// call would give.
import type { TFunction } from "i18next";

export type Outcome = "win" | "lose" | "remake";

export interface BoardTexts {
  /** The catalogue's name, else "Champion {{id}}" (each fallback looked up once). */
  championName(championId: number): string;
  result(outcome: Outcome): string;
  /** The name of a queue key; each key is looked up once. */
  queue(queueKey: string): string;
  /** A row's accessible name: t("game.openMatch", { champion, result, kda }). */
  openMatch(champion: string, result: string, kda: string): string;
}

const kResultKeys = { win: "career.victory", lose: "career.defeat", remake: "career.remake" } as const;
const kOpenMatchValues = ["champion", "result", "kda"] as const;
// Marks the values' places in the looked-up text; no text of ours holds it.
const kMark = "\u0000";

function cached<K>(lookup: (key: K) => string): (key: K) => string {
  const seen = new Map<K, string>();
  return (key) => {
    let found = seen.get(key);
    if (found === undefined) {
      found = lookup(key);
      seen.set(key, found);
    }
    return found;
  };
}

export function boardTexts(t: TFunction, championNames: ReadonlyMap<number, string>): BoardTexts {
  const results: Record<Outcome, string> = {
    win: t(kResultKeys.win),
    lose: t(kResultKeys.lose),
    remake: t(kResultKeys.remake),
  };
  const fallbackName = cached((id: number) => t("start.championFallback", { id }));
  // The text with each value's name between marks: split, the odd parts are names. Values
  // go in as they are, never expanded again, as the page's i18next settings do.
  const marked = Object.fromEntries(kOpenMatchValues.map((name) => [name, `${kMark}${name}${kMark}`]));
  const openMatchParts = t("game.openMatch", marked).split(kMark);
  return {
    championName: (championId) => championNames.get(championId) ?? fallbackName(championId),
    result: (outcome) => results[outcome],
    queue: cached((queueKey: string) => t(`queues.${queueKey}`)),
    openMatch(champion, result, kda) {
      const values: Record<string, string> = { champion, result, kda };
      return openMatchParts.map((part, i) => (i % 2 === 1 ? (values[part] ?? part) : part)).join("");
    },
  };
}
