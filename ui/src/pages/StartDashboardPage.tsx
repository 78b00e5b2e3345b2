// The start page: with a client, the summoner over a champion's splash art with rank, the
// last five matches and four quick automation switches; without one, the running clients and
// the connection diagnostics. Below, the embedded career archive. The loads and their race
// guards are start/useDashboard's.
import { useTranslation } from "react-i18next";
import { CareerView } from "../career/CareerView";
import { ChampionPicker } from "../champions/ChampionPicker";
import { num, text } from "../shared/recordReads";
import { kMissing, phaseLabelKey, platformName, rankText } from "../services/format";
import { DashboardHero } from "../start/DashboardHero";
import { backdropChampion, recentMatchesOf, shownChampion, summarize } from "../start/dashboard";
import { Diagnostics } from "../start/Diagnostics";
import { DisconnectedPanel } from "../start/DisconnectedPanel";
import { QuickSwitches } from "../start/QuickSwitches";
import { useDashboard } from "../start/useDashboard";
import type { StartDashboardProps } from "./pageProps";
import "../start/start.css";

export function StartDashboardPage({ status, onStatusChange, initialGameId, onOpenCareer }: StartDashboardProps) {
  const { t, i18n } = useTranslation();
  const d = useDashboard(status, onStatusChange);
  const { career, config, picker, saving } = d;

  const careerView = (
    <section className="start-career-section">
      <CareerView
        key={d.careerMount}
        embedded
        initialGameId={d.careerMount === 0 ? initialGameId : undefined}
        onOpenCareer={(name, gameId) => onOpenCareer(name, { route: "start", gameId })}
      />
    </section>
  );

  if (!d.connected) {
    return (
      <section className="page start-dashboard-page">
        <div className="start-dashboard-merged">
          <DisconnectedPanel
            status={status}
            clients={d.clients}
            refreshing={d.refreshing}
            onRefresh={() => void d.refresh()}
            selecting={d.selecting}
            onChoose={(pid) => void d.chooseClient(pid)}
          />
          {careerView}
        </div>
      </section>
    );
  }

  const recent = recentMatchesOf(career);
  const summary = summarize(recent);
  const name = text(career?.profile?.displayName) || text(status.summonerName) || t("start.summonerFallback");
  const phase = t(phaseLabelKey(d.snapshot?.phase ?? "None"));
  const line = [
    platformName(status.platform, t("start.unknownPlatform")),
    ...(career ? [t("start.level", { level: num(career.profile?.summonerLevel) })] : []),
    t("start.currentPhase", { phase }),
  ].join(" · ");
  const stats = [
    [t("career.solo"), career ? rankText(career.rank?.solo, t("career.unranked"), i18n.language) : kMissing],
    [t("start.recentFive"), career ? t("start.recordShort", { wins: summary.wins, losses: summary.losses }) : kMissing],
    [t("start.recentWinRate"), career ? `${summary.winRate}%` : kMissing],
    [t("start.recentKda"), career ? summary.kda.toFixed(2) : kMissing],
  ] as const;

  return (
    <section className="page start-dashboard-page">
      <div className="start-dashboard-merged">
        <div className="start-dashboard">
          <DashboardHero
            backdropChampion={backdropChampion(d.snapshot, recent)}
            name={name}
            line={line}
            busy={d.loading || d.refreshing}
            onRefresh={() => void d.refresh()}
            stats={stats}
          />
          {d.gameError !== undefined && (
            <div className="start-dashboard-notice">{`${t("start.gameLoadFailed")} · ${d.gameError}`}</div>
          )}
          <div className="start-dashboard-tools">
            <section className="start-dashboard-automation">
              <h2 className="start-dashboard-section-title">{t("start.automation")}</h2>
              {config ? (
                <QuickSwitches
                  config={config}
                  champions={d.champions}
                  saving={saving}
                  onSave={(mark, change) => void d.save(mark, change)}
                  onOpenPicker={d.setPicker}
                />
              ) : d.automationError !== undefined && !d.loading ? (
                <button type="button" className="start-dashboard-text-action" onClick={() => void d.loadDashboard()}>
                  {`${t("start.automationLoadFailed")} · ${t("start.retry")}`}
                </button>
              ) : (
                <span className="start-dashboard-loading">{t("common.loading")}</span>
              )}
            </section>
            <Diagnostics status={status} className="start-diagnostics connected" />
          </div>
        </div>
        {careerView}
      </div>
      {picker && config && (
        <ChampionPicker
          title={t(picker === "autoPick" ? "start.pickChampionTitle" : "start.banChampionTitle")}
          eyebrow={t("start.automation")}
          champions={d.champions}
          selectedIds={shownChampion(config, picker) > 0 ? [shownChampion(config, picker)] : []}
          saving={saving !== undefined}
          clearLabel={t(picker === "autoPick" ? "start.disableAutoPick" : "start.disableAutoBan")}
          onClose={() => d.setPicker(undefined)}
          onSelect={(championId) => {
            d.setPicker(undefined);
            void d.save(picker, { key: picker, championId });
          }}
          onClear={() => {
            d.setPicker(undefined);
            void d.save(picker, { key: picker, championId: undefined });
          }}
        />
      )}
    </section>
  );
}
