// The career archive of one player as the local career database holds it: profile and ranks,
// filters, a paged match list and the match detail dialog. Every figure comes from the career
// commands; the view never reads the League client itself.
//
// Three kinds of request run here, each "newest wins" (useCommand): the first load (by name),
// the page reloads (by puuid, filters and page) and the match detail. An answer of an
// overtaken request, or one arriving after the view has gone, changes nothing.
import { useCallback, useEffect, useEffectEvent, useId, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { getCareerPage, getMatchDetail, refreshCareer } from "./commands";
import { errorText } from "../services/errorText";
import { useAnnouncement } from "../shared/announcer";
import { useEvent, kEvents } from "../services/events";
import { formatKda, formatMatchTime, kMissing, rankText, winRatePercent } from "../services/format";
import { kBlankImage, profileIconUrl } from "../services/images";
import type { CareerMatchDto, CareerPageDto, RankQueueDto } from "../services/types";
import { useCommand } from "../services/useCommand";
import { useCatalogMaps } from "./catalogs";
import { MatchDetailModal } from "./MatchDetailModal";
import { MatchRow, matchRowTexts } from "./MatchRow";
import { kPageSizes, pageButtons, pageCount } from "./paging";
import { inactiveButton, inactiveProps } from "../shared/inactive";
import { num, openableGameId, records, text } from "../shared/recordReads";
import "./career.css";

export const kQueueFilters = ["all", "solo", "flex", "aram", "normal"] as const;
export const kResultFilters = [
  ["all", "career.allResults"],
  ["win", "career.onlyWins"],
  ["loss", "career.onlyLosses"],
  ["remake", "career.onlyRemakes"],
] as const;

/** After Refresh answers, the backend's sync has had a moment to store the first page. */
export const kRefreshReloadDelayMs = 800;

export interface CareerViewProps {
  name?: string;
  initialGameId?: number;
  initialPageSize?: number;
  onResolved?: (displayName: string) => void;
  onOpenCareer: (name: string, gameId: number) => void;
  embedded?: boolean;
}

interface FirstAnswer {
  key: string;
  reply: CareerPageDto;
}

function isPageSize(value: unknown): value is number {
  return (kPageSizes as readonly unknown[]).includes(value);
}

/** Texts that mean "no client and nothing stored" get the friendly prompt instead. */
function emptyStateLine(error: string | undefined): string | undefined {
  if (!error || /\[disconnected\]|undefined|not connected/.test(error)) return undefined;
  return error;
}

export function CareerView({
  name,
  initialGameId,
  initialPageSize = 5,
  onResolved,
  onOpenCareer,
  embedded = false,
}: CareerViewProps) {
  const { t, i18n } = useTranslation();
  const catalogs = useCatalogMaps();
  const rowTexts = useMemo(() => matchRowTexts(t, i18n.language), [t, i18n.language]);
  // An effect event: a caller's inline function must not restart the first load on every render.
  const announceResolved = useEffectEvent((displayName: string) => onResolved?.(displayName));
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const firstSize = isPageSize(initialPageSize) ? initialPageSize : 5;
  const [puuid, setPuuid] = useState<string | undefined>(undefined);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(firstSize);
  const fieldId = useId();
  const [queue, setQueue] = useState("all");
  const [result, setResult] = useState("all");
  const [refreshing, setRefreshing] = useState(false);
  const [actionError, setActionError] = useState<string | undefined>(undefined);
  const [selected, setSelected] = useState<number | undefined>(openableGameId(initialGameId));
  // The latest page and puuid for the refresh timer and reloadPage, which outlive their render.
  // A layout effect keeps them current before any passive effect or event runs.
  const pageRef = useRef(page);
  const puuidRef = useRef(puuid);
  useLayoutEffect(() => {
    pageRef.current = page;
    puuidRef.current = puuid;
  });

  // ---- first load: by name (or the current summoner), page 1, no filters ----
  const firstKey = JSON.stringify([name ?? null, firstSize]);
  const first = useCommand<FirstAnswer>(
    async () => ({
      key: firstKey,
      reply: await getCareerPage({ name, page: 1, pageSize: firstSize, queue: "all", result: "all" }),
    }),
    [firstKey, name, firstSize],
  );
  const firstPage = first.data?.key === firstKey ? first.data.reply : undefined;

  // ---- reloads: whenever the puuid, the page or a filter changes ----
  const pageLoad = useCommand<CareerPageDto>(
    () => getCareerPage({ targetPuuid: puuid, page, pageSize, queue, result }),
    [puuid, page, pageSize, queue, result],
    { auto: puuid !== undefined },
  );
  const reloadPageLoad = pageLoad.reload;
  const setPageLoad = pageLoad.set;
  const reloadPage = useCallback(() => {
    if (puuidRef.current === undefined) return;
    setActionError(undefined);
    void reloadPageLoad();
  }, [reloadPageLoad]);

  // The state below is adjusted during render when what it follows changes (React re-renders
  // at once, before anything is shown), not in effects that would show one stale frame first.
  // A new name or page size starts over; the loads of the old player are dropped.
  const [startedKey, setStartedKey] = useState(firstKey);
  if (startedKey !== firstKey) {
    setStartedKey(firstKey);
    setPageLoad(undefined);
    setPuuid(undefined);
    setPage(1);
    setPageSize(firstSize);
    setQueue("all");
    setResult("all");
    setActionError(undefined);
  }

  // A new first answer names the player (puuid) and the page shown; its refresh starts below.
  const [appliedFirst, setAppliedFirst] = useState<FirstAnswer | undefined>(undefined);
  const firstAnswer = first.data;
  if (firstAnswer && firstAnswer.key === firstKey && firstAnswer !== appliedFirst) {
    setAppliedFirst(firstAnswer);
    const reply = firstAnswer.reply && typeof firstAnswer.reply === "object" ? firstAnswer.reply : {};
    const resolved = text(reply.profile?.puuid) || undefined;
    setPuuid(resolved);
    setPage(num(reply.page) >= 1 ? num(reply.page) : 1);
    if (resolved) setRefreshing(true);
  }

  // Each refresh start takes a number; only the newest one's end switches the flag off.
  const refreshTurn = useRef(0);
  const announcedFirst = useRef<FirstAnswer | undefined>(undefined);
  useEffect(() => {
    if (!appliedFirst || announcedFirst.current === appliedFirst) return;
    announcedFirst.current = appliedFirst;
    const reply = appliedFirst.reply && typeof appliedFirst.reply === "object" ? appliedFirst.reply : {};
    const resolved = text(reply.profile?.puuid) || undefined;
    announceResolved(text(reply.profile?.displayName));
    if (!resolved) return;
    const turn = ++refreshTurn.current;
    refreshCareer(resolved)
      .catch(() => undefined)
      .finally(() => {
        if (alive.current && turn === refreshTurn.current) setRefreshing(false);
      });
  }, [appliedFirst]);

  // The reply's page is the page shown.
  const [pageData, setPageData] = useState<CareerPageDto | undefined>(undefined);
  if (pageData !== pageLoad.data) {
    setPageData(pageLoad.data);
    const replyPage = num(pageLoad.data?.page);
    if (replyPage >= 1) setPage(replyPage);
  }

  // A new player, page or filter clears the error of the last action.
  const loadKey = JSON.stringify([puuid ?? null, page, pageSize, queue, result]);
  const [actionKey, setActionKey] = useState(loadKey);
  if (actionKey !== loadKey) {
    setActionKey(loadKey);
    setActionError(undefined);
  }

  const careerPage: CareerPageDto | undefined =
    (puuid !== undefined && pageLoad.data && typeof pageLoad.data === "object" ? pageLoad.data : undefined) ??
    (firstPage && typeof firstPage === "object" ? firstPage : undefined);
  const loading = first.loading || pageLoad.loading;

  // ---- Refresh ----
  const refreshTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(refreshTimer.current), []);
  const onRefresh = () => {
    const target = puuid;
    // A refresh on its way: the button waits for it (inactive).
    if (!target || refreshing) return;
    ++refreshTurn.current;
    setRefreshing(true);
    setPage(1);
    refreshCareer(target).then(
      () => {
        if (!alive.current) return;
        clearTimeout(refreshTimer.current);
        refreshTimer.current = setTimeout(() => {
          if (pageRef.current === 1) reloadPage();
          else setPage(1);
        }, kRefreshReloadDelayMs);
      },
      (failure: unknown) => {
        if (!alive.current) return;
        setRefreshing(false);
        setActionError(errorText(failure));
      },
    );
  };

  useEvent<unknown>(kEvents.careerUpdated, (payload) => {
    if (puuidRef.current === undefined || payload !== puuidRef.current) return;
    setRefreshing(false);
    reloadPage();
  });

  // ---- match detail ----
  const detail = useCommand(() => getMatchDetail(selected as number), [selected], { auto: selected !== undefined });
  const setDetail = detail.set;
  // Stable, so that the rows (memoised) render again only when their own match changes.
  const select = useCallback(
    (gameId: number | undefined) => {
      setDetail(undefined);
      setSelected(gameId);
    },
    [setDetail],
  );
  // A new initial id opens its match.
  const [shownInitial, setShownInitial] = useState(initialGameId);
  if (shownInitial !== initialGameId) {
    setShownInitial(initialGameId);
    const id = openableGameId(initialGameId);
    if (id !== undefined) select(id);
  }
  // A failed detail shows as the action error.
  const [detailError, setDetailError] = useState<unknown>(undefined);
  if (detailError !== detail.error) {
    setDetailError(detail.error);
    if (detail.error !== undefined) setActionError(errorText(detail.error));
  }

  const choose = (update: () => void) => {
    setPage(1);
    update();
  };

  // ---- what shows ----
  // A search that finds nobody is said at once: focus stays in the search field. (The start
  // page's own career shows its state where it is.)
  const failedLine =
    !careerPage && !loading && first.error !== undefined ? emptyStateLine(errorText(first.error)) : undefined;
  useAnnouncement(!embedded && failedLine ? t("career.unavailableBecause", { reason: failedLine }) : undefined, "assertive");
  if (!careerPage) {
    if (loading) return <div className="career-loading">{t("common.loading")}</div>;
    const line = failedLine;
    return (
      <div className="career-empty-state">
        <strong>{t("career.unavailable")}</strong>
        <p>{line ?? t("career.noCache")}</p>
      </div>
    );
  }

  const matches = records<CareerMatchDto>(careerPage.matches);
  const total = num(careerPage.total);
  const pages = pageCount(total, pageSize);
  // A reload clears the last reload's error when it starts.
  const reloadError = pageLoad.error !== undefined && !pageLoad.loading ? errorText(pageLoad.error) : undefined;
  const inlineError = actionError ?? reloadError ?? (text(careerPage.syncError) || undefined);
  const syncing = refreshing || careerPage.syncStatus === "syncing";

  return (
    <div className={`career-view${embedded ? " embedded" : ""}`}>
      {!embedded && <Identity careerPage={careerPage} />}
      <div className={`career-toolbar${embedded ? " embedded" : ""}`}>
        {embedded && <h2 className="career-toolbar-title">{t("career.myMatches")}</h2>}
        <div className="career-queue-tabs" role="tablist">
          {kQueueFilters.map((key) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={queue === key}
              className={`career-queue-tab${queue === key ? " active" : ""}`}
              data-queue={key}
              onClick={() => choose(() => setQueue(key))}
            >
              {t(`queues.${key}`)}
            </button>
          ))}
        </div>
        <select
          className="career-result-select"
          aria-label={t("career.resultFilter")}
          value={result}
          onChange={(event) => {
            const value = event.target.value;
            choose(() => setResult(value));
          }}
        >
          {kResultFilters.map(([value, key]) => (
            <option key={value} value={value}>
              {t(key)}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="career-refresh"
          aria-label={syncing ? undefined : t("career.refreshCareer")}
          {...inactiveProps(refreshing)}
          onClick={onRefresh}
        >
          {t(syncing ? "career.syncing" : "common.refresh")}
        </button>
      </div>
      <div className="career-sync-line">
        <span>{t(careerPage.fullySynced === true ? "career.allSynced" : "career.syncingHistory")}</span>
        <span>{t("career.totalMatches", { count: total })}</span>
      </div>
      {inlineError && <div className="career-inline-error">{inlineError}</div>}
      <div className="career-match-list">
        {matches.map((match, i) => (
          <MatchRow
            key={`${num(match.gameId)}:${i}`}
            match={match}
            active={selected !== undefined && selected === openableGameId(match.gameId)}
            catalogs={catalogs}
            texts={rowTexts}
            onSelect={select}
          />
        ))}
        {!loading && matches.length === 0 && <div className="career-empty">{t("career.empty")}</div>}
      </div>
      <footer className="career-pagination">
        <label className="career-page-size">
          <span id={`${fieldId}-page-size`}>{t("career.pageSize")}</span>
          <select
            aria-labelledby={`${fieldId}-page-size`}
            value={pageSize}
            onChange={(event) => {
              const value = Number(event.target.value);
              if (isPageSize(value)) choose(() => setPageSize(value));
            }}
          >
            {kPageSizes.map((size) => (
              <option key={size} value={size}>
                {size}
              </option>
            ))}
          </select>
        </label>
        {/* At an end the arrows are inactive, not disabled: the one pressed to get there keeps focus. */}
        <div className="career-page-buttons">
          <button type="button" aria-label={t("career.firstPage")} {...inactiveButton(page <= 1, () => setPage(1))}>
            «
          </button>
          <button type="button" aria-label={t("career.previousPage")} {...inactiveButton(page <= 1, () => setPage(Math.max(1, page - 1)))}>
            ‹
          </button>
          {pageButtons(page, pages).map((n) => (
            <button
              key={n}
              type="button"
              className={`career-page-number${n === page ? " active" : ""}`}
              aria-current={n === page ? "page" : undefined}
              onClick={() => setPage(n)}
            >
              {n}
            </button>
          ))}
          <button type="button" aria-label={t("career.nextPage")} {...inactiveButton(page >= pages, () => setPage(Math.min(pages, page + 1)))}>
            ›
          </button>
          <button type="button" aria-label={t("career.lastPage")} {...inactiveButton(page >= pages, () => setPage(pages))}>
            »
          </button>
        </div>
        <span className="career-page-label">{t("career.pageOf", { page, pages })}</span>
      </footer>
      {selected !== undefined && (
        <MatchDetailModal
          detail={detail.data}
          loading={detail.loading}
          focusPuuid={text(careerPage.profile?.puuid) || undefined}
          {...catalogs}
          onClose={() => select(undefined)}
          onOpenCareer={(riotId) => {
            const gameId = selected;
            select(undefined);
            onOpenCareer(riotId, gameId);
          }}
        />
      )}
    </div>
  );
}

function Identity({ careerPage }: { careerPage: CareerPageDto }) {
  const { t, i18n } = useTranslation();
  const profile = careerPage.profile ?? {};
  const cachedAt = num(careerPage.cachedAt);
  const wins = num(careerPage.wins);
  const losses = num(careerPage.losses);
  const rankCard = (label: string, rank: RankQueueDto | null | undefined) => (
    <div className="career-identity-card">
      <span className="career-identity-label">{label}</span>
      <strong>{rankText(rank, t("career.unranked"), i18n.language)}</strong>
      <small>{`${num(rank?.wins)}W ${num(rank?.losses)}L`}</small>
    </div>
  );
  return (
    <section className="career-identity">
      <div className="career-identity-profile">
        <img
          className="career-profile-icon"
          src={profileIconUrl(num(profile.profileIconId))}
          alt=""
          width={70}
          height={70}
          decoding="async"
          onError={(event) => {
            // No broken-picture glyph: an icon that cannot load leaves the empty frame.
            if (event.currentTarget.src !== kBlankImage) event.currentTarget.src = kBlankImage;
          }}
        />
        <div>
          <span className="career-eyebrow">{t("career.playerArchive")}</span>
          <h2 className="career-display-name">{text(profile.displayName)}</h2>
          <span className="career-identity-meta">
            {`Lv. ${num(profile.summonerLevel)} · ${t("career.cachedAt", {
              time: cachedAt ? formatMatchTime(cachedAt, i18n.language) : kMissing,
            })}`}
          </span>
        </div>
      </div>
      {rankCard(t("career.solo"), careerPage.rank?.solo)}
      {rankCard(t("career.flex"), careerPage.rank?.flex)}
      <div className="career-identity-card">
        <span className="career-identity-label">{t("career.cachedRecord")}</span>
        <strong>{`${winRatePercent(wins, losses)}%`}</strong>
        <small>
          {`${wins}W · ${losses}L · KDA ${formatKda(num(careerPage.kills), num(careerPage.deaths), num(careerPage.assists))}`}
        </small>
      </div>
    </section>
  );
}
