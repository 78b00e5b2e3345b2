// The Mayhem commands: the bench-swap view and its target, the champion ranking and a
// champion's augment recommendations; each reply comes back decoded.
import { invoke } from "../bridge";
import { readBenchView, type MayhemBenchView } from "./benchView";
import { readRanking, readRecommendations, type MayhemRanking, type MayhemRecommendations } from "./records";

export const getMayhemBench = (): Promise<MayhemBenchView> => invoke<unknown>("get_mayhem_bench").then(readBenchView);
/** 0 clears the target; the backend answers null. */
export const setMayhemSwapTarget = (championId: number) => invoke<null>("set_mayhem_swap_target", { championId });

export const getMayhemChampionRanking = (): Promise<MayhemRanking> =>
  invoke<unknown>("get_mayhem_champion_ranking").then(readRanking);
export const getMayhemChampionRecommendations = (championKey: string): Promise<MayhemRecommendations> =>
  invoke<unknown>("get_mayhem_champion_recommendations", { championKey }).then(readRecommendations);
