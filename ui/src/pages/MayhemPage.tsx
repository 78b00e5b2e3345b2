import { Activity, BarChart3, Sparkles } from "lucide-react";
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { errorText } from "../services/errorText";
import { kEvents, useEvent } from "../services/events";
import type { LcuStatus } from "../services/types";
import { useCommand } from "../services/useCommand";
import { MayhemAugmentCatalog, type MayhemAugment } from "../mayhem/augmentCatalog";
import { getMayhemChampionRanking, getMayhemChampionRecommendations } from "../mayhem/commands";
import { filterRanking, type TierFilter } from "../mayhem/catalogFilter";
import { ChampionIcon } from "../shared/ChampionIcon";
import { FilterButtons } from "../mayhem/FilterButtons";
import {
  augmentDescription,
  augmentTierLetter,
  findAugment,
  formatMayhemNumber,
  formatRecordTime,
  kMissingAugmentDescription,
  rankingTierLabel,
} from "../mayhem/formats";
import { MayhemAugmentDetail } from "../mayhem/MayhemAugmentDetail";
import { MayhemAugmentGrid } from "../mayhem/MayhemAugmentGrid";
import type { MayhemSuitableChampion } from "../mayhem/records";
import { SearchBox } from "../shared/SearchBox";
import { useRovingTabIndex } from "../shared/useRovingTabIndex";
import "../mayhem/mayhem.css";

const kTierFilters: TierFilter[] = ["all", "T0", "T1", "T2", "T3"];
const kNoSuitability: ReadonlyMap<number, MayhemSuitableChampion[]> = new Map();
const kNoChampions: MayhemSuitableChampion[] = [];

export interface MayhemPageProps {
  status: LcuStatus;
}

export function MayhemPage({ status }: MayhemPageProps) {
  const { t } = useTranslation();
  const [championSearch, setChampionSearch] = useState("");
  const [tierFilter, setTierFilter] = useState<TierFilter>("all");
  const [selectedKey, setSelectedKey] = useState("");
  const [detail, setDetail] = useState<MayhemAugment | undefined>(undefined);
  // The selected key, for the ranking's answer and the recommendations' load.
  const selected = useRef("");
  const recommendationSection = useRef<HTMLElement>(null);
  // The ranking (some 170 champions) is one Tab stop with the arrow keys inside.
  const rankingList = useRef<HTMLDivElement>(null);
  useRovingTabIndex(rankingList, ".mayhem-ranking-list > button");

  // Each list shows the answer of its newest load (useCommand), so after choosing A then B a
  // late answer for A never shows under B. A load's failure shows from its settling until the
  // next load starts; a failed recommendation load also hides the champion's old augments.
  const recommendationsLoad = useCommand(
    () => getMayhemChampionRecommendations(selected.current),
    [],
    { auto: false },
  );
  const recommendationsLoading = recommendationsLoad.loading;
  const recommendationsFailure = recommendationsLoading ? undefined : recommendationsLoad.error;
  const recommendations = recommendationsLoad.error === undefined ? recommendationsLoad.data : undefined;
  const recommendationsError = recommendationsFailure === undefined ? "" : errorText(recommendationsFailure);

  const select = (key: string) => {
    if (key === selected.current) return;
    selected.current = key;
    setSelectedKey(key);
    if (key) void recommendationsLoad.reload();
  };

  const rankingLoad = useCommand(getMayhemChampionRanking, [], {
    onData: (next) => {
      if (!selected.current && next.champions.length > 0) select(next.champions[0].key);
    },
  });
  const ranking = rankingLoad.data;
  const rankingLoading = rankingLoad.loading;
  const rankingFailure = rankingLoading ? undefined : rankingLoad.error;
  const rankingError = rankingFailure === undefined ? "" : errorText(rankingFailure);

  useEvent<unknown>(kEvents.mayhemRecommendationsUpdated, (payload) => {
    if (typeof payload !== "string") return;
    if (payload === "ranking") void rankingLoad.reload();
    else if (payload !== "" && payload === selected.current) void recommendationsLoad.reload();
  });

  const chooseChampion = (champion: MayhemSuitableChampion) => {
    setDetail(undefined);
    select(champion.key);
    recommendationSection.current?.scrollIntoView({ behavior: "smooth", block: "start" });
  };

  const suitability = ranking?.suitability ?? kNoSuitability;
  const champions = ranking ? filterRanking(ranking.champions, championSearch, tierFilter) : [];
  const selectedChampion = ranking?.champions.find((c) => c.key === selectedKey && selectedKey !== "");
  const augments = recommendations?.augments ?? [];

  let rankingBody;
  if (rankingLoading && !ranking) {
    rankingBody = <p className="mayhem-ranking-empty">正在读取英雄梯度…</p>;
  } else if (champions.length > 0) {
    rankingBody = champions.map((c, i) => {
      const label = rankingTierLabel(c.tier);
      return (
        <button
          type="button"
          key={`${c.key}:${i}`}
          className={c.key === selectedKey ? "active" : undefined}
          aria-pressed={c.key === selectedKey}
          onClick={() => select(c.key)}
        >
          <span className="mayhem-ranking-rank">#{c.rank}</span>
          <ChampionIcon championId={c.championId} size={32} loading="lazy" />
          <span className="mayhem-ranking-name">{c.name}</span>
          <span className={`mayhem-tier-badge ${label.toLowerCase()}`}>{label}</span>
        </button>
      );
    });
  } else if (rankingError) {
    rankingBody = (
      <p className="mayhem-ranking-empty" title={rankingError}>
        暂时无法更新英雄梯度
      </p>
    );
  } else {
    rankingBody = <p className="mayhem-ranking-empty">没有符合条件的英雄</p>;
  }

  let recommendationBody;
  if (recommendationsLoading && !recommendations) {
    recommendationBody = <p className="mayhem-recommendation-empty">正在读取强化推荐…</p>;
  } else if (augments.length > 0) {
    recommendationBody = (
      <ol className="mayhem-recommended-augments">
        {augments.map((a, i) => {
          const known = findAugment(a.id);
          const letter = augmentTierLetter(a.tier);
          return (
            <li key={`${a.id}:${i}`} className="mayhem-recommended-augment">
              <span className="mayhem-recommendation-order">{i + 1}</span>
              {known ? (
                <img src={known.icon} alt="" width={42} height={42} loading="lazy" decoding="async" />
              ) : (
                <span className="mayhem-recommendation-missing">?</span>
              )}
              <div className="mayhem-recommended-augment-body">
                <div className="mayhem-recommended-augment-title">
                  <strong>{known ? known.name : a.name}</strong>
                  <span className={`mayhem-augment-tier tier-${letter.toLowerCase()}`}>{letter}</span>
                </div>
                <p>{known ? augmentDescription(known) : kMissingAugmentDescription}</p>
                <small>
                  <span>强度指数 {formatMayhemNumber(a.performance)}</span>
                  <span className="mayhem-recommendation-spacer" />
                  <span>热门度 {formatMayhemNumber(a.popular, "%")}</span>
                </small>
              </div>
            </li>
          );
        })}
      </ol>
    );
  } else if (recommendationsError) {
    recommendationBody = (
      <p className="mayhem-recommendation-empty" title={recommendationsError}>
        暂时无法更新这个英雄的强化推荐
      </p>
    );
  } else {
    recommendationBody = <p className="mayhem-recommendation-empty">从左侧选择一个英雄查看强化推荐</p>;
  }

  return (
    <section className="page mayhem-page">
      <div className="mayhem-workspace">
        <header className="mayhem-hero">
          <div>
            <span className="mayhem-eyebrow">
              <Sparkles size={12} aria-hidden="true" />
              ARAM MAYHEM · DIZA
            </span>
            <h1>{t("mayhem.title")}</h1>
            <p>{t("mayhem.desc")}</p>
          </div>
          <div className="mayhem-hero-status">
            <span className={status.connected ? "connected" : undefined}>
              <Activity size={13} aria-hidden="true" />
              {status.connected ? "客户端已连接" : "等待客户端连接"}
            </span>
            <span className={rankingLoading ? undefined : "active"}>
              <BarChart3 size={13} aria-hidden="true" />
              {rankingLoading ? "正在加载强化数据" : "强化数据已就绪"}
            </span>
          </div>
        </header>

        <section className="mayhem-recommendation-section" ref={recommendationSection}>
          <div className="mayhem-recommendation-head">
            <span className="mayhem-eyebrow">
              <BarChart3 size={12} aria-hidden="true" />
              英雄梯度与强化组合
            </span>
            <h2>海克斯强化推荐</h2>
            <p>选择英雄即可查看强化优先顺序。图片和介绍均使用本地缓存。</p>
          </div>
          <div className="mayhem-recommendation-layout">
            <aside className="mayhem-champion-ranking">
              <SearchBox
                className="mayhem-search"
                type="search"
                value={championSearch}
                placeholder="搜索英雄或排名"
                onChange={setChampionSearch}
              />
              <FilterButtons
                className="mayhem-tier-filter"
                name="梯度筛选"
                options={kTierFilters}
                value={tierFilter}
                label={(f) => (f === "all" ? "全部" : f)}
                onChange={setTierFilter}
              />
              <div ref={rankingList} className="mayhem-ranking-list">
                {rankingBody}
              </div>
            </aside>
            <div className="mayhem-recommendation-main">
              {selectedChampion && (
                <div className="mayhem-selected-champion">
                  <ChampionIcon championId={selectedChampion.championId} size={52} loading="lazy" />
                  <div>
                    <span>当前英雄</span>
                    <strong>{selectedChampion.name}</strong>
                    <span>
                      英雄强度排名 #{selectedChampion.rank} · {rankingTierLabel(selectedChampion.tier)}
                    </span>
                  </div>
                  <small>
                    {recommendations
                      ? `${recommendations.stale ? "缓存数据" : "已更新"} · ${formatRecordTime(recommendations.updatedAt)}`
                      : "等待推荐数据"}
                  </small>
                </div>
              )}
              {recommendationBody}
            </div>
          </div>
        </section>

        <MayhemAugmentGrid
          catalog={MayhemAugmentCatalog}
          suitability={suitability}
          onOpenAugment={setDetail}
          onChooseChampion={chooseChampion}
        />
      </div>
      {detail && (
        <MayhemAugmentDetail
          augment={detail}
          champions={suitability.get(detail.id) ?? kNoChampions}
          onClose={() => setDetail(undefined)}
          onChooseChampion={chooseChampion}
        />
      )}
    </section>
  );
}
