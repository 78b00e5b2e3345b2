import { CachedAssetImage } from "../services/CachedAssetImage";
import { championIconUrl } from "../services/images";

/** A champion's square icon through the image cache (blank for an id of 0 or less). */
export function ChampionIcon({ championId, size, className }: { championId: number; size: number; className?: string }) {
  return (
    <CachedAssetImage
      assetKind="champion"
      assetId={championId}
      remoteUrl={championIconUrl(championId)}
      width={size}
      height={size}
      className={className}
    />
  );
}
