import { Sparkles, X } from "lucide-react";
import { useId } from "react";
import { useTranslation } from "react-i18next";
import { augmentDescription, type MayhemAugment } from "./augmentCatalog";
import { ChampionIcon } from "../shared/ChampionIcon";
import { DialogClose, DialogFrame } from "../shared/DialogFrame";
import type { MayhemSuitableChampion } from "./records";
import "./mayhem.css";

export interface MayhemAugmentDetailProps {
  augment: MayhemAugment;
  champions: readonly MayhemSuitableChampion[];
  onClose: () => void;
  onChooseChampion: (champion: MayhemSuitableChampion) => void;
}

export function MayhemAugmentDetail({ augment, champions, onClose, onChooseChampion }: MayhemAugmentDetailProps) {
  const { t } = useTranslation();
  const titleId = useId();

  const rarity = augment.rarity.toLowerCase();
  return (
    <DialogFrame
      backdropClassName="mayhem-augment-detail-backdrop"
      className={`mayhem-augment-detail rarity-${rarity}`}
      name={{ labelledBy: titleId }}
      onClose={onClose}
    >
      <DialogClose className="mayhem-augment-detail-close">
        <X size={16} aria-hidden="true" />
      </DialogClose>
      <div className="mayhem-augment-detail-hero">
        <img src={augment.icon} alt={augment.name} width={88} height={88} loading="lazy" decoding="async" />
        <div>
          <span className="mayhem-augment-detail-caption">
            <Sparkles size={12} aria-hidden="true" />
            {t("mayhem.detailTitle")}
          </span>
          <h2 id={titleId}>{augment.name}</h2>
          <div className="mayhem-augment-detail-meta">
            <span>{augment.rarityName}</span>
            <span>
              {t("mayhem.detailStatus")} · {t(`mayhem.availability.${augment.availability === "removed" ? "removed" : "active"}`)}
            </span>
            <span>#{augment.id}</span>
          </div>
        </div>
      </div>
      <section className="mayhem-augment-detail-description">
        <h3>{t("mayhem.detailDescription")}</h3>
        <p>{augmentDescription(augment)}</p>
      </section>
      <section className="mayhem-augment-detail-champions">
        <h3>
          {t("mayhem.suitableChampions")}
          <span>{t("mayhem.suitableChampionCount", { count: champions.length })}</span>
        </h3>
        <p>{t("mayhem.selectChampionRecommendation")}</p>
        {champions.length > 0 ? (
          <div className="mayhem-augment-detail-champion-list">
            {champions.map((c, i) => (
              <button
                type="button"
                key={`${c.key}:${i}`}
                title={t("mayhem.openChampionRecommendation", { name: c.name })}
                onClick={() => onChooseChampion(c)}
              >
                <ChampionIcon championId={c.championId} size={38} loading="lazy" />
                <span>{c.name}</span>
              </button>
            ))}
          </div>
        ) : (
          <p className="mayhem-augment-detail-empty">{t("mayhem.noSuitableChampions")}</p>
        )}
      </section>
    </DialogFrame>
  );
}
