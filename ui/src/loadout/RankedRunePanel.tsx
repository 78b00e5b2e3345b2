// The ranked build's rune builds (one chosen), its summoner spells and its skill order.
import { Check, ChevronRight } from "lucide-react";
import { CachedAssetImage, GameAssetIcon } from "../shared/CachedAssetImage";
import type { CatalogEntry } from "../services/types";
import { gamesText, rateText } from "./rankedFormat";
import type { RankedLoadout, RuneBuild } from "./replies";
import "./loadout.css";

interface RankedRunePanelProps {
  loadout: RankedLoadout | undefined;
  /** The chosen build, one of `loadout.runeBuilds`. */
  build: RuneBuild | undefined;
  onChoose: (index: number) => void;
  spells: ReadonlyMap<number, CatalogEntry>;
}

export function RankedRunePanel({ loadout, build, onChoose, spells }: RankedRunePanelProps) {
  const builds = loadout?.runeBuilds ?? [];
  return (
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
            <button key={i} type="button" className={active ? "active" : undefined} aria-pressed={active} onClick={() => onChoose(i)}>
              <CachedAssetImage assetKind="perk" assetId={first ? first.id : b.id} remoteUrl={first?.iconUrl ?? ""} width={42} height={42} />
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
  );
}
