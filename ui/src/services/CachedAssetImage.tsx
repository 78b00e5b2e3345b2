import { useEffect, useState, type ImgHTMLAttributes } from "react";
import { convertFileSrc } from "../bridge";
import { cacheAssetImage } from "./commands";
import { kBlankImage } from "./images";
import type { CatalogEntry } from "./types";

export type AssetKind = "champion" | "perk" | "item" | "spell";

// kind + ":" + id to the pending or finished request of the local address. Keyed without the
// remote address on purpose: later callers share the first request. Failures are removed so the
// next element asks again.
const imageMemo = new Map<string, Promise<string>>();

function localAddress(kind: AssetKind, assetId: number, remoteUrl: string): Promise<string> {
  const key = `${kind}:${assetId}`;
  let request = imageMemo.get(key);
  if (!request) {
    request = cacheAssetImage(kind, assetId, remoteUrl).then(
      (path) => convertFileSrc(path),
      (failure: unknown) => {
        imageMemo.delete(key);
        throw failure;
      },
    );
    imageMemo.set(key, request);
  }
  return request;
}

export interface CachedAssetImageProps extends Omit<ImgHTMLAttributes<HTMLImageElement>, "src"> {
  assetKind: AssetKind;
  assetId: number;
  remoteUrl: string;
}

export function CachedAssetImage({
  assetKind,
  assetId,
  remoteUrl,
  className = "",
  alt = "",
  ...rest
}: CachedAssetImageProps) {
  const [src, setSrc] = useState(kBlankImage);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    setSrc(kBlankImage);
    setFailed(false);
    if (!(assetId > 0) || !remoteUrl) {
      setFailed(true);
      return;
    }
    let current = true;
    localAddress(assetKind, assetId, remoteUrl).then(
      (address) => current && setSrc(address),
      () => current && setSrc(remoteUrl),
    );
    return () => {
      current = false;
    };
  }, [assetKind, assetId, remoteUrl]);

  const onError = () => {
    if (src !== remoteUrl && remoteUrl) {
      setSrc(remoteUrl);
    } else {
      setFailed(true);
      setSrc(kBlankImage);
    }
  };

  const state = failed ? " cached-asset-image-failed" : src === kBlankImage ? " cached-asset-image-loading" : "";
  return (
    <img
      {...rest}
      src={src}
      alt={alt}
      className={`${className}${state}`.trim()}
      decoding="async"
      onError={onError}
    />
  );
}

export interface GameAssetIconProps {
  entry?: CatalogEntry | null;
  kind?: AssetKind;
  size?: number;
  className?: string;
}

export function GameAssetIcon({ entry, kind = "item", size = 24, className = "" }: GameAssetIconProps) {
  if (!entry || !entry.iconUrl) {
    return (
      <span
        className={`game-asset-placeholder ${className}`.trim()}
        style={{ width: size, height: size, display: "inline-block" }}
        aria-hidden="true"
      />
    );
  }
  return (
    <CachedAssetImage
      assetKind={kind}
      assetId={entry.id}
      remoteUrl={entry.iconUrl}
      width={size}
      height={size}
      title={entry.name}
      className={className}
    />
  );
}
