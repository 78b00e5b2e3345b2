// The modal in which the user chooses one champion of the catalogue. It never closes by
// itself: the caller decides whether a choice or the clear button closes it. One that stays open
// keeps focus on the champion chosen (inactive while the choice saves), so Tab goes on to the next.
// Names are shown as text only (a catalogue name is outside input).
import { Check, ShieldOff, X } from "lucide-react";
import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { ChampionIcon } from "../shared/ChampionIcon";
import { useAnnouncement } from "../shared/announcer";
import { inactiveButton } from "../shared/inactive";
import type { ChampionEntry } from "../services/types";
import { filterIndexed, indexChampions, kLaneFilters, type LaneFilter } from "./championFilter";
import { SearchBox } from "../shared/SearchBox";
import { DialogClose, DialogFrame } from "../shared/DialogFrame";
import "./ChampionPicker.css";

export interface ChampionPickerProps {
  /** The heading and the dialog's accessible label. */
  title: string;
  /** The small line above the heading; `start.automation` when absent. */
  eyebrow?: string;
  /** The entries to choose from, shown in the order given. */
  champions: readonly ChampionEntry[];
  selectedIds?: readonly number[];
  /** The champion buttons and the clear button wait (inactive: focus stays, a press does nothing). */
  saving?: boolean;
  clearLabel?: string;
  onClose: () => void;
  onSelect: (championId: number) => void;
  /** When given, a clear button is shown and calls it. */
  onClear?: () => void;
}

const kLaneLabelKeys: Record<LaneFilter, string> = {
  ALL: "start.positions.all",
  TOP: "start.positions.top",
  JUNGLE: "start.positions.jungle",
  MIDDLE: "start.positions.middle",
  BOTTOM: "start.positions.bottom",
  UTILITY: "start.positions.utility",
};

const kNoIds: readonly number[] = [];

interface OptionProps {
  champion: ChampionEntry;
  selected: boolean;
  waiting: boolean;
  onSelect: (championId: number) => void;
}

// Memoised with a stable `onSelect`: typing in the search renders none of the buttons that stay.
const ChampionOption = memo(function ChampionOption({ champion, selected, waiting, onSelect }: OptionProps) {
  const name = typeof champion.name === "string" ? champion.name : "";
  return (
    <button
      type="button"
      data-champion-id={champion.id}
      className={`champion-picker-option${selected ? " selected" : ""}`}
      // Said with the name, and again when a choice changes it while the picker stays open.
      aria-pressed={selected}
      {...inactiveButton(waiting, () => onSelect(champion.id))}
    >
      <span className="champion-picker-icon">
        <ChampionIcon championId={champion.id} size={42} />
        {selected && (
          <span className="champion-picker-check" aria-hidden="true">
            <Check size={10} />
          </span>
        )}
      </span>
      <span className="champion-picker-name">{name}</span>
    </button>
  );
});

export function ChampionPicker({
  title,
  eyebrow,
  champions,
  selectedIds = kNoIds,
  saving = false,
  clearLabel,
  onClose,
  onSelect,
  onClear,
}: ChampionPickerProps) {
  const { t } = useTranslation();
  const [search, setSearch] = useState("");
  const [lane, setLane] = useState<LaneFilter>("ALL");
  const index = useMemo(() => indexChampions(champions), [champions]);
  const shown = useMemo(() => filterIndexed(index, search, lane), [index, search, lane]);
  const selected = useMemo(() => new Set(selectedIds), [selectedIds]);

  // The pages hand a new onSelect on every render; the buttons get one function for the
  // dialog's life that calls the latest.
  const latestSelect = useRef(onSelect);
  useLayoutEffect(() => {
    latestSelect.current = onSelect;
  });
  const select = useCallback((championId: number) => latestSelect.current(championId), []);

  // A filter that leaves nothing is said: focus stays in the search or on the lane.
  const emptyText = shown.length === 0 ? t(index.length === 0 ? "start.championListUnavailable" : "start.noChampionResults") : undefined;
  useAnnouncement(emptyText);

  // Focus starts in the search, so typing a name filters at once.
  const searchRef = useRef<HTMLInputElement>(null);

  return (
    <DialogFrame
      backdropClassName="champion-picker-backdrop"
      className="champion-picker"
      name={{ label: title }}
      onClose={onClose}
      initialFocus={searchRef}
    >
      <header className="champion-picker-header">
        <div>
          <span className="champion-picker-eyebrow">{eyebrow ?? t("start.automation")}</span>
          <h2 className="champion-picker-title">{title}</h2>
        </div>
        <DialogClose className="champion-picker-close">
          <X size={16} aria-hidden="true" />
        </DialogClose>
      </header>
      <div className="champion-picker-controls">
        <SearchBox
          className="champion-picker-search"
          inputRef={searchRef}
          type="text"
          value={search}
          placeholder={t("start.searchChampion")}
          onChange={setSearch}
        />
        <div className="champion-picker-positions" role="group" aria-label={t("start.laneFilter")}>
          {kLaneFilters.map((key) => (
            <button
              key={key}
              type="button"
              data-lane={key}
              className={lane === key ? "active" : undefined}
              aria-pressed={lane === key}
              onClick={() => setLane(key)}
            >
              {t(kLaneLabelKeys[key])}
            </button>
          ))}
        </div>
      </div>
      {shown.length === 0 ? (
        <div className="champion-picker-empty">{emptyText}</div>
      ) : (
        <div className="champion-picker-grid">
          {shown.map(({ entry, key }) => (
            <ChampionOption
              key={key}
              champion={entry}
              selected={selected.has(entry.id)}
              waiting={saving}
              onSelect={select}
            />
          ))}
        </div>
      )}
      <footer className="champion-picker-footer">
        <span className="champion-picker-count">{t("start.championCount", { count: shown.length })}</span>
        {onClear && (
          <button
            type="button"
            className="champion-picker-clear"
            disabled={selectedIds.length === 0}
            {...inactiveButton(saving, onClear)}
          >
            <ShieldOff size={13} aria-hidden="true" />
            <span>{clearLabel}</span>
          </button>
        )}
      </footer>
    </DialogFrame>
  );
}
