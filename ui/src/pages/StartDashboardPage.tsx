// The start page: with a client, the summoner over a champion's splash art with rank, the
// last five matches and four quick automation switches; without one, the running clients and
// the connection diagnostics. Below, the embedded career archive.
//
// Three kinds of answer race here and each has its guard: the dashboard load (a newer load, a
// change of client or leaving the page drops it; an "lcu://game" payload applied while it runs
// drops its snapshot answer, but not the payload replayed at subscribe, which came before the
// run), the client list (newest request wins over its three sources) and a switch save (its
// roll-back applies only while its record is shown). Unchanged payloads are
// skipped, except the first one after a failed snapshot load: it clears the game notice.
import { Ban, LoaderCircle, RefreshCw, Swords } from "lucide-react";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { CareerView } from "../career/CareerView";
import { num, records, text } from "../shared/recordReads";
import { ChampionPicker } from "../champions/ChampionPicker";
import { readSnapshot } from "../game/snapshot";
import { followKey } from "../game/useGameSnapshot";
import { ChampionIcon } from "../shared/ChampionIcon";
import {
  getAuxConfig,
  getCareer,
  getGameSnapshot,
  getLcuStatus,
  listChampions,
  listLcuClients,
  selectLcuClient,
  setAuxConfig,
} from "../services/commands";
import { errorText } from "../services/errorText";
import { onLcuGame, type Subscription } from "../services/events";
import { kMissing, phaseLabelKey, platformName, rankText } from "../services/format";
import { splashArtUrl } from "../services/images";
import type { AuxConfig, CareerSummaryDto, ChampionEntry, GameSnapshotDto, LcuClientInfo } from "../services/types";
import { useCommand } from "../services/useCommand";
import {
  backdropChampion,
  recentMatchesOf,
  shownChampion,
  summarize,
  switchedConfig,
  type SwitchChange,
  type SwitchKey,
} from "../start/dashboard";
import type { StartDashboardProps } from "./pageProps";

/** One toast per action: a repeat replaces it. */
export const kToastIds = {
  clientChoice: "start-client-choice",
  refresh: "start-refresh",
  switchSave: "start-switch-save",
  switchSaved: "start-switch-saved",
} as const;

const kNoClients: LcuClientInfo[] = [];

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && !Array.isArray(value);

export function StartDashboardPage({ status, onStatusChange, initialGameId, onOpenCareer }: StartDashboardProps) {
  const { t, i18n } = useTranslation();
  const connected = status.connected === true;
  const key = followKey(connected, status.pid);

  const [career, setCareer] = useState<CareerSummaryDto | undefined>(undefined);
  const [snapshot, setSnapshot] = useState<GameSnapshotDto | undefined>(undefined);
  const [config, setConfig] = useState<AuxConfig | undefined>(undefined);
  const [gameError, setGameError] = useState<string | undefined>(undefined);
  const [automationError, setAutomationError] = useState<string | undefined>(undefined);
  const [loading, setLoading] = useState(connected);
  const [saving, setSaving] = useState<SwitchKey | undefined>(undefined);
  const [picker, setPicker] = useState<"autoPick" | "autoBan" | undefined>(undefined);
  const championsLoad = useCommand(listChampions, []);
  const champions = records<ChampionEntry>(championsLoad.error === undefined ? championsLoad.data : []);

  // A change of client mounts the embedded career afresh (it has no status input of its own);
  // the initial match opens in the first mount only. Disconnecting empties the page at once.
  const [shownKey, setShownKey] = useState(key);
  const [careerMount, setCareerMount] = useState(0);
  if (shownKey !== key) {
    setShownKey(key);
    setCareerMount((n) => n + 1);
    setPicker(undefined);
    if (!connected) {
      setCareer(undefined);
      setSnapshot(undefined);
      setConfig(undefined);
      setGameError(undefined);
      setAutomationError(undefined);
      setLoading(false);
    } else {
      setLoading(true);
    }
  }

  // Every load and action below goes through useCommand: an outcome applies only while the
  // page is mounted and its load is the newest of its kind.
  const clientsLoad = useCommand(
    async () => {
      try {
        return records<LcuClientInfo>(await listLcuClients());
      } catch {
        return [];
      }
    },
    [],
    { auto: false },
  );
  const clients = clientsLoad.data ?? kNoClients;
  const loadClients = clientsLoad.reload;

  // Counts "lcu://game" payloads, so a load can tell that one came while it ran.
  const payloads = useRef(0);
  // The subscription of the current client, told to hand on the next payload after a failure.
  const gameFeed = useRef<Subscription | undefined>(undefined);
  const dashboardLoad = useCommand(
    async () => {
      if (!connected) return undefined;
      setLoading(true);
      setGameError(undefined);
      setAutomationError(undefined);
      const payloadsBefore = payloads.current;
      const replies = await Promise.allSettled([getCareer(0, 4), getGameSnapshot(), getAuxConfig()]);
      return { payloadsBefore, replies };
    },
    [connected],
    {
      auto: false,
      onData: (loaded) => {
        if (!loaded) return;
        const [careerReply, snapshotReply, configReply] = loaded.replies;
        setCareer(careerReply.status === "fulfilled" && isRecord(careerReply.value) ? careerReply.value : undefined);
        if (payloads.current === loaded.payloadsBefore) {
          if (snapshotReply.status === "fulfilled") {
            setSnapshot(readSnapshot(snapshotReply.value));
          } else {
            setSnapshot(undefined);
            setGameError(errorText(snapshotReply.reason));
            gameFeed.current?.forgetLast();
          }
        }
        if (configReply.status === "fulfilled" && isRecord(configReply.value)) {
          setConfig(configReply.value);
        } else {
          setConfig(undefined);
          setAutomationError(configReply.status === "rejected" ? errorText(configReply.reason) : "");
        }
        setLoading(false);
      },
    },
  );
  const loadDashboard = dashboardLoad.reload;

  const startRun = useEffectEvent(() => {
    void loadClients();
    void loadDashboard();
  });
  useEffect(() => {
    startRun();
    if (!key) return;
    let live = true;
    const subscription = onLcuGame((payload, { replayed }) => {
      const next = readSnapshot(payload);
      if (!live || !next) return;
      if (!replayed) payloads.current += 1;
      setSnapshot(next);
      setGameError(undefined);
    });
    gameFeed.current = subscription;
    return () => {
      live = false;
      if (gameFeed.current === subscription) gameFeed.current = undefined;
      subscription.end();
    };
  }, [key]);

  const refreshRun = useCommand(
    async () => {
      if (connected) {
        await loadDashboard();
        return undefined;
      }
      const [next] = await Promise.all([getLcuStatus(), loadClients()]);
      return next;
    },
    [connected, loadClients, loadDashboard],
    {
      auto: false,
      onData: (next) => {
        if (next) onStatusChange(next);
      },
      onError: (failure) => toast.error(errorText(failure), { id: kToastIds.refresh }),
    },
  );
  const refreshing = refreshRun.loading;
  const refresh = refreshRun.reload;

  // The client the running choice asked for.
  const chosenPid = useRef(0);
  const choiceRun = useCommand(
    async () => {
      await selectLcuClient(chosenPid.current);
      return getLcuStatus();
    },
    [],
    { auto: false, onData: onStatusChange, onError: (failure) => toast.error(errorText(failure), { id: kToastIds.clientChoice }) },
  );
  const selecting = choiceRun.loading;
  const chooseClient = (pid: number) => {
    chosenPid.current = pid;
    return choiceRun.reload();
  };

  // The record shown before the running save and the one it sends.
  const pendingSave = useRef<{ previous: AuxConfig; next: AuxConfig } | undefined>(undefined);
  const saveRun = useCommand(
    async () => {
      if (pendingSave.current) await setAuxConfig(pendingSave.current.next);
    },
    [],
    {
      auto: false,
      onData: () => {
        setSaving(undefined);
        toast.success(t("start.automationSaved"), { id: kToastIds.switchSaved });
      },
      onError: (failure) => {
        const { previous, next } = pendingSave.current ?? {};
        setConfig((shown) => (shown === next && previous ? previous : shown));
        setSaving(undefined);
        toast.error(errorText(failure), { id: kToastIds.switchSave });
      },
    },
  );
  const save = (mark: SwitchKey, change: SwitchChange) => {
    if (!config || saving) return;
    const previous = config;
    const next = switchedConfig(previous, change);
    pendingSave.current = { previous, next };
    setConfig(next);
    setSaving(mark);
    return saveRun.reload();
  };

  const careerView = (
    <section className="start-career-section">
      <CareerView
        key={careerMount}
        embedded
        initialGameId={careerMount === 0 ? initialGameId : undefined}
        onOpenCareer={(name, gameId) => onOpenCareer(name, { route: "start", gameId })}
      />
    </section>
  );

  const diagnostics = (className: string) =>
    status.error ? (
      <details className={className}>
        <summary>{t("start.diagnostics")}</summary>
        <dl>
          <div>
            <dt>{t("start.pid")}</dt>
            <dd>{status.pid === null || status.pid === undefined ? kMissing : String(status.pid)}</dd>
          </div>
          <div>
            <dt>{t("start.port")}</dt>
            <dd>{status.port === null || status.port === undefined ? kMissing : String(status.port)}</dd>
          </div>
          <div>
            <dt>{t("start.platform")}</dt>
            <dd>{platformName(status.platform)}</dd>
          </div>
        </dl>
        <p className="start-diagnostics-error">{text(status.error)}</p>
      </details>
    ) : null;

  if (!connected) {
    return (
      <section className="page start-dashboard-page">
        <div className="start-dashboard-merged">
          <div className="start-disconnected">
            <div className="start-disconnected-glow" aria-hidden="true" />
            <span className="start-eyebrow">{t("start.overview")}</span>
            <h1 className="start-disconnected-title">{t("start.disconnectedTitle")}</h1>
            <p className="start-disconnected-desc">{t("start.disconnectedDesc")}</p>
            <button
              type="button"
              className="start-disconnected-refresh"
              disabled={refreshing}
              onClick={() => void refresh()}
            >
              <RefreshCw size={14} className={refreshing ? "is-spinning" : undefined} aria-hidden="true" />
              <span>{t("start.detectAgain")}</span>
            </button>
            {clients.length > 0 && (
              <div className="start-client-list">
                <span className="start-client-list-title">{t("start.selectClient")}</span>
                {clients.map((client, i) => (
                  <button
                    key={`${String(client.pid)}:${i}`}
                    type="button"
                    className="start-client-button"
                    disabled={selecting}
                    onClick={() => void chooseClient(client.pid)}
                  >
                    <span>{`${platformName(client.platform, t("start.unknownPlatform"))} · PID ${String(client.pid)}`}</span>
                    <small>{t("start.connect")}</small>
                  </button>
                ))}
              </div>
            )}
            {diagnostics("start-diagnostics")}
          </div>
          {careerView}
        </div>
      </section>
    );
  }

  const recent = recentMatchesOf(career);
  const summary = summarize(recent);
  const name = text(career?.profile?.displayName) || text(status.summonerName) || t("start.summonerFallback");
  const phase = t(phaseLabelKey(snapshot?.phase ?? "None"));
  const line = [
    platformName(status.platform, t("start.unknownPlatform")),
    ...(career ? [t("start.level", { level: num(career.profile?.summonerLevel) })] : []),
    t("start.currentPhase", { phase }),
  ].join(" · ");
  const busy = loading || refreshing;
  const stats = [
    [t("career.solo"), career ? rankText(career.rank?.solo, t("career.unranked"), i18n.language) : kMissing],
    [t("start.recentFive"), career ? t("start.recordShort", { wins: summary.wins, losses: summary.losses }) : kMissing],
    [t("start.recentWinRate"), career ? `${summary.winRate}%` : kMissing],
    [t("start.recentKda"), career ? summary.kda.toFixed(2) : kMissing],
  ];

  return (
    <section className="page start-dashboard-page">
      <div className="start-dashboard-merged">
        <div className="start-dashboard">
          <div className="start-dashboard-hero">
            <Backdrop championId={backdropChampion(snapshot, recent)} />
            <div className="start-dashboard-shade" aria-hidden="true" />
            <div className="start-dashboard-heading">
              <div>
                <span className="start-eyebrow">{t("start.overview")}</span>
                <h1 className="start-dashboard-title">{t("start.welcome", { name })}</h1>
                <p className="start-dashboard-line">{line}</p>
              </div>
              <button
                type="button"
                className="start-dashboard-icon-btn"
                aria-label={t("common.refresh")}
                title={t("common.refresh")}
                disabled={busy}
                onClick={() => void refresh()}
              >
                <RefreshCw size={15} className={busy ? "is-spinning" : undefined} aria-hidden="true" />
              </button>
            </div>
            <div className="start-dashboard-stats">
              {stats.map(([label, value]) => (
                <div key={label} className="start-dashboard-stat">
                  <span>{label}</span>
                  <strong>{value}</strong>
                </div>
              ))}
            </div>
          </div>
          {gameError !== undefined && (
            <div className="start-dashboard-notice">{`${t("start.gameLoadFailed")} · ${gameError}`}</div>
          )}
          <div className="start-dashboard-tools">
            <section className="start-dashboard-automation">
              <h2 className="start-dashboard-section-title">{t("start.automation")}</h2>
              {config ? (
                <div className="start-dashboard-automation-grid">
                  <Toggle
                    label={t("start.autoAccept")}
                    on={config.autoAccept === true}
                    saving={saving === "autoAccept"}
                    disabled={saving !== undefined}
                    onChange={(on) => void save("autoAccept", { key: "autoAccept", on })}
                  />
                  {(["autoPick", "autoBan"] as const).map((which) => (
                    <ChampionAction
                      key={which}
                      which={which}
                      config={config}
                      champions={champions}
                      saving={saving === which}
                      disabled={saving !== undefined}
                      onOpen={() => setPicker(which)}
                    />
                  ))}
                  <Toggle
                    label={t("start.autoSwap")}
                    on={config.autoAcceptCeilSwap === true && config.autoAcceptChampTrade === true}
                    saving={saving === "autoSwap"}
                    disabled={saving !== undefined}
                    onChange={(on) => void save("autoSwap", { key: "autoSwap", on })}
                  />
                </div>
              ) : automationError !== undefined && !loading ? (
                <button type="button" className="start-dashboard-text-action" onClick={() => void loadDashboard()}>
                  {`${t("start.automationLoadFailed")} · ${t("start.retry")}`}
                </button>
              ) : (
                <span className="start-dashboard-loading">{t("common.loading")}</span>
              )}
            </section>
            {diagnostics("start-diagnostics connected")}
          </div>
        </div>
        {careerView}
      </div>
      {picker && config && (
        <ChampionPicker
          title={t(picker === "autoPick" ? "start.pickChampionTitle" : "start.banChampionTitle")}
          eyebrow={t("start.automation")}
          champions={champions}
          selectedIds={shownChampion(config, picker) > 0 ? [shownChampion(config, picker)] : []}
          saving={saving !== undefined}
          clearLabel={t(picker === "autoPick" ? "start.disableAutoPick" : "start.disableAutoBan")}
          onClose={() => setPicker(undefined)}
          onSelect={(championId) => {
            setPicker(undefined);
            void save(picker, { key: picker, championId });
          }}
          onClear={() => {
            setPicker(undefined);
            void save(picker, { key: picker, championId: undefined });
          }}
        />
      )}
    </section>
  );
}

/** The splash art; a load error hides it until the champion changes. */
function Backdrop({ championId }: { championId: number }) {
  const [failed, setFailed] = useState<number | undefined>(undefined);
  if (championId <= 0 || failed === championId) return null;
  return (
    <img
      className="start-dashboard-backdrop"
      src={splashArtUrl(championId)}
      alt=""
      decoding="async"
      onError={() => setFailed(championId)}
    />
  );
}

interface ToggleProps {
  label: string;
  on: boolean;
  saving: boolean;
  disabled: boolean;
  onChange: (on: boolean) => void;
}

function Toggle({ label, on, saving, disabled, onChange }: ToggleProps) {
  return (
    <label className={`start-dashboard-toggle${on ? " active" : ""}`}>
      <span className="start-dashboard-toggle-label">{label}</span>
      <span className={`start-dashboard-switch${on ? " active" : ""}`}>
        <input type="checkbox" checked={on} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
        <span>
          <span>{saving && <LoaderCircle size={8} className="is-spinning" aria-hidden="true" />}</span>
        </span>
      </span>
    </label>
  );
}

interface ChampionActionProps {
  which: "autoPick" | "autoBan";
  config: AuxConfig;
  champions: readonly ChampionEntry[];
  saving: boolean;
  disabled: boolean;
  onOpen: () => void;
}

function ChampionAction({ which, config, champions, saving, disabled, onOpen }: ChampionActionProps) {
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
      title={label}
      disabled={disabled}
      onClick={onOpen}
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
      {saving && <LoaderCircle size={13} className="start-dashboard-champion-saving is-spinning" aria-hidden="true" />}
    </button>
  );
}
