// The ranked page's tier list: one lane at a time (only the assigned lane while the client
// assigned one), searchable; a row of a catalogue champion previews that champion.
import { RefreshCw } from "lucide-react";
import { useMemo } from "react";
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
  return (
    <div className="ranked-tier-page">
      <header>
        <small>RANKED TIER LIST</small>
        <h2>单双排英雄强度</h2>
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
      <div className="ranked-tier-table">
        <div className="ranked-tier-head">
          {["排名", "英雄", "强度", "胜率", "选用率", "禁用率", "版本变化"].map((h) => (
            <span key={h}>{h}</span>
          ))}
        </div>
        {loading && shownRows.length === 0 ? (
          <div className="ranked-rift-empty">
            <RefreshCw size={20} className={kSpinning} aria-hidden="true" />
            <strong>正在更新英雄强度</strong>
            <span>首次读取需要一点时间，之后会优先使用本地缓存。</span>
          </div>
        ) : (
          shownRows.map((row, i) => {
            const champion = byAlias.get(row.key.toLowerCase());
            const badge = tierBadge(row.tier);
            const change = rankChange(row.rank, row.previousRank);
            return (
              <button key={`${row.key}:${i}`} type="button" className="ranked-tier-row" onClick={() => champion && onChoose(champion.id)}>
                <span className="ranked-tier-rank">#{row.rank}</span>
                <span className="ranked-tier-champion">
                  {champion ? (
                    <CachedAssetImage assetKind="champion" assetId={champion.id} remoteUrl={championIconUrl(champion.id)} width={42} height={42} />
                  ) : row.imageUrl ? (
                    <img src={row.imageUrl} alt="" width={42} height={42} />
                  ) : (
                    <span className="game-asset-placeholder" style={{ width: 42, height: 42, display: "inline-block" }} aria-hidden="true" />
                  )}
                  <strong>{row.name}</strong>
                  <small>{row.key}</small>
                </span>
                <span className={`ranked-tier-badge ${badge.className}`}>{badge.text}</span>
                <span>{rateText(row.winRate)}</span>
                <span>{rateText(row.pickRate)}</span>
                <span>{rateText(row.banRate)}</span>
                <span className={`ranked-tier-change ${change.className}`}>{change.text}</span>
              </button>
            );
          })
        )}
      </div>
    </div>
  );
}
