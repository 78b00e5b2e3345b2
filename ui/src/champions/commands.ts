// The champion catalogue's command. Its reply comes back decoded (catalogue.ts), so every page
// reads the same entries by the same rule.
import { invoke } from "../bridge";
import type { ChampionEntry } from "../services/types";
import { championsOf } from "./catalogue";

export const listChampions = (): Promise<ChampionEntry[]> => invoke<unknown>("list_champions").then(championsOf);
