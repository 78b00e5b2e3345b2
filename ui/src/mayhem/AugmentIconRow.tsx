import { augmentDescription, findAugment, type MayhemAugment } from "./augmentCatalog";
import "./mayhem.css";

export interface AugmentIconRowProps {
  augmentIds?: readonly unknown[] | null;
  size?: number;
  className?: string;
  label?: string;
}

/** Ids above 0, each once, in the order of their first appearance. */
export function distinctAugmentIds(ids: readonly unknown[] | null | undefined): number[] {
  if (!Array.isArray(ids)) return [];
  const seen = new Set<number>();
  for (const id of ids) {
    if (typeof id === "number" && Number.isInteger(id) && id > 0) seen.add(id);
  }
  return [...seen];
}

export function augmentTooltip(augment: MayhemAugment): string {
  return `${augment.name} · ${augment.rarityName}\n${augmentDescription(augment).replace(/\s+/g, " ").trim()}`;
}

/** A player's augments as small icons from the built-in catalog; unknown ids are "?" boxes. */
export function AugmentIconRow({ augmentIds, size = 19, className, label = "海克斯强化" }: AugmentIconRowProps) {
  const ids = distinctAugmentIds(augmentIds);
  if (ids.length === 0) return null;
  return (
    <span className={`aram-augment-icons${className ? ` ${className}` : ""}`} role="group" aria-label={label}>
      {ids.map((id) => {
        const augment = findAugment(id);
        if (!augment) {
          const text = `未知强化 #${id}`;
          return (
            <span
              key={id}
              className="aram-augment-unknown"
              style={{ width: size, height: size }}
              title={text}
              aria-label={text}
              role="img"
            >
              ?
            </span>
          );
        }
        return (
          <img
            key={id}
            className={`aram-augment-icon rarity-${augment.rarity.toLowerCase()}`}
            src={augment.icon}
            alt={augment.name}
            title={augmentTooltip(augment)}
            width={size}
            height={size}
            loading="lazy"
            decoding="async"
          />
        );
      })}
    </span>
  );
}
