import { CachedAssetImage } from "../services/CachedAssetImage";
import { championIconUrl } from "../services/images";

export interface ChampionPictureProps {
  id: number;
  size: number;
  alt?: string;
}

/** A champion's square picture from the image cache (the mirror's address as the fallback). */
export function ChampionPicture({ id, size, alt = "" }: ChampionPictureProps) {
  return (
    <CachedAssetImage
      assetKind="champion"
      assetId={id}
      remoteUrl={championIconUrl(id)}
      alt={alt}
      width={size}
      height={size}
      loading="lazy"
    />
  );
}
