import { useEffect, useState, type ImgHTMLAttributes } from "react";
import { convertFileSrc } from "../bridge";
import { cacheAssetImage } from "../services/commands";
import { kBlankImage } from "../services/images";
import type { CatalogEntry } from "../services/types";
import "./CachedAssetImage.css";

export type AssetKind = "champion" | "perk" | "item" | "spell";

// kind + ":" + id to the pending or finished request of the local address. Keyed without the
// remote address on purpose: later callers share the first request. Failures are removed so the
// next element asks again.
const imageMemo = new Map<string, Promise<string>>();
// The same key to the local address once its request succeeded: an element made later (a board
// redraw mounts a hundred icons) shows it from its first render, with no blank image to load
// and no second render.
const knownAddresses = new Map<string, string>();

const memoKey = (kind: AssetKind, assetId: number) => `${kind}:${assetId}`;

function localAddress(kind: AssetKind, assetId: number, remoteUrl: string): Promise<string> {
  const key = memoKey(kind, assetId);
  let request = imageMemo.get(key);
  if (!request) {
    request = cacheAssetImage(kind, assetId, remoteUrl).then(
      (path) => {
        const address = convertFileSrc(path);
        knownAddresses.set(key, address);
        return address;
      },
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
  // What is shown for one kind, id and address; a change of any of them starts again from the
  // known local address or the blank image (set during render, so no frame shows the previous
  // picture).
  const key = `${assetKind}:${assetId}:${remoteUrl}`;
  const requestable = assetId > 0 && Boolean(remoteUrl);
  const first = () => ({
    key,
    src: (requestable && knownAddresses.get(memoKey(assetKind, assetId))) || kBlankImage,
    failed: false,
  });
  const [view, setView] = useState(first);
  let shown = view;
  if (view.key !== key) {
    shown = first();
    setView(shown);
  }
  const src = shown.src;
  const failed = !requestable || shown.failed;

  useEffect(() => {
    if (!requestable) return;
    let current = true;
    // A known address is already shown (set at the first render): nothing changes then.
    const show = (address: string) => {
      if (current) setView((v) => (v.key === key && v.src !== address ? { ...v, src: address } : v));
    };
    localAddress(assetKind, assetId, remoteUrl).then(show, () => show(remoteUrl));
    return () => {
      current = false;
    };
  }, [assetKind, assetId, remoteUrl, key, requestable]);

  const onError = () => {
    if (src !== remoteUrl && remoteUrl) {
      setView({ ...shown, src: remoteUrl });
    } else {
      setView({ ...shown, failed: true, src: kBlankImage });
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

/**
 * An item, spell or rune icon. It stands for its entry, so the entry's name is its text
 * alternative (and its tooltip), also on the box shown when the entry has no icon; only an empty
 * slot (no entry) is hidden from assistive technology.
 */
export function GameAssetIcon({ entry, kind = "item", size = 24, className = "" }: GameAssetIconProps) {
  if (!entry || !entry.iconUrl) {
    const name = entry?.name ?? "";
    const named = name ? ({ role: "img", "aria-label": name, title: name } as const) : ({ "aria-hidden": true } as const);
    return (
      <span
        className={`game-asset-placeholder ${className}`.trim()}
        style={{ width: size, height: size, display: "inline-block" }}
        {...named}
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
      alt={entry.name}
      title={entry.name}
      className={className}
    />
  );
}
