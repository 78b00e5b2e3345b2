// The page of route "rift": a champion's ranked build (live champion select or previewed by
// hand) with the buttons that write it into the client, and the ranked tier list by lane.
// Fixed Chinese texts in both interface languages.
import {
  BarChart3,
  Check,
  ChevronRight,
  RefreshCw,
  ShieldCheck,
  Sparkles,
  Sword,
  TriangleAlert,
  WandSparkles,
} from "lucide-react";
import { useMemo, useState } from "react";
import { toast } from "sonner";
import { championsOf } from "../champions/catalogue";
import { ChampionPicker } from "../champions/ChampionPicker";
import { list, num, records, text } from "../shared/recordReads";
import { kLaneLabels, kLanes, laneLabel, type Lane } from "../loadout/loadoutText";
import { gamesText, laneOf, rankChange, rankedErrorText, rateText, tierBadge, webImageUrl } from "../loadout/rankedFormat";
import { CachedAssetImage, GameAssetIcon } from "../shared/CachedAssetImage";
import {
  applyRankedRiftItems,
  applyRankedRiftRunes,
  getRankedRiftLoadout,
  getRankedRiftTiers,
  listChampions,
  listItems,
  listSummonerSpells,
} from "../services/commands";
import { findItem } from "../services/findItem";
import { championIconUrl } from "../services/images";
import type { CatalogEntry, ChampionEntry, JsonRecord } from "../services/types";
import { useCommand } from "../services/useCommand";
import { usePolledCall } from "../services/usePolledCall";
import type { StatusOnlyProps } from "./pageProps";
import { SearchBox } from "../shared/SearchBox";

const kPollMs = 1800;
const kLoadoutToastId = "ranked-rift:loadout-error";
const kTierToastId = "ranked-rift:tier-error";

interface RuneBuild {
  id: number;
  keystoneName: string;
  perks: CatalogEntry[];
  pickRate: unknown;
  winRate: unknown;
  sampleSize: unknown;
}
interface Variant {
  itemIds: number[];
  pickRate: unknown;
  winRate: unknown;
  sampleSize: unknown;
}
interface Loadout {
  liveChampionId: number;
  assignedPosition?: Lane;
  previewPosition: string;
  canApply: boolean;
  lockReason: string;
  patch: string;
  runeBuilds: RuneBuild[];
  spellBuilds: { spellIds: number[]; pickRate: unknown; winRate: unknown }[];
  skillOrder: string[];
  items: Record<(typeof kStages)[number]["key"], Variant[]>;
  summary: JsonRecord;
  stale: boolean;
  error: string;
}
interface TierRow {
  key: string;
  name: string;
  imageUrl?: string;
  position: string;
  tier: unknown;
  rank: number;
  previousRank: unknown;
  winRate: unknown;
  pickRate: unknown;
  banRate: unknown;
}

const kStages = [
  { key: "starter", label: "出门装", compact: false },
  { key: "boots", label: "鞋子", compact: false },
  { key: "core", label: "核心三件", compact: false },
  { key: "fourth", label: "第四件", compact: true },
  { key: "fifth", label: "第五件", compact: true },
  { key: "sixth", label: "第六件", compact: true },
] as const;

const ids = (value: unknown) => list(value).filter((id): id is number => typeof id === "number" && Number.isFinite(id));
const record = (value: unknown): JsonRecord => (value !== null && typeof value === "object" && !Array.isArray(value) ? (value as JsonRecord) : {});

function loadoutOf(reply: unknown): Loadout {
  const r = record(reply);
  const build = record(r.itemBuild);
  const variants = (value: unknown): Variant[] =>
    records<JsonRecord>(value).map((v) => ({ itemIds: ids(v.itemIds), pickRate: v.pickRate, winRate: v.winRate, sampleSize: v.sampleSize }));
  return {
    liveChampionId: num(r.liveChampionId),
    assignedPosition: laneOf(r.assignedPosition),
    previewPosition: text(r.previewPosition),
    canApply: r.canApply === true,
    lockReason: text(r.lockReason),
    patch: text(r.patch),
    runeBuilds: records<JsonRecord>(r.runeBuilds).map((b) => ({
      id: num(b.id),
      keystoneName: text(b.keystoneName),
      perks: records<JsonRecord>(b.perks).map((p) => ({ id: num(p.id), name: text(p.name), iconUrl: text(p.iconUrl) })),
      pickRate: b.pickRate,
      winRate: b.winRate,
      sampleSize: b.sampleSize,
    })),
    spellBuilds: records<JsonRecord>(r.spellBuilds).map((s) => ({ spellIds: ids(s.spellIds), pickRate: s.pickRate, winRate: s.winRate })),
    skillOrder: list(r.skillOrder).filter((k): k is string => typeof k === "string"),
    items: {
      starter: variants(build.starter),
      boots: variants(build.boots),
      core: variants(build.core),
      fourth: variants(build.fourth),
      fifth: variants(build.fifth),
      sixth: variants(build.sixth),
    },
    summary: record(r.summary),
    stale: r.stale === true,
    error: text(r.error),
  };
}

function tierRowsOf(reply: unknown): { rows: TierRow[]; stale: boolean } {
  const r = record(reply);
  const rows = records<JsonRecord>(r.champions).map((c) => ({
    key: text(c.key),
    name: text(c.name),
    imageUrl: webImageUrl(c.imageUrl),
    position: text(c.position),
    tier: c.tier,
    rank: num(c.rank),
    previousRank: c.previousRank,
    winRate: c.winRate,
    pickRate: c.pickRate,
    banRate: c.banRate,
  }));
  return { rows, stale: r.stale === true };
}

const tierOrder = (tier: unknown) => (typeof tier === "number" && Number.isFinite(tier) ? tier : 99);

/** The tier rows of one lane whose name or key holds the search, by tier then rank. */
export function shownTierRows(rows: readonly TierRow[], lane: string, search: string): TierRow[] {
  const s = search.trim().toLocaleLowerCase();
  return rows
    .filter((row) => row.position === lane)
    .filter((row) => !s || row.name.toLocaleLowerCase().includes(s) || row.key.toLowerCase().includes(s))
    .sort((a, b) => tierOrder(a.tier) - tierOrder(b.tier) || a.rank - b.rank);
}

function entriesById(value: unknown): Map<number, CatalogEntry> {
  const map = new Map<number, CatalogEntry>();
  for (const e of records<JsonRecord>(value)) {
    const id = num(e.id);
    if (id > 0 && !map.has(id)) map.set(id, { id, name: text(e.name), iconUrl: text(e.iconUrl) });
  }
  return map;
}

type Applying = "" | "runes" | "items" | "all";

export function RankedRiftPage({ status }: StatusOnlyProps) {
  const connected = status.connected;
  const champions = useCommand(() => listChampions().then(championsOf), []);
  const itemsList = useCommand(listItems, []);
  const spellsList = useCommand(listSummonerSpells, []);
  const catalogue = useMemo(() => champions.data ?? [], [champions.data]);
  // Lookups built once per catalogue.
  const byId = useMemo(() => new Map(catalogue.map((c) => [c.id, c])), [catalogue]);
  const byAlias = useMemo(() => {
    const map = new Map<string, ChampionEntry>();
    for (const c of catalogue) {
      const alias = text(c.alias).trim().toLowerCase();
      if (alias && !map.has(alias)) map.set(alias, c);
    }
    return map;
  }, [catalogue]);
  const items = useMemo(() => entriesById(itemsList.data), [itemsList.data]);
  const spells = useMemo(() => entriesById(spellsList.data), [spellsList.data]);

  const [tab, setTab] = useState<"build" | "tier">("build");
  const [preview, setPreview] = useState<number | undefined>(undefined);
  const [live, setLive] = useState(0);
  const [loadout, setLoadout] = useState<Loadout | undefined>(undefined);
  const [tiers, setTiers] = useState<{ rows: TierRow[]; stale: boolean }>({ rows: [], stale: false });
  const [runeIndex, setRuneIndex] = useState(0);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [applying, setApplying] = useState<Applying>("");
  const [refreshCount, setRefreshCount] = useState(0);
  const [tierLane, setTierLane] = useState<Lane>("JUNGLE");
  const [tierSearch, setTierSearch] = useState("");

  const effectiveId = preview ?? live;
  const entry = effectiveId > 0 ? byId.get(effectiveId) : undefined;
  const championKey = useMemo(() => {
    if (!entry) return "";
    const alias = text(entry.alias).trim();
    if (alias) return alias;
    return tiers.rows.find((row) => row.name === entry.name)?.key ?? "";
  }, [entry, tiers.rows]);
  const positions = entry && Array.isArray(entry.positions) ? (entry.positions as unknown[]) : [];
  const previewLane = laneOf(positions[0]);

  const loadoutLoading = usePolledCall(
    {
      enabled: true,
      repeat: true,
      intervalMs: kPollMs,
      call: () => getRankedRiftLoadout(preview, championKey || undefined, previewLane),
      onReply: (reply) => {
        const next = loadoutOf(reply);
        setLoadout(next);
        setLive(next.liveChampionId);
        if (next.assignedPosition) setTierLane(next.assignedPosition);
      },
      onError: (failure) => toast.error(rankedErrorText(failure), { id: kLoadoutToastId }),
    },
    [championKey, previewLane, preview, refreshCount],
  );
  const tierLoading = usePolledCall(
    {
      enabled: true,
      repeat: false,
      intervalMs: 0,
      call: getRankedRiftTiers,
      onReply: (reply) => setTiers(tierRowsOf(reply)),
      onError: (failure) => toast.error(`英雄强度加载失败：${rankedErrorText(failure)}`, { id: kTierToastId }),
    },
    [refreshCount],
  );
  const loading = loadoutLoading || tierLoading;

  // The chosen rune build starts again for each champion and previewed lane.
  const indexKey = `${effectiveId}:${loadout?.previewPosition ?? ""}`;
  const [shownIndexKey, setShownIndexKey] = useState(indexKey);
  if (shownIndexKey !== indexKey) {
    setShownIndexKey(indexKey);
    setRuneIndex(0);
  }

  const previewing = preview !== undefined;
  const builds = loadout?.runeBuilds ?? [];
  const build = builds[runeIndex] ?? builds[0];
  const canApply = entry !== undefined && loadout?.canApply === true && applying === "" && builds.length > 0;

  const choose = (id: number) => {
    setPreview(id);
    setPickerOpen(false);
    setTab("build");
  };

  const applyRunes = () => applyRankedRiftRunes(effectiveId, entry?.name ?? "", championKey, runeIndex);
  const applyItems = () => applyRankedRiftItems(effectiveId, entry?.name ?? "", championKey);
  const runOne = async (kind: "runes" | "items") => {
    if (!canApply) return;
    setApplying(kind);
    try {
      const result = await (kind === "runes" ? applyRunes() : applyItems());
      toast.success(`${kind === "runes" ? "已应用：" : "已写入游戏商店："}${text(result?.label)}`);
    } catch (failure) {
      toast.error(rankedErrorText(failure));
    } finally {
      setApplying("");
    }
  };
  const runAll = async () => {
    if (!canApply) return;
    setApplying("all");
    const [runes, itemSet] = await Promise.allSettled([applyRunes(), applyItems()]);
    setApplying("");
    if (runes.status === "fulfilled" && itemSet.status === "fulfilled") toast.success("符文页和游戏内装备页均已应用");
    else if (runes.status === "rejected" && itemSet.status === "rejected") toast.error("应用失败，请确认仍处于当前英雄的选人阶段");
    else {
      const failed = runes.status === "rejected" ? runes : (itemSet as PromiseRejectedResult);
      toast.warning(`已完成一部分，另一项失败：${rankedErrorText(failed.reason)}`);
    }
  };

  const assigned = loadout?.assignedPosition;
  const previewText = `预览 · ${laneLabel(loadout?.previewPosition) ?? "常用位置"}`;
  const roleValue = assigned
    ? kLaneLabels[assigned]
    : previewing && preview !== loadout?.liveChampionId
      ? previewText
      : live > 0
        ? "等待系统分配"
        : previewText;
  const summary = loadout?.summary ?? {};
  const shownRows = useMemo(() => shownTierRows(tiers.rows, tierLane, tierSearch), [tiers.rows, tierLane, tierSearch]);

  const buildTab = (
    <>
      <div className="ranked-rift-context">
        <button type="button" className="ranked-rift-champion" onClick={() => setPickerOpen(true)}>
          {entry ? (
            <CachedAssetImage assetKind="champion" assetId={entry.id} remoteUrl={championIconUrl(entry.id)} width={64} height={64} />
          ) : (
            <span className="ranked-rift-champion-empty">
              <Sparkles size={22} aria-hidden="true" />
            </span>
          )}
          <span className="ranked-rift-champion-text">
            <small>{previewing ? "英雄预览" : live > 0 ? "客户端当前英雄" : "尚未识别英雄"}</small>
            <strong>{entry ? entry.name : "选择英雄查看推荐"}</strong>
            <span>点击头像可预览其他英雄</span>
          </span>
        </button>
        <div className="ranked-rift-role">
          <small>客户端分配位置</small>
          <strong className={assigned ? "ready" : undefined}>{roleValue}</strong>
          <span>{assigned ? "已锁定客户端位置，不能手动覆盖" : "预览不会修改客户端配置"}</span>
        </div>
        <div className="ranked-rift-summary">
          {[
            ["胜率", rateText(summary.winRate)],
            ["选用率", rateText(summary.pickRate)],
            ["禁用率", rateText(summary.banRate)],
            ["数据版本", loadout?.patch || "--"],
          ].map(([label, value]) => (
            <div key={label}>
              <small>{label}</small>
              <strong>{value}</strong>
            </div>
          ))}
        </div>
        {previewing && (
          <button type="button" className="ranked-rift-follow" disabled={live <= 0} onClick={() => setPreview(undefined)}>
            跟随客户端英雄
            <ChevronRight size={14} aria-hidden="true" />
          </button>
        )}
      </div>
      {!entry ? (
        <div className="ranked-rift-empty">
          <Sparkles size={22} aria-hidden="true" />
          <strong>选择英雄，或进入选人阶段</strong>
          <span>沃恩助手 会自动识别英雄和系统分配的位置；预览数据不需要连接客户端。</span>
        </div>
      ) : loadout?.error ? (
        <div className="ranked-rift-empty">
          <TriangleAlert size={22} aria-hidden="true" />
          <strong>暂时没有完整推荐</strong>
          <span>{loadout.error}</span>
        </div>
      ) : (
        <>
          <div className="ranked-rift-grid">
            <section className="ranked-rift-panel rune-panel">
              <div className="ranked-panel-title">
                <div>
                  <small>RUNE BUILDS</small>
                  <h2>符文方案</h2>
                </div>
                <span>{loadout?.stale ? "离线缓存" : `${builds.length} 套可选`}</span>
              </div>
              <div className="ranked-rune-options">
                {builds.map((b, i) => {
                  const first = b.perks[0];
                  const active = b === build;
                  return (
                    <button key={i} type="button" className={active ? "active" : undefined} onClick={() => setRuneIndex(i)}>
                      <CachedAssetImage
                        assetKind="perk"
                        assetId={first ? first.id : b.id}
                        remoteUrl={first?.iconUrl ?? ""}
                        width={42}
                        height={42}
                      />
                      <strong>{b.keystoneName}</strong>
                      <span>{gamesText(b.sampleSize)} 场</span>
                      <span>{rateText(b.pickRate)} 选用</span>
                      <span>{rateText(b.winRate)} 胜率</span>
                      {active && <Check size={14} aria-hidden="true" />}
                    </button>
                  );
                })}
              </div>
              {build && (
                <div className="ranked-rune-detail">
                  <div className="ranked-rune-icons">
                    {build.perks.map((perk, i) => (
                      <span key={`${perk.id}:${i}`} className={i === 0 ? "keystone" : undefined} title={perk.name}>
                        <CachedAssetImage
                          assetKind="perk"
                          assetId={perk.id}
                          remoteUrl={perk.iconUrl ?? ""}
                          width={i === 0 ? 45 : 34}
                          height={i === 0 ? 45 : 34}
                        />
                        <small>{perk.name || `符文 ${perk.id}`}</small>
                      </span>
                    ))}
                  </div>
                </div>
              )}
              <div className="ranked-rift-subgrid">
                <div>
                  <h3>召唤师技能</h3>
                  {(loadout?.spellBuilds ?? []).slice(0, 2).map((s, i) => (
                    <div key={i} className="ranked-spell-row">
                      {s.spellIds.map((id, j) => (
                        <GameAssetIcon key={j} entry={spells.get(id)} kind="spell" size={34} />
                      ))}
                      <strong>{i === 0 ? "常用组合" : "备选组合"}</strong>
                      <span>
                        {rateText(s.pickRate)} 选用 · {rateText(s.winRate)} 胜率
                      </span>
                    </div>
                  ))}
                </div>
                <div>
                  <h3>技能优先级</h3>
                  {loadout && loadout.skillOrder.length > 0 ? (
                    <div className="ranked-skill-order">
                      {loadout.skillOrder.map((key, i) => (
                        <span key={i}>
                          {i > 0 && <ChevronRight size={12} aria-hidden="true" />}
                          <b>{key}</b>
                        </span>
                      ))}
                    </div>
                  ) : (
                    <span className="ranked-no-data">暂无技能顺序</span>
                  )}
                </div>
              </div>
            </section>
            <section className="ranked-rift-panel item-panel">
              <div className="ranked-panel-title">
                <div>
                  <small>ITEM ROUTES</small>
                  <h2>装备路线</h2>
                </div>
                <span>按阶段选择</span>
              </div>
              {kStages.slice(0, 3).map((stage) => stageView(stage, loadout?.items[stage.key] ?? [], items))}
              <div className="ranked-late-items">
                {kStages.slice(3).map((stage) => stageView(stage, loadout?.items[stage.key] ?? [], items))}
              </div>
            </section>
          </div>
          <footer className={`ranked-rift-apply${loadout?.canApply ? " ready" : ""}`}>
            <ShieldCheck size={18} aria-hidden="true" />
            <div>
              <strong>{loadout?.canApply ? "可以安全应用" : "当前仅可预览"}</strong>
              <span>
                {loadout?.canApply ? `当前英雄与客户端一致 · ${laneLabel(assigned) ?? ""}` : loadout?.lockReason ?? ""}
              </span>
            </div>
            <button type="button" disabled={!canApply} onClick={() => void runOne("runes")}>
              <WandSparkles size={14} aria-hidden="true" />
              {applying === "runes" ? "应用中…" : "应用符文"}
            </button>
            <button type="button" disabled={!canApply} onClick={() => void runOne("items")}>
              <Sword size={14} aria-hidden="true" />
              {applying === "items" ? "写入中…" : "写入装备页"}
            </button>
            <button type="button" className="primary" disabled={!canApply} onClick={() => void runAll()}>
              <Check size={14} aria-hidden="true" />
              {applying === "all" ? "正在应用…" : "一键全部应用"}
            </button>
          </footer>
        </>
      )}
    </>
  );

  const tierTab = (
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
              className={tierLane === key ? "active" : undefined}
              disabled={assigned !== undefined && assigned !== key}
              onClick={() => setTierLane(key)}
            >
              {kLaneLabels[key]}
            </button>
          ))}
        </div>
        <SearchBox className="ranked-tier-search" value={tierSearch} placeholder="搜索英雄" onChange={setTierSearch} />
      </div>
      <div className="ranked-tier-table">
        <div className="ranked-tier-head">
          {["排名", "英雄", "强度", "胜率", "选用率", "禁用率", "版本变化"].map((h) => (
            <span key={h}>{h}</span>
          ))}
        </div>
        {tierLoading && shownRows.length === 0 ? (
          <div className="ranked-rift-empty">
            <RefreshCw size={20} className="spinning" aria-hidden="true" />
            <strong>正在更新英雄强度</strong>
            <span>首次读取需要一点时间，之后会优先使用本地缓存。</span>
          </div>
        ) : (
          shownRows.map((row, i) => {
            const champion = byAlias.get(row.key.toLowerCase());
            const badge = tierBadge(row.tier);
            const change = rankChange(row.rank, row.previousRank);
            return (
              <button
                key={`${row.key}:${i}`}
                type="button"
                className="ranked-tier-row"
                onClick={() => champion && choose(champion.id)}
              >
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

  return (
    <section className="page ranked-rift-page">
      <header className="ranked-rift-header">
        <div>
          <small>SUMMONER&apos;S RIFT</small>
          <h1>召唤师峡谷</h1>
          <p>按客户端分配位置自动准备符文与出装，所有统计均为当前排位版本数据。</p>
        </div>
        <div className="ranked-rift-header-actions">
          <span className={`ranked-status-dot${connected ? " connected" : ""}`} />
          <span>{connected ? "客户端已连接" : "等待客户端"}</span>
          <button type="button" disabled={loading} onClick={() => setRefreshCount((n) => n + 1)}>
            <RefreshCw size={14} className={loading ? "spinning" : undefined} aria-hidden="true" />
            刷新数据
          </button>
        </div>
      </header>
      <nav className="ranked-rift-tabs" aria-label="召唤师峡谷功能">
        <button type="button" className={tab === "build" ? "active" : undefined} onClick={() => setTab("build")}>
          <WandSparkles size={14} aria-hidden="true" />
          配装推荐
        </button>
        <button type="button" className={tab === "tier" ? "active" : undefined} onClick={() => setTab("tier")}>
          <BarChart3 size={14} aria-hidden="true" />
          英雄强度
        </button>
      </nav>
      {/* One scroll box per tab: each tab opens at its top, not where the other was left. */}
      <div key={tab} className="ranked-rift-scroll">
        {tab === "build" ? buildTab : tierTab}
      </div>
      {pickerOpen && (
        <ChampionPicker
          title="选择要查看的英雄"
          eyebrow="英雄预览"
          champions={catalogue}
          selectedIds={effectiveId > 0 ? [effectiveId] : []}
          onClose={() => setPickerOpen(false)}
          onSelect={choose}
        />
      )}
    </section>
  );
}

function stageView(
  stage: (typeof kStages)[number],
  variants: Variant[],
  items: ReadonlyMap<number, CatalogEntry>,
) {
  const size = stage.compact ? 30 : 36;
  return (
    <div key={stage.key} className={`ranked-item-stage${stage.compact ? " compact" : ""}`} data-stage={stage.key}>
      <h3>{stage.label}</h3>
      {variants.length === 0 ? (
        <span className="ranked-no-data">暂无数据</span>
      ) : (
        variants.slice(0, stage.compact ? 4 : 3).map((v, i) => {
          const picked = typeof v.pickRate === "number" && Number.isFinite(v.pickRate) && v.pickRate > 0;
          return (
            <div key={i} className="ranked-item-variant">
              <span className="ranked-item-icons">
                {v.itemIds.map((id, j) => (
                  <GameAssetIcon key={j} entry={findItem(id, items)} kind="item" size={size} />
                ))}
              </span>
              {picked ? (
                <span>
                  <strong>{rateText(v.pickRate)} 选用</strong>
                  <small>
                    {gamesText(v.sampleSize)} 场 · {rateText(v.winRate)} 胜率
                  </small>
                </span>
              ) : (
                <span>
                  <strong>{rateText(v.winRate)} 胜率</strong>
                  <small>{gamesText(v.sampleSize)} 场</small>
                </span>
              )}
            </div>
          );
        })
      )}
    </div>
  );
}
