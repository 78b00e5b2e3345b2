import { useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { augmentDescription, type MayhemAugment } from "./augmentCatalog";
import { ChampionIcon } from "../shared/ChampionIcon";
import {
  filterCatalog,
  indexCatalog,
  type AvailabilityFilter,
  type CatalogFilter,
  type RarityFilter,
} from "./catalogFilter";
import { FilterButtons } from "./FilterButtons";
import type { MayhemSuitableChampion } from "./records";
import { SearchBox } from "../shared/SearchBox";
import { useRovingTabIndex } from "../shared/useRovingTabIndex";
import "./mayhem.css";

/** Cards shown at first and added per press of the load-more button. */
export const kCatalogPageSize = 24;

const kRarities: RarityFilter[] = ["all", "kPrismatic", "kGold", "kSilver"];
const kAvailabilities: AvailabilityFilter[] = ["active", "removed"];
const kNoChampions: readonly MayhemSuitableChampion[] = [];

export interface MayhemAugmentGridProps {
  catalog: readonly MayhemAugment[];
  suitability: ReadonlyMap<number, readonly MayhemSuitableChampion[]>;
  onOpenAugment: (augment: MayhemAugment) => void;
  onChooseChampion: (champion: MayhemSuitableChampion) => void;
}

/** The catalog section: count, toolbar, the first cards of the filtered list, load-more. */
export function MayhemAugmentGrid({ catalog, suitability, onOpenAugment, onChooseChampion }: MayhemAugmentGridProps) {
  const { t } = useTranslation();
  const index = useMemo(() => indexCatalog(catalog), [catalog]);
  const [filter, setFilter] = useState<CatalogFilter>({ search: "", rarity: "all", availability: "active" });
  const [shownCount, setShownCount] = useState(kCatalogPageSize);
  const matching = useMemo(() => filterCatalog(index, filter), [index, filter]);
  const shown = matching.slice(0, shownCount);

  // Every change of a filter starts again from the first page of cards.
  const changeFilter = (change: Partial<CatalogFilter>) => {
    setFilter((f) => ({ ...f, ...change }));
    setShownCount(kCatalogPageSize);
  };

  // The catalogue is one Tab stop, its cards a press of the arrow keys apart; a card's champions
  // are a click away (and in its detail, where the keyboard gets them).
  const grid = useRef<HTMLDivElement>(null);
  useRovingTabIndex(grid, ".mayhem-augment-card");

  const onCardKey = (e: KeyboardEvent<HTMLElement>, augment: MayhemAugment) => {
    if (e.target !== e.currentTarget) return;
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      onOpenAugment(augment);
    }
  };

  return (
    <section className="mayhem-augment-section">
      <div className="mayhem-augment-head">
        <div>
          <span className="mayhem-eyebrow">{t("mayhem.catalogEyebrow")}</span>
          <h2>{t("mayhem.catalogTitle")}</h2>
          <p>{t("mayhem.catalogDesc")}</p>
        </div>
        <span className="mayhem-catalog-count">
          <strong>{matching.length}</strong> {t("mayhem.results")}
        </span>
      </div>
      <div className="mayhem-catalog-toolbar">
        <SearchBox
          className="mayhem-search"
          type="search"
          value={filter.search}
          placeholder={t("mayhem.searchPlaceholder")}
          onChange={(search) => changeFilter({ search })}
        />
        <FilterButtons
          className="mayhem-filter-group rarity"
          name={t("mayhem.rarityFilter")}
          options={kRarities}
          value={filter.rarity}
          label={(r) => t(`mayhem.rarity.${r}`)}
          onChange={(rarity) => changeFilter({ rarity })}
        />
        <FilterButtons
          className="mayhem-filter-group availability"
          name={t("mayhem.availabilityFilter")}
          options={kAvailabilities}
          value={filter.availability}
          label={(a) => t(`mayhem.availability.${a}`)}
          onChange={(availability) => changeFilter({ availability })}
        />
      </div>
      <div ref={grid} className="mayhem-augment-grid">
        {shown.map((augment) => {
          const champions = suitability.get(augment.id) ?? kNoChampions;
          return (
            <article
              key={augment.id}
              className={`mayhem-augment-card rarity-${augment.rarity.toLowerCase()}`}
              role="button"
              tabIndex={-1}
              aria-label={t("mayhem.openAugmentDetail", { name: augment.name })}
              onClick={() => onOpenAugment(augment)}
              onKeyDown={(e) => onCardKey(e, augment)}
            >
              <img src={augment.icon} alt="" width={46} height={46} loading="lazy" decoding="async" />
              <div className="mayhem-augment-card-body">
                <strong>{augment.name}</strong>
                <span className="mayhem-augment-rarity">{augment.rarityName}</span>
                <p>{augmentDescription(augment)}</p>
                {champions.length > 0 && (
                  <div className="mayhem-augment-champions">
                    <span>{t("mayhem.suitableChampions")}</span>
                    {champions.map((c, i) => (
                      <button
                        type="button"
                        key={`${c.key}:${i}`}
                        tabIndex={-1}
                        title={c.name}
                        onClick={(e) => {
                          e.stopPropagation();
                          onChooseChampion(c);
                        }}
                        onKeyDown={(e) => e.stopPropagation()}
                      >
                        <ChampionIcon championId={c.championId} size={24} loading="lazy" alt={c.name} />
                      </button>
                    ))}
                  </div>
                )}
              </div>
            </article>
          );
        })}
      </div>
      {shown.length < matching.length && (
        <button type="button" className="mayhem-load-more" onClick={() => setShownCount((n) => n + kCatalogPageSize)}>
          {t("mayhem.loadMore", { remaining: matching.length - shown.length })}
        </button>
      )}
    </section>
  );
}
