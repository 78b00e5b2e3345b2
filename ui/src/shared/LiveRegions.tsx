// The window's two live regions for `announce` (shared/announcer.ts). Rendered once, as direct
// children of the frame: a modal dialog leaves elements with `aria-live` out of its inert rest.
// They hold no React children: their nodes are the announcer's.
import { useCallback } from "react";
import { setLiveRegion } from "./announcer";

export function LiveRegions() {
  const polite = useCallback((el: HTMLDivElement | null) => setLiveRegion("polite", el), []);
  const assertive = useCallback((el: HTMLDivElement | null) => setLiveRegion("assertive", el), []);
  return (
    <>
      <div ref={polite} className="visually-hidden" role="status" aria-live="polite" data-live="polite" />
      <div ref={assertive} className="visually-hidden" role="alert" aria-live="assertive" data-live="assertive" />
    </>
  );
}
