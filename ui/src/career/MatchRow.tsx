// One stored match as a row of the career list. A page shows up to 50 rows and is replaced
// whole on every page or filter change, so a row does no translation of its own: the texts
// every row shares are made once per language (`matchRowTexts`), and a row renders again only
// when its own props change.
import { memo } from "react";
import type { TFunction } from "i18next";
import { AugmentIconRow, distinctAugmentIds } from "../mayhem/AugmentIconRow";
import { GameAssetIcon } from "../shared/CachedAssetImage";
import { findItem } from "../services/findItem";
import { formatDuration, formatKda, formatMatchTime, queueNameKey } from "../services/format";
import type { CareerMatchDto } from "../services/types";
import type { CatalogMaps } from "./catalogs";
import { MatchAwardPortrait } from "./MatchAwardPortrait";
import { matchResult, num, openableGameId, text } from "../shared/recordReads";
import { awardOf, itemSlots, kMayhemQueueId, scoreText } from "./values";
import "./career.css";

export interface MatchRowTexts {
  language: string;
  result: Record<"win" | "lose" | "remake", string>;
  /** The name of a queue key (`queues.*`). */
  queue: (key: string) => string;
  /** The catalogue's name of a champion, else "Champion {{id}}". */
  champion: (id: number, names: ReadonlyMap<number, string>) => string;
  award: Record<"mvp" | "svp", string>;
  cs: string;
  duration: string;
  augments: string;
  score: string;
  scoreHint: string;
}

/** The row texts of one language; the queue names and fallback names are made on first use. */
export function matchRowTexts(t: TFunction, language: string): MatchRowTexts {
  const queues = new Map<string, string>();
  const fallbacks = new Map<number, string>();
  const once = <K,>(cache: Map<K, string>, key: K, make: () => string) => {
    let value = cache.get(key);
    if (value === undefined) {
      value = make();
      cache.set(key, value);
    }
    return value;
  };
  return {
    language,
    result: { win: t("career.victory"), lose: t("career.defeat"), remake: t("career.remake") },
    queue: (key) => once(queues, key, () => t(`queues.${key}`)),
    champion: (id, names) => names.get(id) ?? once(fallbacks, id, () => t("start.championFallback", { id })),
    award: { mvp: t("detail.mvpHint"), svp: t("detail.svpHint") },
    cs: t("detail.cs"),
    duration: t("career.duration"),
    augments: t("detail.augments"),
    score: t("career.performanceScore"),
    scoreHint: t("career.performanceScoreHint"),
  };
}

export interface MatchRowProps {
  match: CareerMatchDto;
  active: boolean;
  catalogs: CatalogMaps;
  texts: MatchRowTexts;
  onSelect: (gameId: number) => void;
}

export const MatchRow = memo(function MatchRow({ match, active, catalogs, texts, onSelect }: MatchRowProps) {
  const outcome = matchResult(match);
  const gameId = openableGameId(match.gameId);
  const championId = num(match.championId);
  const award = awardOf(match.award);
  const mayhem = num(match.queueId) === kMayhemQueueId;
  const withAugments = mayhem && distinctAugmentIds(match.augmentIds).length > 0;
  return (
    <button
      type="button"
      className={`career-match-row ${outcome}${withAugments ? " with-augments" : ""}${active ? " active" : ""}`}
      disabled={gameId === undefined}
      onClick={() => gameId !== undefined && onSelect(gameId)}
    >
      <span className="career-match-result">
        <strong>{texts.result[outcome]}</strong>
        <small>{texts.queue(queueNameKey(num(match.queueId), text(match.queueKey)))}</small>
      </span>
      <span className="career-match-champion">
        <MatchAwardPortrait championId={championId} size={42} award={award} hint={award ? texts.award[award] : undefined} />
        <span>
          <strong>{texts.champion(championId, catalogs.championNames)}</strong>
          <small>{formatMatchTime(num(match.gameCreation), texts.language)}</small>
        </span>
      </span>
      <span className="career-match-metric">
        <strong>{formatKda(num(match.kills), num(match.deaths), num(match.assists))}</strong>
        <small>KDA</small>
      </span>
      <span className="career-match-metric">
        <strong>{num(match.cs)}</strong>
        <small>{texts.cs}</small>
      </span>
      <span className="career-match-metric">
        <strong>{formatDuration(num(match.gameDuration))}</strong>
        <small>{texts.duration}</small>
      </span>
      <span className="career-match-loadout">
        <span className="career-match-items">
          {itemSlots(match.itemIds).map((id, i) => (
            <GameAssetIcon key={i} kind="item" size={24} entry={id > 0 ? findItem(id, catalogs.itemCatalog) : undefined} />
          ))}
        </span>
        {mayhem && <AugmentIconRow augmentIds={match.augmentIds} className="career-augment-icons" label={texts.augments} />}
      </span>
      <span className="career-match-metric career-match-score" title={texts.scoreHint}>
        <strong>{scoreText(match.performanceScore)}</strong>
        <small>{texts.score}</small>
      </span>
      <span className="career-match-arrow" aria-hidden="true">
        ›
      </span>
    </button>
  );
});
