// The loadout commands of the classic and ranked pages; each reply comes back decoded (see
// replies.ts). A key whose value is undefined is left out of the call by the bridge.
import { invoke } from "../bridge";
import type { ApplyResult } from "../services/types";
import { modeLoadoutOf, rankedLoadoutOf, tierListOf, type ModeLoadout, type RankedLoadout, type TierList } from "./replies";

/** `championId`, `championKey` and `position` are left out of the call when undefined. */
export const getModeLoadout = (mode: string, championId?: number, championKey?: string, position?: string): Promise<ModeLoadout> =>
  invoke<unknown>("get_mode_loadout", { mode, championId, championKey, position }).then(modeLoadoutOf);
export const applyModeRunes = (
  mode: string,
  championId: number,
  championName: string,
  position: string | undefined,
  recommendationIndex: number,
) => invoke<ApplyResult>("apply_mode_runes", { mode, championId, championName, position, recommendationIndex });

/** Every argument is left out of the call when undefined. */
export const getRankedRiftLoadout = (championId?: number, championKey?: string, previewPosition?: string): Promise<RankedLoadout> =>
  invoke<unknown>("get_ranked_rift_loadout", { championId, championKey, previewPosition }).then(rankedLoadoutOf);
export const getRankedRiftTiers = (): Promise<TierList> => invoke<unknown>("get_ranked_rift_tiers").then(tierListOf);
export const applyRankedRiftRunes = (
  championId: number,
  championName: string,
  championKey: string,
  recommendationIndex: number,
) => invoke<ApplyResult>("apply_ranked_rift_runes", { championId, championName, championKey, recommendationIndex });
export const applyRankedRiftItems = (championId: number, championName: string, championKey: string) =>
  invoke<ApplyResult>("apply_ranked_rift_items", { championId, championName, championKey });
