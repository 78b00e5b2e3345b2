// The champion catalogue as a page loads it. Without it a page's champion controls are dead
// (nothing to add, pick or name from), and the first start with the game-data mirror down has
// no copy to answer with; so while it has not come, it is asked for again: soon at first, then
// less and less often, up to every 5 minutes, so that a program left offline stays idle. A
// page that needs it asks at once when it opens, and so does the window when it is shown again.
import type { ChampionEntry } from "../services/types";
import { useCommand, type UseCommand } from "../services/useCommand";
import { listChampions } from "./commands";

/** The delays before each new ask after a failure; the last one repeats. */
export const kChampionRetryMs: readonly number[] = [2000, 4000, 8000, 30000, 120000, 300000];

export function useChampionList(): UseCommand<ChampionEntry[]> {
  return useCommand(listChampions, [], { retryMs: kChampionRetryMs });
}
