// Display rules of the ranked page: rates, sample sizes, tier badges, rank changes, lanes and
// error texts. Pure functions over values read from the backend, any of which may be missing.
import type { Lane } from "./loadoutText";

export function rateText(value: unknown): string {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? `${value.toFixed(2)}%` : "--";
}

const kGrouping = new Intl.NumberFormat("zh-CN");

export function gamesText(value: unknown): string {
  const games = typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;
  return games >= 10000 ? `${(games / 10000).toFixed(1)}万` : kGrouping.format(games);
}

/** The badge text and class; a missing tier counts as the lowest, a fractional one as it is. */
export function tierBadge(value: unknown): { text: string; className: string } {
  const tier = typeof value === "number" && Number.isFinite(value) ? value : 5;
  const className = `tier-${String(Math.min(tier, 5))}`;
  if (tier <= 0) return { text: "OP", className };
  if (tier >= 5) return { text: "5", className };
  return { text: String(tier), className };
}

export function rankChange(rank: unknown, previousRank: unknown): { text: string; className: string } {
  if (typeof previousRank !== "number" || !Number.isFinite(previousRank)) return { text: "新", className: "same" };
  const d = previousRank - (typeof rank === "number" && Number.isFinite(rank) ? rank : 0);
  if (d > 0) return { text: `↑ ${d}`, className: "up" };
  if (d < 0) return { text: `↓ ${-d}`, className: "down" };
  return { text: "—", className: "same" };
}

const kLaneNames: Record<string, Lane> = {
  TOP: "TOP",
  JUNGLE: "JUNGLE",
  JUG: "JUNGLE",
  BOTTOM: "BOTTOM",
  BOT: "BOTTOM",
  ADC: "BOTTOM",
  UTILITY: "UTILITY",
  SUPPORT: "UTILITY",
  SUP: "UTILITY",
  MIDDLE: "MIDDLE",
  MID: "MIDDLE",
};

/** A lane name of a champion's `positions`, compared after upper-casing; else no lane. */
export function laneOf(value: unknown): Lane | undefined {
  return typeof value === "string" ? kLaneNames[value.trim().toUpperCase()] : undefined;
}

/** A text unchanged, an error's message, anything else as JSON; "未知错误" when even that fails. */
export function rankedErrorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  try {
    const json = JSON.stringify(failure);
    return typeof json === "string" ? json : "未知错误";
  } catch {
    return "未知错误";
  }
}

/** Only an http(s) address is shown as a picture; anything else gives the empty mark. */
export function webImageUrl(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  try {
    const url = new URL(value);
    return url.protocol === "https:" || url.protocol === "http:" ? url.href : undefined;
  } catch {
    return undefined;
  }
}
