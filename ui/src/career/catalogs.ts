// The three catalogue maps a match view needs, each asked for once when its owner is created.
// A failed list counts as empty: names fall back to "Champion {{id}}" and icons to empty slots.
import { useMemo } from "react";
import { championNames as namesOf } from "../champions/catalogue";
import { useChampionList } from "../champions/useChampionList";
import { listItems, listSummonerSpells } from "../services/commands";
import type { CatalogEntry, ChampionEntry } from "../services/types";
import { useCommand } from "../services/useCommand";
import { records, text } from "../shared/recordReads";

export interface CatalogMaps {
  championNames: ReadonlyMap<number, string>;
  itemCatalog: ReadonlyMap<number, CatalogEntry>;
  spellCatalog: ReadonlyMap<number, CatalogEntry>;
}

const kNoChampions: readonly ChampionEntry[] = [];

const hasId = <T extends { id?: unknown }>(entry: T): entry is T & { id: number } =>
  typeof entry.id === "number" && entry.id > 0;

function entriesById(value: unknown): Map<number, CatalogEntry> {
  const map = new Map<number, CatalogEntry>();
  for (const entry of records<Partial<CatalogEntry>>(value)) {
    if (hasId(entry)) map.set(entry.id, { id: entry.id, name: text(entry.name), iconUrl: text(entry.iconUrl) });
  }
  return map;
}

export function useCatalogMaps(): CatalogMaps {
  const champions = useChampionList();
  const items = useCommand(listItems, []);
  const spells = useCommand(listSummonerSpells, []);
  const championNames = useMemo(() => namesOf(champions.data ?? kNoChampions), [champions.data]);
  const itemCatalog = useMemo(() => entriesById(items.data), [items.data]);
  const spellCatalog = useMemo(() => entriesById(spells.data), [spells.data]);
  // One object while the lists stand, so that memoised rows taking it keep their last render.
  return useMemo(() => ({ championNames, itemCatalog, spellCatalog }), [championNames, itemCatalog, spellCatalog]);
}
