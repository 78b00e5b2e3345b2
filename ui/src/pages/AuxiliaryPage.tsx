// The page of route "auxiliary": the automation and practice-lobby settings (the whole stored
// record, saved on every change) and the one-shot client tools.
import {
  Ban,
  ChevronLeft,
  ChevronRight,
  CircleCheck,
  Dot,
  Gamepad2,
  LoaderCircle,
  MessageCircle,
  Plus,
  RefreshCw,
  ShieldCheck,
  Swords,
  TimerReset,
  Trophy,
  Undo2,
  UserCog,
  Wifi,
  WifiOff,
  Wrench,
  X,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useMemo, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { delayValue, redact, useAuxEditor, type AuxEditor } from "../auxiliary/auxEditor";
import { toolErrorMessage } from "../auxiliary/toolErrors";
import { championsOf } from "../champions/catalogue";
import { ChampionPicker } from "../champions/ChampionPicker";
import { MAX_PRIORITY_IDS } from "../shared/auxConfigClean";
import { CachedAssetImage } from "../shared/CachedAssetImage";
import {
  getGameSnapshot,
  listChampions,
  toolCreatePracticeLobby,
  toolPlayAgain,
  toolReconnect,
  toolRemoveChallengeTokens,
  toolRestartUx,
  toolSetAvailability,
  toolSetStatusMessage,
} from "../services/commands";
import { errorText } from "../services/errorText";
import { onLcuGame } from "../services/events";
import { phaseLabelKey } from "../services/format";
import { championIconUrl } from "../services/images";
import type { AuxConfig } from "../services/types";
import { useCommand } from "../services/useCommand";
import type { StatusOnlyProps } from "./pageProps";

type BoolKey = {
  [K in keyof AuxConfig]-?: AuxConfig[K] extends boolean | undefined ? K : never;
}[keyof AuxConfig];
type ListKind = "Pick" | "Ban";
type ListKey = `auto${ListKind}${"Default" | "Top" | "Jug" | "Mid" | "Bot" | "Sup"}`;

const kRows: { suffix: "Default" | "Top" | "Jug" | "Mid" | "Bot" | "Sup"; label: string }[] = [
  { suffix: "Default", label: "auxiliary.default" },
  { suffix: "Top", label: "start.positions.top" },
  { suffix: "Jug", label: "start.positions.jungle" },
  { suffix: "Mid", label: "start.positions.middle" },
  { suffix: "Bot", label: "start.positions.bottom" },
  { suffix: "Sup", label: "start.positions.utility" },
];

const kCards: { key: BoolKey; icon: LucideIcon; title: string; desc: string; delay?: boolean }[] = [
  { key: "autoAccept", icon: CircleCheck, title: "auxiliary.autoAccept", desc: "auxiliary.autoAcceptDesc", delay: true },
  { key: "autoReconnect", icon: RefreshCw, title: "auxiliary.autoReconnect", desc: "auxiliary.autoReconnectDesc" },
  { key: "autoComplete", icon: TimerReset, title: "auxiliary.autoComplete", desc: "auxiliary.autoCompleteDesc" },
  { key: "autoAcceptCeilSwap", icon: UserCog, title: "auxiliary.acceptCeilSwap", desc: "auxiliary.acceptCeilSwapDesc" },
  { key: "autoAcceptChampTrade", icon: Swords, title: "auxiliary.acceptChampTrade", desc: "auxiliary.acceptChampTradeDesc" },
];

const kAvailabilities = ["chat", "away", "offline"] as const;
type Availability = (typeof kAvailabilities)[number];

const kStatusMax = 256;
const kLobbyNameMax = 64;
const kLobbyPasswordMax = 128;

/** At most `max` UTF-16 code units, never ending in half of a surrogate pair. */
function cutText(value: string, max: number): string {
  if (value.length <= max) return value;
  const cut = value.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

function Section(props: { icon: LucideIcon; title: string; desc: string; compact?: boolean; children: ReactNode }) {
  const Icon = props.icon;
  return (
    <section className={`aux-section${props.compact ? " compact" : ""}`}>
      <header className="aux-section-header">
        <span className="aux-section-icon">
          <Icon size={16} aria-hidden="true" />
        </span>
        <div>
          <h2>{props.title}</h2>
          <p>{props.desc}</p>
        </div>
      </header>
      {props.children}
    </section>
  );
}

function Toggle(props: { label: string; checked: boolean; disabled: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className={`aux-toggle${props.checked ? " active" : ""}`}>
      <input
        type="checkbox"
        aria-label={props.label}
        checked={props.checked}
        disabled={props.disabled}
        onChange={(event) => props.onChange(event.target.checked)}
      />
      <span>
        <span />
      </span>
    </label>
  );
}

function DelayControl(props: { label: string; value: number; max: number; disabled: boolean; onChange: (value: number) => void }) {
  return (
    <label className="aux-delay-control">
      <span>{props.label}</span>
      <input
        type="number"
        min={0}
        max={props.max}
        value={props.value}
        disabled={props.disabled}
        onChange={(event) => props.onChange(delayValue(event.target.value, props.max))}
      />
      <span>s</span>
    </label>
  );
}

interface PickerTarget {
  key: ListKey;
  label: string;
  kind: ListKind;
}

export function AuxiliaryPage({ status }: StatusOnlyProps) {
  const { t } = useTranslation();
  const editor: AuxEditor = useAuxEditor();
  const { edited, saveState } = editor;
  const champions = useCommand(() => listChampions().then(championsOf), []);
  const catalogue = useMemo(() => champions.data ?? [], [champions.data]);
  const names = useMemo(() => new Map(catalogue.map((c) => [c.id, c.name])), [catalogue]);
  const [statusText, setStatusText] = useState("");
  const [availability, setAvailability] = useState<Availability | undefined>(undefined);
  const [runningTool, setRunningTool] = useState<string | undefined>(undefined);
  const [pickerTarget, setPickerTarget] = useState<PickerTarget | undefined>(undefined);

  const connected = status.connected;
  const pid = status.pid ?? null;
  // The phase of the client this status names; any other client's phase counts as "None".
  const clientKey = connected ? `pid:${pid ?? ""}` : "";
  const [phaseOf, setPhaseOf] = useState<{ key: string; phase: string }>({ key: "", phase: "None" });
  const phase = connected && phaseOf.key === clientKey ? phaseOf.phase : "None";
  useEffect(() => {
    if (!clientKey) return;
    let gone = false;
    const take = (snapshot: unknown) => {
      if (gone) return;
      const value = snapshot !== null && typeof snapshot === "object" ? (snapshot as { phase?: unknown }).phase : undefined;
      setPhaseOf({ key: clientKey, phase: typeof value === "string" && value ? value : "None" });
    };
    getGameSnapshot().then(take, () => take(null));
    const sub = onLcuGame(take);
    return () => {
      gone = true;
      sub.end();
    };
  }, [clientKey]);

  const saving = saveState === "saving";
  // The first load ends when both the record and the catalogue have settled.
  const locked = editor.loading || champions.loading || !editor.readable;
  const controlsDisabled = locked || saving;
  const toolBusy = runningTool !== undefined;
  const toolsDisabled = !connected || toolBusy;
  const practiceAllowed = connected && (phase === "None" || phase === "Lobby");

  const change = <K extends keyof AuxConfig>(key: K, value: AuxConfig[K]) => editor.change({ ...edited, [key]: value });

  const moveChip = (key: ListKey, index: number, by: number) => {
    const list = [...edited[key]];
    const other = index + by;
    if (other < 0 || other >= list.length) return;
    [list[index], list[other]] = [list[other], list[index]];
    change(key, list);
  };
  const removeChip = (key: ListKey, index: number) => change(key, edited[key].filter((_, i) => i !== index));
  const addChampion = (id: number) => {
    if (!pickerTarget) return;
    const list = edited[pickerTarget.key];
    if (list.includes(id)) return;
    change(pickerTarget.key, [...list, id].slice(0, MAX_PRIORITY_IDS));
  };

  /** Runs one client tool; `before` may stop it without a toast of its own (it made one). */
  const runTool = async (id: string, success: string, call: () => Promise<unknown>, before?: () => Promise<boolean>) => {
    if (!connected) {
      toast.error(t("auxiliary.needClient"));
      return false;
    }
    setRunningTool(id);
    try {
      if (before && !(await before())) return false;
      await call();
      toast.success(success);
      return true;
    } catch (failure) {
      toast.error(redact(toolErrorMessage(errorText(failure), t), editor.secrets()));
      return false;
    } finally {
      setRunningTool(undefined);
    }
  };

  const tools: { id: string; icon: LucideIcon; title: string; desc: string; warning: boolean; call: () => Promise<unknown>; done: string }[] = [
    { id: "reconnect", icon: RefreshCw, title: "auxiliary.reconnect", desc: "auxiliary.reconnectDesc", warning: false, call: toolReconnect, done: "auxiliary.reconnected" },
    { id: "lobby", icon: Undo2, title: "auxiliary.playAgain", desc: "auxiliary.playAgainDesc", warning: false, call: toolPlayAgain, done: "auxiliary.playedAgain" },
    { id: "restart", icon: Wrench, title: "auxiliary.restartUx", desc: "auxiliary.restartUxDesc", warning: true, call: toolRestartUx, done: "auxiliary.restarted" },
    { id: "tokens", icon: Trophy, title: "auxiliary.removeTokens", desc: "auxiliary.removeTokensDesc", warning: true, call: toolRemoveChallengeTokens, done: "auxiliary.tokensRemoved" },
  ];

  const saveBadge = {
    idle: t("auxiliary.localConfig"),
    saving: t("auxiliary.saving"),
    saved: t("auxiliary.saved"),
    error: t("auxiliary.saveFailed"),
  }[saveState];

  const readiness = !connected
    ? t("auxiliary.practiceNeedsClient")
    : practiceAllowed
      ? t("auxiliary.practiceReady")
      : t("auxiliary.practiceBlocked", { phase: t(phaseLabelKey(phase)) });

  const priorityPanel = (kind: ListKind) => {
    const switchKey: BoolKey = kind === "Pick" ? "autoPick" : "autoBan";
    const heading = t(kind === "Pick" ? "auxiliary.autoPick" : "auxiliary.autoBan");
    const on = Boolean(edited[switchKey]);
    return (
      <div className={`aux-priority-panel ${kind.toLowerCase()}${on ? " active" : ""}`}>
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
          <Toggle label={heading} checked={on} disabled={controlsDisabled} onChange={(v) => change(switchKey, v)} />
        </header>
        <div className="aux-priority-list">
          {kRows.map((row) => {
            const key = `auto${kind}${row.suffix}` as ListKey;
            const ids = edited[key];
            const label = t(row.label);
            return (
              <div key={key} className="aux-priority-row" data-list={key}>
                <span className="aux-priority-label">{label}</span>
                <div className="aux-champion-queue">
                  {ids.length === 0 && <span className="aux-priority-empty">{t("auxiliary.noChampionConfigured")}</span>}
                  {ids.map((id, index) => (
                    <span key={id} className="aux-champion-chip">
                      <small>{index + 1}</small>
                      <CachedAssetImage assetKind="champion" assetId={id} remoteUrl={championIconUrl(id)} width={30} height={30} />
                      <span>{names.get(id) ?? String(id)}</span>
                      <span className="aux-chip-actions">
                        <button
                          type="button"
                          aria-label={t("auxiliary.moveEarlier")}
                          disabled={controlsDisabled || index === 0}
                          onClick={() => moveChip(key, index, -1)}
                        >
                          <ChevronLeft size={12} aria-hidden="true" />
                        </button>
                        <button
                          type="button"
                          aria-label={t("auxiliary.moveLater")}
                          disabled={controlsDisabled || index === ids.length - 1}
                          onClick={() => moveChip(key, index, 1)}
                        >
                          <ChevronRight size={12} aria-hidden="true" />
                        </button>
                        <button
                          type="button"
                          aria-label={t("auxiliary.removeChampion")}
                          disabled={controlsDisabled}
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
                    disabled={controlsDisabled || ids.length >= MAX_PRIORITY_IDS || catalogue.length === 0}
                    onClick={() => setPickerTarget({ key, label, kind })}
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
  };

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
              {saving ? <LoaderCircle size={13} className="spinning" aria-hidden="true" /> : <Dot size={13} aria-hidden="true" />}
              {saveBadge}
            </span>
          </div>
        </header>

        <Section icon={ShieldCheck} title={t("auxiliary.automationTitle")} desc={t("auxiliary.automationDesc")}>
          <div className="aux-automation-grid">
            {kCards.map((card) => {
              const Icon = card.icon;
              const on = Boolean(edited[card.key]);
              return (
                <article key={card.key} className={`aux-automation-card${on ? " active" : ""}`} data-setting={card.key}>
                  <div className="aux-automation-card-head">
                    <Icon size={16} aria-hidden="true" />
                    <Toggle label={t(card.title)} checked={on} disabled={controlsDisabled} onChange={(v) => change(card.key, v)} />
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
        </Section>

        <Section icon={Swords} title={t("auxiliary.championAutomationTitle")} desc={t("auxiliary.championAutomationDesc")}>
          <div className="aux-priority-panels">
            {priorityPanel("Pick")}
            {priorityPanel("Ban")}
          </div>
        </Section>

        <div className="aux-bottom-grid">
          <Section icon={Gamepad2} title={t("auxiliary.practiceTitle")} desc={t("auxiliary.practiceDesc")} compact>
            <form className="aux-practice-form" onSubmit={(event) => event.preventDefault()}>
              <label>
                <span className="aux-field-label">{t("auxiliary.lobbyName")}</span>
                <input
                  name="lobbyName"
                  value={edited.lobbyName}
                  maxLength={kLobbyNameMax}
                  disabled={controlsDisabled}
                  onChange={(event) => editor.edit({ ...edited, lobbyName: cutText(event.target.value, kLobbyNameMax) })}
                  onBlur={() => editor.change(edited)}
                />
              </label>
              <label>
                <span className="aux-field-label">{t("auxiliary.lobbyPassword")}</span>
                <input
                  name="lobbyPassword"
                  type="password"
                  autoComplete="off"
                  value={edited.lobbyPassword}
                  maxLength={kLobbyPasswordMax}
                  placeholder={t("auxiliary.optional")}
                  disabled={controlsDisabled}
                  onChange={(event) => editor.edit({ ...edited, lobbyPassword: cutText(event.target.value, kLobbyPasswordMax) })}
                  onBlur={() => editor.change(edited)}
                />
              </label>
              <p className="aux-password-notice">{t("auxiliary.lobbyPasswordNotice")}</p>
              <p className={`aux-practice-state${practiceAllowed ? " ready" : ""}`}>{readiness}</p>
              <button
                type="button"
                className="aux-primary-action"
                disabled={!practiceAllowed || toolBusy}
                onClick={() =>
                  void runTool("practice", t("auxiliary.createdLobby"), toolCreatePracticeLobby, editor.flush)
                }
              >
                {runningTool === "practice" ? (
                  <LoaderCircle size={15} className="spinning" aria-hidden="true" />
                ) : (
                  <Gamepad2 size={15} aria-hidden="true" />
                )}
                {t("auxiliary.createLobby")}
              </button>
            </form>
          </Section>

          <Section icon={Wrench} title={t("auxiliary.tools")} desc={t("auxiliary.toolsDesc")} compact>
            <div className="aux-tool-grid">
              {tools.map((tool) => {
                const Icon = tool.icon;
                return (
                  <button
                    key={tool.id}
                    type="button"
                    className={`aux-tool-action${tool.warning ? " warning" : ""}`}
                    data-tool={tool.id}
                    disabled={toolsDisabled}
                    onClick={() => void runTool(tool.id, t(tool.done), tool.call)}
                  >
                    {runningTool === tool.id ? (
                      <LoaderCircle size={16} className="spinning" aria-hidden="true" />
                    ) : (
                      <Icon size={16} aria-hidden="true" />
                    )}
                    <strong>{t(tool.title)}</strong>
                    <small>{t(tool.desc)}</small>
                  </button>
                );
              })}
            </div>
          </Section>
        </div>

        <Section icon={MessageCircle} title={t("auxiliary.presenceTitle")} desc={t("auxiliary.presenceDesc")}>
          <div className="aux-presence-layout">
            <div>
              <span className="aux-field-label">{t("auxiliary.availability")}</span>
              <div className="aux-segmented">
                {kAvailabilities.map((value) => (
                  <button
                    key={value}
                    type="button"
                    className={availability === value ? "active" : ""}
                    data-availability={value}
                    disabled={toolsDisabled}
                    onClick={() =>
                      void runTool(`availability-${value}`, t("auxiliary.availabilitySet"), () => toolSetAvailability(value)).then(
                        (done) => done && setAvailability(value),
                      )
                    }
                  >
                    <span className={`aux-presence-dot ${value}`} />
                    {t(`auxiliary.availability_${value}`)}
                  </button>
                ))}
              </div>
            </div>
            <div className="aux-status-field">
              <label>
                <span className="aux-field-label">{t("auxiliary.statusMessage")}</span>
                <input
                  value={statusText}
                  maxLength={kStatusMax}
                  placeholder={t("auxiliary.statusPlaceholder")}
                  disabled={toolsDisabled}
                  onChange={(event) => setStatusText(cutText(event.target.value, kStatusMax))}
                />
              </label>
              <span className="aux-status-counter">
                {statusText.length}/{kStatusMax}
              </span>
              <button
                type="button"
                disabled={toolsDisabled}
                onClick={() => void runTool("status", t("auxiliary.statusSet"), () => toolSetStatusMessage(statusText))}
              >
                {runningTool === "status" && <LoaderCircle size={13} className="spinning" aria-hidden="true" />}
                {t("auxiliary.apply")}
              </button>
            </div>
          </div>
        </Section>
      </div>
      {pickerTarget && (
        <ChampionPicker
          title={t("auxiliary.addChampionTitle", { lane: pickerTarget.label })}
          eyebrow={t(pickerTarget.kind === "Pick" ? "auxiliary.autoPick" : "auxiliary.autoBan")}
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
