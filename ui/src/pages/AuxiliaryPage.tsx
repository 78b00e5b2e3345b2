// The page of route "auxiliary": the automation and practice-lobby settings (the whole stored
// record, saved on every change) and the one-shot client tools.
import { Dot, Gamepad2, MessageCircle, ShieldCheck, Swords, Wifi, WifiOff, Wrench } from "lucide-react";
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuxEditor, type AuxEditor } from "../auxiliary/auxEditor";
import type { AuxChange } from "../auxiliary/auxKeys";
import { AutomationCards } from "../auxiliary/AutomationCards";
import { ClientTools } from "../auxiliary/ClientTools";
import { PracticeLobbyForm } from "../auxiliary/PracticeLobbyForm";
import { PresencePanel } from "../auxiliary/PresencePanel";
import { PriorityPanel, type PickerTarget } from "../auxiliary/PriorityPanel";
import { useToolRunner } from "../auxiliary/useToolRunner";
import { championNames } from "../champions/catalogue";
import { useChampionList } from "../champions/useChampionList";
import { ChampionPicker } from "../champions/ChampionPicker";
import { useGameSnapshot } from "../game/useGameSnapshot";
import { MAX_PRIORITY_IDS } from "../shared/auxConfigClean";
import { Section } from "../shared/Section";
import { Spinner } from "../shared/Spinner";
import type { StatusOnlyProps } from "./pageProps";
import "../auxiliary/auxiliary.css";

export function AuxiliaryPage({ status }: StatusOnlyProps) {
  const { t } = useTranslation();
  const editor: AuxEditor = useAuxEditor();
  const { edited, saveState } = editor;
  const champions = useChampionList();
  const catalogue = useMemo(() => champions.data ?? [], [champions.data]);
  const names = useMemo(() => championNames(catalogue), [catalogue]);
  const [pickerTarget, setPickerTarget] = useState<PickerTarget | undefined>(undefined);

  const connected = status.connected;
  const phase = useGameSnapshot(connected, status.pid).phase;
  const tools = useToolRunner(connected, editor.secrets);

  const saving = saveState === "saving";
  // The first load ends when both the record and the catalogue have settled.
  const locked = editor.loading || champions.loading || !editor.readable;

  const change: AuxChange = (key, value) => editor.change({ ...edited, [key]: value });
  const addChampion = (id: number) => {
    if (!pickerTarget) return;
    const list = edited[pickerTarget.key];
    if (list.includes(id)) return;
    change(pickerTarget.key, [...list, id].slice(0, MAX_PRIORITY_IDS));
  };

  const saveBadge = {
    idle: t("auxiliary.localConfig"),
    saving: t("auxiliary.saving"),
    saved: t("auxiliary.saved"),
    error: t("auxiliary.saveFailed"),
  }[saveState];
  const listName = (kind: "Pick" | "Ban") => t(kind === "Pick" ? "auxiliary.autoPick" : "auxiliary.autoBan");
  const priority = { edited, locked, saving, change, names, canAdd: catalogue.length > 0, onAdd: setPickerTarget };

  return (
    <section className="page auxiliary-page">
      <div className="aux-workspace">
        <header className="aux-page-header">
          <div>
            <span className="aux-eyebrow">{t("auxiliary.workspace")}</span>
            <h1>{t("auxiliary.title")}</h1>
            <p>{t("auxiliary.desc")}</p>
          </div>
          <div className="aux-header-status">
            <span className={`aux-connection-badge${connected ? " connected" : ""}`}>
              {connected ? <Wifi size={13} aria-hidden="true" /> : <WifiOff size={13} aria-hidden="true" />}
              {t(connected ? "topbar.connected" : "topbar.disconnected")}
            </span>
            <span className={`aux-save-state ${saveState}`}>
              {saving ? <Spinner size={13} /> : <Dot size={13} aria-hidden="true" />}
              {saveBadge}
            </span>
          </div>
        </header>

        <Section look="aux" icon={ShieldCheck} title={t("auxiliary.automationTitle")} desc={t("auxiliary.automationDesc")}>
          <AutomationCards edited={edited} locked={locked} saving={saving} change={change} />
        </Section>

        <Section look="aux" icon={Swords} title={t("auxiliary.championAutomationTitle")} desc={t("auxiliary.championAutomationDesc")}>
          <div className="aux-priority-panels">
            <PriorityPanel kind="Pick" {...priority} />
            <PriorityPanel kind="Ban" {...priority} />
          </div>
        </Section>

        <div className="aux-bottom-grid">
          <Section look="aux" icon={Gamepad2} title={t("auxiliary.practiceTitle")} desc={t("auxiliary.practiceDesc")} compact>
            <PracticeLobbyForm editor={editor} locked={locked} connected={connected} phase={phase} tools={tools} />
          </Section>

          <Section look="aux" icon={Wrench} title={t("auxiliary.tools")} desc={t("auxiliary.toolsDesc")} compact>
            <ClientTools connected={connected} tools={tools} />
          </Section>
        </div>

        <Section look="aux" icon={MessageCircle} title={t("auxiliary.presenceTitle")} desc={t("auxiliary.presenceDesc")}>
          <PresencePanel connected={connected} tools={tools} />
        </Section>
      </div>
      {pickerTarget && (
        <ChampionPicker
          title={t("auxiliary.addChampionTitle", { list: listName(pickerTarget.kind), lane: pickerTarget.label })}
          eyebrow={listName(pickerTarget.kind)}
          champions={catalogue}
          selectedIds={edited[pickerTarget.key]}
          saving={saving}
          onSelect={addChampion}
          onClose={() => setPickerTarget(undefined)}
        />
      )}
    </section>
  );
}
