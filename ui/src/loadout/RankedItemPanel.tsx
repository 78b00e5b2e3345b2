// The ranked build's item routes: three full stages, then the three late items side by side.
import { GameAssetIcon } from "../shared/CachedAssetImage";
import { findItem } from "../services/findItem";
import type { CatalogEntry } from "../services/types";
import { gamesText, rateText } from "./rankedFormat";
import type { ItemStage, ItemVariant, RankedLoadout } from "./replies";
import "./loadout.css";

/** A compact stage shows four variants with smaller icons; a full one three. */
const kStages: readonly { key: ItemStage; label: string; compact: boolean }[] = [
  { key: "starter", label: "出门装", compact: false },
  { key: "boots", label: "鞋子", compact: false },
  { key: "core", label: "核心三件", compact: false },
  { key: "fourth", label: "第四件", compact: true },
  { key: "fifth", label: "第五件", compact: true },
  { key: "sixth", label: "第六件", compact: true },
];

interface RankedItemPanelProps {
  loadout: RankedLoadout | undefined;
  items: ReadonlyMap<number, CatalogEntry>;
}

export function RankedItemPanel({ loadout, items }: RankedItemPanelProps) {
  const stage = (s: (typeof kStages)[number]) => (
    <Stage key={s.key} stage={s} variants={loadout?.items[s.key] ?? []} items={items} />
  );
  return (
    <section className="ranked-rift-panel item-panel">
      <div className="ranked-panel-title">
        <div>
          <small>ITEM ROUTES</small>
          <h2>装备路线</h2>
        </div>
        <span>按阶段选择</span>
      </div>
      {kStages.slice(0, 3).map(stage)}
      <div className="ranked-late-items">{kStages.slice(3).map(stage)}</div>
    </section>
  );
}

function Stage({ stage, variants, items }: { stage: (typeof kStages)[number]; variants: ItemVariant[]; items: ReadonlyMap<number, CatalogEntry> }) {
  const size = stage.compact ? 30 : 36;
  return (
    <div className={`ranked-item-stage${stage.compact ? " compact" : ""}`} data-stage={stage.key}>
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
