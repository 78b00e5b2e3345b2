// The pick or ban priorities: a switch, and for the default list and each lane the champions
// in order, each movable and removable, with a button that opens the champion picker. Without the
// champion catalogue the add buttons stay in the Tab order and a line above the lists says why.
// A move or a removal leaves focus on the chip's button it was pressed on, or the nearest one.
import { Ban, ChevronLeft, ChevronRight, Plus, Swords, X } from "lucide-react";
import { useId, useLayoutEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { MAX_PRIORITY_IDS } from "../shared/auxConfigClean";
import { CachedAssetImage } from "../shared/CachedAssetImage";
import { inactiveButton, inactiveProps } from "../shared/inactive";
import { Toggle } from "../shared/Toggle";
import { championIconUrl } from "../services/images";
import type { AuxConfig } from "../services/types";
import type { AuxChange, BoolKey, LaneSuffix, ListKey, ListKind } from "./auxKeys";
import { DelayControl } from "./DelayControl";
import "./auxiliary.css";

const kRows: { suffix: LaneSuffix; label: string }[] = [
  { suffix: "Default", label: "auxiliary.default" },
  { suffix: "Top", label: "start.positions.top" },
  { suffix: "Jug", label: "start.positions.jungle" },
  { suffix: "Mid", label: "start.positions.middle" },
  { suffix: "Bot", label: "start.positions.bottom" },
  { suffix: "Sup", label: "start.positions.utility" },
];

export interface PickerTarget {
  key: ListKey;
  label: string;
  kind: ListKind;
}

interface PriorityPanelProps {
  kind: ListKind;
  edited: AuxConfig;
  /** Until the record and the catalogue are read: every control is disabled. */
  locked: boolean;
  /** A save runs: the switch and the list buttons wait for it (inactive). */
  saving: boolean;
  change: AuxChange;
  names: ReadonlyMap<number, string>;
  /** False while the champion catalogue is empty: nothing to add from. */
  canAdd: boolean;
  onAdd: (target: PickerTarget) => void;
}

export function PriorityPanel({ kind, edited, locked, saving, change, names, canAdd, onAdd }: PriorityPanelProps) {
  const { t } = useTranslation();
  const noCatalogue = useId();
  const saysNoCatalogue = !canAdd && !locked;
  const switchKey: BoolKey = kind === "Pick" ? "autoPick" : "autoBan";
  const heading = t(kind === "Pick" ? "auxiliary.autoPick" : "auxiliary.autoBan");
  const on = Boolean(edited[switchKey]);

  // The button to focus once the changed list is drawn, if focus is lost on the way: React
  // re-inserts a moved chip's element, which drops its focus, a removed chip takes its own, and
  // the browser takes it from a button disabled at an end of the list (after this effect).
  const panel = useRef<HTMLDivElement>(null);
  const refocus = useRef<string | null>(null);
  useLayoutEffect(() => {
    const selector = refocus.current;
    refocus.current = null;
    const active = document.activeElement;
    if (selector && (!active || active === document.body || active.matches(":disabled"))) panel.current?.querySelector<HTMLElement>(selector)?.focus();
  });
  const chipButton = (key: ListKey, id: number, action: "earlier" | "later" | "remove") =>
    `[data-list='${key}'] [data-champion-id='${id}'] [data-chip-action='${action}']`;

  // Both wait while a save runs (their buttons are inactive).
  const moveChip = (key: ListKey, index: number, by: number) => {
    if (saving) return;
    const list = [...edited[key]];
    const other = index + by;
    if (other < 0 || other >= list.length) return;
    [list[index], list[other]] = [list[other], list[index]];
    // At an end of the list the pressed direction is disabled: the other one takes focus.
    const atEnd = other === 0 || other === list.length - 1;
    refocus.current = chipButton(key, list[other], atEnd ? (by < 0 ? "later" : "earlier") : by < 0 ? "earlier" : "later");
    change(key, list);
  };
  const removeChip = (key: ListKey, index: number) => {
    if (saving) return;
    const list = edited[key].filter((_, i) => i !== index);
    const next = list[index] ?? list[index - 1];
    refocus.current = next === undefined ? `[data-list='${key}'] .aux-add-champion` : chipButton(key, next, "remove");
    change(key, list);
  };

  return (
    <div ref={panel} className={`aux-priority-panel ${kind.toLowerCase()}${on ? " active" : ""}`}>
      <header>
        <span className="aux-priority-title-icon">
          {kind === "Pick" ? <Swords size={15} aria-hidden="true" /> : <Ban size={15} aria-hidden="true" />}
        </span>
        <div>
          <h3>{heading}</h3>
          <p>{t(kind === "Pick" ? "auxiliary.pickPriorityDesc" : "auxiliary.banPriorityDesc")}</p>
        </div>
        {kind === "Ban" && (
          <DelayControl
            label={t("auxiliary.banDelay")}
            value={edited.autoBanDelay}
            max={25}
            disabled={locked}
            onChange={(value) => change("autoBanDelay", value)}
          />
        )}
        <Toggle className="aux-toggle" label={heading} checked={on} disabled={locked} inactive={saving} onChange={(v) => change(switchKey, v)} />
      </header>
      {saysNoCatalogue && (
        <p id={noCatalogue} className="aux-priority-note">
          {t("start.championListUnavailable")}
        </p>
      )}
      <div className="aux-priority-list">
        {kRows.map((row) => {
          const key: ListKey = `auto${kind}${row.suffix}`;
          const ids = edited[key];
          const label = t(row.label);
          // Twelve lists draw the same buttons: each name says which list and lane, and which
          // champion a chip's button moves or removes.
          const place = t("auxiliary.listPlace", { list: heading, lane: label });
          const chipName = (action: string, id: number) =>
            t("auxiliary.actionOn", {
              action: t(action),
              target: t("auxiliary.championPlace", { name: names.get(id) ?? String(id), list: heading, lane: label }),
            });
          return (
            <div key={key} className="aux-priority-row" data-list={key}>
              <span className="aux-priority-label">{label}</span>
              <div className="aux-champion-queue">
                {ids.length === 0 && <span className="aux-priority-empty">{t("auxiliary.noChampionConfigured")}</span>}
                {ids.map((id, index) => (
                  <span key={id} className="aux-champion-chip" data-champion-id={id}>
                    <small>{index + 1}</small>
                    <CachedAssetImage assetKind="champion" assetId={id} remoteUrl={championIconUrl(id)} width={30} height={30} />
                    <span>{names.get(id) ?? String(id)}</span>
                    <span className="aux-chip-actions">
                      <button
                        type="button"
                        aria-label={chipName("auxiliary.moveEarlier", id)}
                        data-chip-action="earlier"
                        disabled={locked || index === 0}
                        {...inactiveProps(saving)}
                        onClick={() => moveChip(key, index, -1)}
                      >
                        <ChevronLeft size={12} aria-hidden="true" />
                      </button>
                      <button
                        type="button"
                        aria-label={chipName("auxiliary.moveLater", id)}
                        data-chip-action="later"
                        disabled={locked || index === ids.length - 1}
                        {...inactiveProps(saving)}
                        onClick={() => moveChip(key, index, 1)}
                      >
                        <ChevronRight size={12} aria-hidden="true" />
                      </button>
                      <button
                        type="button"
                        aria-label={chipName("auxiliary.removeChampion", id)}
                        data-chip-action="remove"
                        disabled={locked}
                        {...inactiveProps(saving)}
                        onClick={() => removeChip(key, index)}
                      >
                        <X size={12} aria-hidden="true" />
                      </button>
                    </span>
                  </span>
                ))}
                <button
                  type="button"
                  className="aux-add-champion"
                  aria-label={t("auxiliary.actionOn", { action: t("auxiliary.addChampion"), target: place })}
                  disabled={locked || ids.length >= MAX_PRIORITY_IDS}
                  {...inactiveButton(saving || !canAdd, () => onAdd({ key, label, kind }), saysNoCatalogue ? noCatalogue : undefined)}
                >
                  <Plus size={13} aria-hidden="true" />
                  {t("auxiliary.addChampion")}
                </button>
              </div>
            </div>
          );
        })}
      </div>
    </div>
  );
}
