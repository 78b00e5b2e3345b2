// One change of the patch notes: its icon (the champion's portrait for a hero), category, name,
// effect, summary and the first three details, the rest folded away.
import { Box, ChevronDown, CircleDot, SlidersHorizontal, Sparkles, Swords, TrendingDown, TrendingUp, type LucideIcon } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { CachedAssetImage } from "../shared/CachedAssetImage";
import { championIconUrl } from "../services/images";
import type { PatchCategory, PatchChange, PatchEffect } from "./patchNotes";

export const kEffectIcons: Record<PatchEffect, LucideIcon> = { buff: TrendingUp, nerf: TrendingDown, adjust: SlidersHorizontal };
const kCategoryIcons: Record<PatchCategory, LucideIcon> = {
  hero: Swords,
  item: Box,
  rune: CircleDot,
  augment: Sparkles,
  system: SlidersHorizontal,
};

export function ChangeCard({ change }: { change: PatchChange }) {
  const { t } = useTranslation();
  const CategoryIcon = kCategoryIcons[change.category];
  const EffectIcon = kEffectIcons[change.effect];
  const portrait = change.category === "hero" && change.championId !== undefined;
  const first = change.details.slice(0, 3);
  const rest = change.details.slice(3);
  // WebKit tells no open state of a <summary>: said here.
  const [open, setOpen] = useState(false);
  return (
    <article className={`patch-change-card ${change.effect}`}>
      <header>
        <span className="patch-change-icon">
          {portrait ? (
            <CachedAssetImage
              assetKind="champion"
              assetId={change.championId ?? 0}
              remoteUrl={championIconUrl(change.championId ?? 0)}
              width={44}
              height={44}
            />
          ) : (
            <CategoryIcon size={18} aria-hidden="true" />
          )}
        </span>
        <div className="patch-change-title">
          <small>{t(`patch.categories.${change.category}`)}</small>
          <h3>{change.name}</h3>
        </div>
        <span className={`patch-effect-badge ${change.effect}`}>
          <EffectIcon size={12} aria-hidden="true" />
          {t(`patch.effects.${change.effect}`)}
        </span>
      </header>
      <p className="patch-change-summary">{change.summary}</p>
      <ul className="patch-change-details">
        {first.map((line, i) => (
          <li key={i}>{line}</li>
        ))}
      </ul>
      {rest.length > 0 && (
        <details className="patch-change-more" onToggle={(event) => setOpen(event.currentTarget.open)}>
          <summary aria-expanded={open}>
            {t("patch.showRemaining", { count: rest.length })}
            <ChevronDown size={13} aria-hidden="true" />
          </summary>
          <ul className="patch-change-details">
            {rest.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
        </details>
      )}
    </article>
  );
}
