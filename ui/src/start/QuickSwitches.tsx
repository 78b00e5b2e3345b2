// The start page's four quick automation switches: accept, the pick and ban champions (each
// opens the champion picker) and the swap requests.
import { Ban, Swords } from "lucide-react";
import { useTranslation } from "react-i18next";
import { ChampionIcon } from "../shared/ChampionIcon";
import { inactiveButton } from "../shared/inactive";
import { Spinner } from "../shared/Spinner";
import { Toggle } from "../shared/Toggle";
import type { AuxConfig, ChampionEntry } from "../services/types";
import { shownChampion, type SwitchChange, type SwitchKey } from "./dashboard";
import "./start.css";

interface QuickSwitchesProps {
  config: AuxConfig;
  champions: readonly ChampionEntry[];
  /** The switch whose save runs; every switch waits for it (inactive: focus stays on it). */
  saving: SwitchKey | undefined;
  onSave: (mark: SwitchKey, change: SwitchChange) => void;
  onOpenPicker: (which: "autoPick" | "autoBan") => void;
}

export function QuickSwitches({ config, champions, saving, onSave, onOpenPicker }: QuickSwitchesProps) {
  const { t } = useTranslation();
  return (
    <div className="start-dashboard-automation-grid">
      <SwitchCard
        label={t("start.autoAccept")}
        name={t("auxiliary.autoAccept")}
        on={config.autoAccept === true}
        saving={saving === "autoAccept"}
        waiting={saving !== undefined}
        onChange={(on) => onSave("autoAccept", { key: "autoAccept", on })}
      />
      {(["autoPick", "autoBan"] as const).map((which) => (
        <ChampionAction
          key={which}
          which={which}
          config={config}
          champions={champions}
          saving={saving === which}
          waiting={saving !== undefined}
          onOpen={() => onOpenPicker(which)}
        />
      ))}
      <SwitchCard
        label={t("start.autoSwap")}
        name={t("start.autoSwapName")}
        on={config.autoAcceptCeilSwap === true && config.autoAcceptChampTrade === true}
        saving={saving === "autoSwap"}
        waiting={saving !== undefined}
        onChange={(on) => onSave("autoSwap", { key: "autoSwap", on })}
      />
    </div>
  );
}

interface SwitchCardProps {
  label: string;
  /** The switch's accessible name: the short label said in full, as the automation page does. */
  name: string;
  on: boolean;
  saving: boolean;
  waiting: boolean;
  onChange: (on: boolean) => void;
}

function SwitchCard({ label, name, on, saving, waiting, onChange }: SwitchCardProps) {
  return (
    <label className={`start-dashboard-toggle${on ? " active" : ""}`}>
      <span className="start-dashboard-toggle-label">{label}</span>
      <Toggle
        as="span"
        className="start-dashboard-switch"
        label={name}
        checked={on}
        inactive={waiting}
        onChange={onChange}
        knob={saving && <Spinner size={8} />}
      />
    </label>
  );
}

interface ChampionActionProps {
  which: "autoPick" | "autoBan";
  config: AuxConfig;
  champions: readonly ChampionEntry[];
  saving: boolean;
  waiting: boolean;
  onOpen: () => void;
}

function ChampionAction({ which, config, champions, saving, waiting, onOpen }: ChampionActionProps) {
  const { t } = useTranslation();
  const championId = shownChampion(config, which);
  const entry = championId > 0 ? champions.find((champion) => champion.id === championId) : undefined;
  const name = entry && typeof entry.name === "string" && entry.name ? entry.name : t("start.chooseChampion");
  const label = t(which === "autoPick" ? "start.autoPick" : "start.autoBan");
  const active = config[which] === true;
  return (
    <button
      type="button"
      className={`start-dashboard-champion-action${active ? " active" : ""}`}
      data-switch={which}
      {...inactiveButton(waiting, onOpen)}
    >
      <span className="start-dashboard-champion-avatar">
        {championId > 0 ? (
          <ChampionIcon championId={championId} size={30} />
        ) : which === "autoPick" ? (
          <Swords size={15} aria-hidden="true" />
        ) : (
          <Ban size={15} aria-hidden="true" />
        )}
      </span>
      <span className="start-dashboard-champion-text">
        <small>{label}</small>
        <strong>{name}</strong>
      </span>
      {saving && <Spinner size={13} className="start-dashboard-champion-saving" />}
    </button>
  );
}
