// The ranked page's build tab: the shown champion with its lane and figures, its rune and item
// panels, and the apply bar.
import { Check, ChevronRight, ShieldCheck, Sparkles, Sword, TriangleAlert, WandSparkles } from "lucide-react";
import { useId, useRef } from "react";
import { CachedAssetImage } from "../shared/CachedAssetImage";
import { inactiveButton, inactiveProps } from "../shared/inactive";
import { championIconUrl } from "../services/images";
import type { CatalogEntry, ChampionEntry } from "../services/types";
import { kLaneLabels, laneLabel } from "./loadoutText";
import { rateText } from "./rankedFormat";
import { RankedItemPanel } from "./RankedItemPanel";
import { RankedRunePanel } from "./RankedRunePanel";
import type { RankedLoadout, RuneBuild } from "./replies";
import type { RankedApply } from "./useRankedApply";
import "./loadout.css";

interface RankedBuildTabProps {
  /** The shown champion: the previewed one, else the client's. */
  entry: ChampionEntry | undefined;
  /** The champion previewed by hand; undefined while following the client. */
  preview: number | undefined;
  /** The client's champion, 0 for none. */
  live: number;
  loadout: RankedLoadout | undefined;
  build: RuneBuild | undefined;
  onChooseBuild: (index: number) => void;
  items: ReadonlyMap<number, CatalogEntry>;
  spells: ReadonlyMap<number, CatalogEntry>;
  apply: RankedApply;
  onOpenPicker: () => void;
  onFollowClient: () => void;
}

export function RankedBuildTab(props: RankedBuildTabProps) {
  const { entry, preview, live, loadout, apply } = props;
  const previewing = preview !== undefined;
  const assigned = loadout?.assignedPosition;
  // The apply buttons wait while one applies; out of a champion select of the shown champion
  // they are inactive too, described by the line that says why.
  const applyReason = useId();
  // Without a champion in the client there is nothing to follow: that button waits, described by
  // the line under it. Its press ends the preview and so removes it: focus goes first to the
  // champion button, which shows the client's champion then.
  const noLive = useId();
  const championButton = useRef<HTMLButtonElement>(null);
  const followClient = () => {
    if (live <= 0) return;
    championButton.current?.focus();
    props.onFollowClient();
  };
  const lockedOut = apply.applying === "" && !loadout?.canApply && loadout?.lockReason ? applyReason : undefined;
  const previewText = `预览 · ${laneLabel(loadout?.previewPosition) ?? "常用位置"}`;
  const roleValue = assigned
    ? kLaneLabels[assigned]
    : previewing && preview !== loadout?.liveChampionId
      ? previewText
      : live > 0
        ? "等待系统分配"
        : previewText;
  const summary = loadout?.summary ?? {};
  return (
    <>
      <div className="ranked-rift-context">
        <button ref={championButton} type="button" className="ranked-rift-champion" onClick={props.onOpenPicker}>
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
          <div className="ranked-rift-follow-box">
            <button type="button" className="ranked-rift-follow" {...inactiveProps(live <= 0, noLive)} onClick={followClient}>
              跟随客户端英雄
              <ChevronRight size={14} aria-hidden="true" />
            </button>
            {live <= 0 && <small id={noLive}>尚未识别英雄</small>}
          </div>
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
            <RankedRunePanel loadout={loadout} build={props.build} onChoose={props.onChooseBuild} spells={props.spells} />
            <RankedItemPanel loadout={loadout} items={props.items} />
          </div>
          <footer className={`ranked-rift-apply${loadout?.canApply ? " ready" : ""}`}>
            <ShieldCheck size={18} aria-hidden="true" />
            <div>
              <strong>{loadout?.canApply ? "可以安全应用" : "当前仅可预览"}</strong>
              <span id={applyReason}>{loadout?.canApply ? `当前英雄与客户端一致 · ${laneLabel(assigned) ?? ""}` : loadout?.lockReason ?? ""}</span>
            </div>
            <button type="button" {...inactiveButton(!apply.canApply, () => void apply.runOne("runes"), lockedOut)}>
              <WandSparkles size={14} aria-hidden="true" />
              {apply.applying === "runes" ? "应用中…" : "应用符文"}
            </button>
            <button type="button" {...inactiveButton(!apply.canApply, () => void apply.runOne("items"), lockedOut)}>
              <Sword size={14} aria-hidden="true" />
              {apply.applying === "items" ? "写入中…" : "写入装备页"}
            </button>
            <button type="button" className="primary" {...inactiveButton(!apply.canApply, () => void apply.runAll(), lockedOut)}>
              <Check size={14} aria-hidden="true" />
              {apply.applying === "all" ? "正在应用…" : "一键全部应用"}
            </button>
          </footer>
        </>
      )}
    </>
  );
}
