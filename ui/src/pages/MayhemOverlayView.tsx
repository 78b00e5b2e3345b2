// The overlay window's whole content: the player's champion and up to 24 recommended augments,
// drawn from the last "mayhem://overlay-data" payload alone. The window lets every click through
// to the game, so the view has no controls. Names and messages from the backend are drawn as
// text only.
import { useEffect, useState } from "react";
import { formatMayhemNumber, augmentTierLetter, findAugment } from "../mayhem/formats";
import { readRecommendations, type MayhemAugmentRecommendation } from "../mayhem/records";
import { CachedAssetImage } from "../shared/CachedAssetImage";
import { num, record, text } from "../shared/recordReads";
import { kEvents, subscribe } from "../services/events";
import { championIconUrl } from "../services/images";
// The spinner's keyframes (spin) turn the loading mark.
import "../shared/Spinner.css";
import "./MayhemOverlayView.css";

export interface OverlayPayload {
  championId: number;
  championName: string;
  loading: boolean;
  message: string;
  augments: MayhemAugmentRecommendation[];
}

/** A payload with missing or mistyped keys reads as the defaults. */
export function readOverlayPayload(value: unknown): OverlayPayload {
  const r = record(value);
  return {
    championId: num(r.championId),
    championName: text(r.championName),
    loading: r.loading === true,
    message: text(r.message),
    augments: readRecommendations(r).augments.slice(0, 24),
  };
}

function championCaption(p: OverlayPayload): string {
  if (p.championName) return p.championName;
  if (p.championId > 0) return `英雄 #${p.championId}`;
  return "正在等待英雄信息";
}

/** " tier-" and the grade number; a grade that is no number gets the default look. */
const tierClass = (tier: unknown) => (typeof tier === "number" && Number.isFinite(tier) ? ` tier-${tier}` : "");

function AugmentCell({ augment, place }: { augment: MayhemAugmentRecommendation; place: number }) {
  const entry = findAugment(augment.id);
  const name = entry?.name ?? augment.name;
  return (
    <li className="mayhem-overlay-cell">
      <span className="mayhem-overlay-place">{place}</span>
      {entry ? (
        <img className="mayhem-overlay-icon" src={entry.icon} alt="" width={34} height={34} />
      ) : (
        <span className="mayhem-overlay-icon mayhem-overlay-icon-missing">?</span>
      )}
      <span className="mayhem-overlay-text">
        <span className="mayhem-overlay-name" title={name}>
          {name}
        </span>
        <span className="mayhem-overlay-values">
          强度 {formatMayhemNumber(augment.performance)}·热门 {formatMayhemNumber(augment.popular, "%")}
        </span>
      </span>
      <span className={`mayhem-overlay-tier${tierClass(augment.tier)}`}>{augmentTierLetter(augment.tier)}</span>
    </li>
  );
}

function OverlayBody({ payload }: { payload: OverlayPayload }) {
  if (payload.loading) {
    return (
      <div className="mayhem-overlay-state">
        <span className="mayhem-overlay-ring" aria-hidden="true" />
        <strong>正在加载强化推荐</strong>
        <span>英雄已识别，首次读取后会保存在本机</span>
      </div>
    );
  }
  if (payload.augments.length > 0) {
    return (
      <ol className="mayhem-overlay-list">
        {payload.augments.map((a, i) => (
          <AugmentCell key={i} augment={a} place={i + 1} />
        ))}
      </ol>
    );
  }
  return (
    <div className="mayhem-overlay-state unavailable">
      <strong>{payload.message || "暂时没有推荐数据"}</strong>
      <span>松开按键后可稍后重试</span>
    </div>
  );
}

export function MayhemOverlayView() {
  const [payload, setPayload] = useState<OverlayPayload | null>(null);
  useEffect(() => {
    const sub = subscribe<unknown>(kEvents.mayhemOverlayData, (value) => setPayload(readOverlayPayload(value)));
    return () => sub.end();
  }, []);
  if (!payload) return null;
  return (
    <section className="mayhem-overlay">
      <header className="mayhem-overlay-header">
        {payload.championId > 0 ? (
          <CachedAssetImage
            className="mayhem-overlay-champion"
            assetKind="champion"
            assetId={payload.championId}
            remoteUrl={championIconUrl(payload.championId)}
            width={38}
            height={38}
          />
        ) : (
          <span className="mayhem-overlay-champion-placeholder">?</span>
        )}
        <span className="mayhem-overlay-title">
          <span className="mayhem-overlay-caption">海克斯强化推荐</span>
          <span className="mayhem-overlay-champion-name">{championCaption(payload)}</span>
        </span>
        <span className="mayhem-overlay-hint">按住 ` 显示</span>
      </header>
      <OverlayBody payload={payload} />
    </section>
  );
}
