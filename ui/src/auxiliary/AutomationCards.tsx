// The automation switches of the automation page, one card each; the ready check's card also
// holds its delay.
import { CircleCheck, RefreshCw, Swords, TimerReset, UserCog, type LucideIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Toggle } from "../shared/Toggle";
import type { AuxConfig } from "../services/types";
import type { AuxChange, BoolKey } from "./auxKeys";
import { DelayControl } from "./DelayControl";
import "./auxiliary.css";

const kCards: { key: BoolKey; icon: LucideIcon; title: string; desc: string; delay?: boolean }[] = [
  { key: "autoAccept", icon: CircleCheck, title: "auxiliary.autoAccept", desc: "auxiliary.autoAcceptDesc", delay: true },
  { key: "autoReconnect", icon: RefreshCw, title: "auxiliary.autoReconnect", desc: "auxiliary.autoReconnectDesc" },
  { key: "autoComplete", icon: TimerReset, title: "auxiliary.autoComplete", desc: "auxiliary.autoCompleteDesc" },
  { key: "autoAcceptCeilSwap", icon: UserCog, title: "auxiliary.acceptCeilSwap", desc: "auxiliary.acceptCeilSwapDesc" },
  { key: "autoAcceptChampTrade", icon: Swords, title: "auxiliary.acceptChampTrade", desc: "auxiliary.acceptChampTradeDesc" },
];

interface AutomationCardsProps {
  edited: AuxConfig;
  /** Until the record is read: the switches and the delay are disabled. */
  locked: boolean;
  /** A save runs: the switches wait for it (inactive). */
  saving: boolean;
  change: AuxChange;
}

export function AutomationCards({ edited, locked, saving, change }: AutomationCardsProps) {
  const { t } = useTranslation();
  return (
    <div className="aux-automation-grid">
      {kCards.map((card) => {
        const Icon = card.icon;
        const on = Boolean(edited[card.key]);
        return (
          <article key={card.key} className={`aux-automation-card${on ? " active" : ""}`} data-setting={card.key}>
            <div className="aux-automation-card-head">
              <Icon size={16} aria-hidden="true" />
              <Toggle className="aux-toggle" label={t(card.title)} checked={on} disabled={locked} inactive={saving} onChange={(v) => change(card.key, v)} />
            </div>
            <strong>{t(card.title)}</strong>
            <p>{t(card.desc)}</p>
            {card.delay && (
              <DelayControl
                label={t("auxiliary.acceptDelay")}
                value={edited.autoAcceptDelay}
                max={11}
                disabled={locked}
                onChange={(value) => change("autoAcceptDelay", value)}
              />
            )}
          </article>
        );
      })}
    </div>
  );
}
