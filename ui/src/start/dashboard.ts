// The start dashboard's pure rules: the last-five summary, the backdrop champion, the shown
// automation champions and the records the quick switches save.
import { num, records } from "../shared/recordReads";
import { cleanAuxConfig, cleanChampionIds, MAX_PRIORITY_IDS } from "../shared/auxConfigClean";
import { kdaRatio, winRatePercent } from "../services/format";
import type { AuxConfig, CareerMatchDto, CareerSummaryDto, GameSnapshotDto } from "../services/types";
import { kRosterPhases } from "../game/snapshot";

export interface RecentSummary {
  wins: number;
  losses: number;
  remakes: number;
  winRate: number;
  kda: number;
}

export const recentMatchesOf = (career: CareerSummaryDto | undefined): CareerMatchDto[] =>
  career ? records<CareerMatchDto>(career.matches).slice(0, 5) : [];

/** Remakes count in neither wins nor losses, but their kills, deaths and assists count. */
export function summarize(matches: readonly CareerMatchDto[]): RecentSummary {
  let wins = 0;
  let losses = 0;
  let remakes = 0;
  let kills = 0;
  let deaths = 0;
  let assists = 0;
  for (const match of matches) {
    if (match.remake === true) remakes += 1;
    else if (match.win === true) wins += 1;
    else losses += 1;
    kills += num(match.kills);
    deaths += num(match.deaths);
    assists += num(match.assists);
  }
  return {
    wins,
    losses,
    remakes,
    winRate: winRatePercent(wins, losses),
    kda: matches.length === 0 ? 0 : kdaRatio(kills, deaths, assists),
  };
}

/** In champion select or in game the player's own pick, else the first recent match's champion. */
export function backdropChampion(snapshot: GameSnapshotDto | undefined, matches: readonly CareerMatchDto[]): number {
  if (snapshot && kRosterPhases.includes(snapshot.phase)) {
    const self = snapshot.ally.find((player) => player.isSelf === true && num(player.championId) > 0);
    if (self) return num(self.championId);
  }
  const played = matches.find((match) => num(match.championId) > 0);
  return played ? num(played.championId) : 0;
}

export type SwitchKey = "autoAccept" | "autoSwap" | "autoPick" | "autoBan";

const kPickLists = ["autoPickDefault", "autoPickTop", "autoPickJug", "autoPickMid", "autoPickBot", "autoPickSup"] as const;
const kBanLists = ["autoBanDefault", "autoBanTop", "autoBanJug", "autoBanMid", "autoBanBot", "autoBanSup"] as const;
type ListKey = (typeof kPickLists)[number] | (typeof kBanLists)[number];

/** The first id of the first non-empty list, 0 when every list is empty. */
export function shownChampion(config: AuxConfig, which: "autoPick" | "autoBan"): number {
  for (const key of which === "autoPick" ? kPickLists : kBanLists) {
    const ids = cleanChampionIds(config[key], MAX_PRIORITY_IDS);
    if (ids.length > 0) return ids[0];
  }
  return 0;
}

export type SwitchChange =
  | { key: "autoAccept" | "autoSwap"; on: boolean }
  | { key: "autoPick" | "autoBan"; championId: number | undefined };

/**
 * The record a switch saves: the loaded record with its lists cut to their bounds (so that a
 * hand-edited file cannot block every switch) and only the switch's own keys changed; every
 * other key keeps its value and its place. Choosing a champion makes it the default and
 * empties the lane lists, which come first among candidates, so the choice holds in every lane.
 * Clearing only turns the feature off: the lists stay for the automation page.
 */
export function switchedConfig(config: AuxConfig, change: SwitchChange): AuxConfig {
  const next = cleanAuxConfig(config);
  switch (change.key) {
    case "autoAccept":
      next.autoAccept = change.on;
      break;
    case "autoSwap":
      next.autoAcceptCeilSwap = change.on;
      next.autoAcceptChampTrade = change.on;
      break;
    case "autoPick":
    case "autoBan": {
      next[change.key] = change.championId !== undefined;
      if (change.championId !== undefined) {
        const lists: readonly ListKey[] = change.key === "autoPick" ? kPickLists : kBanLists;
        for (const key of lists) next[key] = [];
        next[lists[0]] = [change.championId];
      }
      break;
    }
  }
  return next;
}
