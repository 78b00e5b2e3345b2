import type { PatchChange, PatchEffect, PatchMode } from "./patchNotes";

export type EffectFilter = "all" | PatchEffect;

/** The changes of a mode that pass the effect filter and the search, in data order. */
export function shownChanges(mode: PatchMode, effect: EffectFilter, search: string): PatchChange[] {
  const q = search.trim().toLocaleLowerCase();
  return mode.changes.filter((change) => {
    if (effect !== "all" && change.effect !== effect) return false;
    if (!q) return true;
    return [change.name, change.summary, ...change.details].some((text) => text.toLocaleLowerCase().includes(q));
  });
}

/** Counted over the whole mode, whatever the filters show. */
export function effectCounts(mode: PatchMode): Record<PatchEffect, number> {
  const counts: Record<PatchEffect, number> = { buff: 0, nerf: 0, adjust: 0 };
  for (const change of mode.changes) counts[change.effect] += 1;
  return counts;
}

/**
 * Local midnight of a year-month-day text. `new Date("2026-07-30")` would be UTC midnight,
 * which west of Greenwich is still the 29th; an unreadable text gives undefined.
 */
export function localDay(text: string): Date | undefined {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return undefined;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  return date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day ? date : undefined;
}

export function formatReleaseDate(text: string, language: string): string {
  const day = localDay(text);
  if (!day) return text;
  return new Intl.DateTimeFormat(language, { year: "numeric", month: "long", day: "numeric" }).format(day);
}
