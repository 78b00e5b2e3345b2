import { CachedAssetImage } from "../shared/CachedAssetImage";
import { championIconUrl } from "../services/images";
import { awardOf } from "./values";

export interface MatchAwardPortraitProps {
  championId: number;
  size: number;
  award?: unknown;
  hint?: string;
}

/** A champion portrait with an MVP or SVP badge; any other award value shows no badge. */
export function MatchAwardPortrait({ championId, size, award, hint }: MatchAwardPortraitProps) {
  const shown = awardOf(award);
  return (
    <span
      className={`match-award-portrait${shown ? ` has-${shown}` : ""}`}
      style={{ width: size, height: size, display: "inline-block", flex: "none" }}
    >
      <CachedAssetImage
        assetKind="champion"
        assetId={championId}
        remoteUrl={championId > 0 ? championIconUrl(championId) : ""}
        width={size}
        height={size}
      />
      {shown && (
        <span className="match-award-badge" title={hint}>
          {shown.toUpperCase()}
        </span>
      )}
    </span>
  );
}
