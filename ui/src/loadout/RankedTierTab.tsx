// The ranked page's tier list: one lane at a time (only the assigned lane while the client
// assigned one), searchable; a row of a catalogue champion previews that champion.
import { RefreshCw } from "lucide-react";
import { useId, useMemo } from "react";
import { CachedAssetImage } from "../shared/CachedAssetImage";
import { SearchBox } from "../shared/SearchBox";
import { kSpinning } from "../shared/Spinner";
import { championIconUrl } from "../services/images";
import type { ChampionEntry } from "../services/types";
import { kLaneLabels, kLanes, type Lane } from "./loadoutText";
import { rankChange, rateText, tierBadge } from "./rankedFormat";
import { shownTierRows, type TierList } from "./replies";
import "./loadout.css";

interface RankedTierTabProps {
  tiers: TierList;
  loading: boolean;
  lane: Lane;
  onLane: (lane: Lane) => void;
  search: string;
  onSearch: (search: string) => void;
  /** The client's assigned lane; the other lanes are locked while it is set. */
  assigned: Lane | undefined;
  /** Catalogue champions by lower-case alias, matched to a row's key. */
  byAlias: ReadonlyMap<string, ChampionEntry>;
  onChoose: (championId: number) => void;
}

export function RankedTierTab({ tiers, loading, lane, onLane, search, onSearch, assigned, byAlias, onChoose }: RankedTierTabProps) {
  const shownRows = useMemo(() => shownTierRows(tiers.rows, lane, search), [tiers.rows, lane, search]);
  const empty = loading && shownRows.length === 0;
  const headingId = useId();
  return (
    <div className="ranked-tier-page">
      <header>
        <small>RANKED TIER LIST</small>
        <h2 id={headingId}>单双排英雄强度</h2>
        <p>强度、胜率、选用率和禁用率集中展示；进入选人后会自动切换到系统分配的位置。</p>
        {tiers.stale && <span className="ranked-tier-stale">正在使用离线缓存</span>}
      </header>
      <div className="ranked-tier-tools">
        <div className="ranked-tier-position" role="group" aria-label="强度榜位置筛选">
          {kLanes.map((key) => (
            <button
              key={key}
              type="button"
              data-lane={key}
              className={lane === key ? "active" : undefined}
              aria-pressed={lane === key}
              disabled={assigned !== undefined && assigned !== key}
              onClick={() => onLane(key)}
            >
              {kLaneLabels[key]}
            </button>
          ))}
        </div>
        <SearchBox className="ranked-tier-search" value={search} placeholder="搜索英雄" onChange={onSearch} />
      </div>
      {/* A table for assistive technology whose rows keep their grid layout; a row of a catalogue
          champion opens that champion through the one button in its champion cell, which covers
          the row for the pointer. */}
      <div className="ranked-tier-table" role="table" aria-labelledby={headingId}>
        <div className="ranked-tier-head" role="row">
          {["排名", "英雄", "强度", "胜率", "选用率", "禁用率", "版本变化"].map((h) => (
            <span key={h} role="columnheader">
              {h}
            </span>
          ))}
        </div>
        {!empty &&
          shownRows.map((row, i) => {
            const champion = byAlias.get(row.key.toLowerCase());
            const badge = tierBadge(row.tier);
            const change = rankChange(row.rank, row.previousRank);
            // The picture beside the name is part of the name's cell or button: alt="" keeps the
            // name from being read twice.
            const picture = champion ? (
              <CachedAssetImage assetKind="champion" assetId={champion.id} remoteUrl={championIconUrl(champion.id)} width={42} height={42} />
            ) : row.imageUrl ? (
              <img src={row.imageUrl} alt="" width={42} height={42} />
            ) : (
              <span className="game-asset-placeholder" style={{ width: 42, height: 42, display: "inline-block" }} aria-hidden="true" />
            );
            return (
              <div key={`${row.key}:${i}`} className={`ranked-tier-row${champion ? " opens" : ""}`} role="row">
                <span className="ranked-tier-rank" role="cell">
                  #{row.rank}
                </span>
                <span className="ranked-tier-champion" role="rowheader">
                  {champion ? (
                    <button type="button" className="ranked-tier-open" onClick={() => onChoose(champion.id)}>
                      {picture}
                      <strong>{row.name}</strong>
                    </button>
                  ) : (
                    <>
                      {picture}
                      <strong>{row.name}</strong>
                    </>
                  )}
                  <small>{row.key}</small>
                </span>
                <span className={`ranked-tier-badge ${badge.className}`} role="cell">
                  {badge.text}
                </span>
                <span role="cell">{rateText(row.winRate)}</span>
                <span role="cell">{rateText(row.pickRate)}</span>
                <span role="cell">{rateText(row.banRate)}</span>
                <span className={`ranked-tier-change ${change.className}`} role="cell">
                  {change.text}
                </span>
              </div>
            );
          })}
      </div>
      {empty && (
        <div className="ranked-rift-empty">
          <RefreshCw size={20} className={kSpinning} aria-hidden="true" />
          <strong>正在更新英雄强度</strong>
          <span>首次读取需要一点时间，之后会优先使用本地缓存。</span>
        </div>
      )}
    </div>
  );
}
