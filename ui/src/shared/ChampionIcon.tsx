import { CachedAssetImage } from "./CachedAssetImage";
import { championIconUrl } from "../services/images";

export interface ChampionIconProps {
  championId: number;
  size: number;
  className?: string;
  alt?: string;
  loading?: "lazy" | "eager";
}

/** A champion's square icon through the image cache: the mirror's address as the fallback, blank for an id of 0 or less. */
export function ChampionIcon({ championId, size, className, alt, loading }: ChampionIconProps) {
  return (
    <CachedAssetImage
      assetKind="champion"
      assetId={championId}
      remoteUrl={championIconUrl(championId)}
      alt={alt}
      width={size}
      height={size}
      className={className}
      loading={loading}
    />
  );
}
