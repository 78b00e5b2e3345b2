// The champion catalogue as a page loads it. Without it a page's champion controls are dead
// (nothing to add, pick or name from), and the first start with the game-data mirror down has
// no copy to answer with; so while it has not come, it is asked for again: soon at first, then
// at most every 30 s, and at once when the window is shown again.
import type { ChampionEntry } from "../services/types";
import { useCommand, type UseCommand } from "../services/useCommand";
import { listChampions } from "./commands";

/** The delays before each new ask after a failure; the last one repeats. */
export const kChampionRetryMs: readonly number[] = [2000, 4000, 8000, 16000, 30000];

export function useChampionList(): UseCommand<ChampionEntry[]> {
  return useCommand(listChampions, [], { retryMs: kChampionRetryMs });
}
