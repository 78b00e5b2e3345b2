// The lookups the ranked page reads, built once per list: the champions by id and by lower-case
// alias (a tier row's key), and the item and spell catalogues (asked for once) by id.
import { useMemo } from "react";
import { text } from "../shared/recordReads";
import { listItems, listSummonerSpells } from "../services/commands";
import type { ChampionEntry } from "../services/types";
import { useCommand } from "../services/useCommand";
import { entriesById } from "./replies";

export function useRankedLookups(catalogue: readonly ChampionEntry[]) {
  const itemsList = useCommand(listItems, []);
  const spellsList = useCommand(listSummonerSpells, []);
  const byId = useMemo(() => new Map(catalogue.map((c) => [c.id, c])), [catalogue]);
  const byAlias = useMemo(() => {
    const map = new Map<string, ChampionEntry>();
    for (const c of catalogue) {
      const alias = text(c.alias).trim().toLowerCase();
      if (alias && !map.has(alias)) map.set(alias, c);
    }
    return map;
  }, [catalogue]);
  const items = useMemo(() => entriesById(itemsList.data), [itemsList.data]);
  const spells = useMemo(() => entriesById(spellsList.data), [spellsList.data]);
  return { byId, byAlias, items, spells };
}
