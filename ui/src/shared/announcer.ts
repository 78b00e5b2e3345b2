// The one way the interface tells a screen reader of a change that moves no focus: a page that
// came without a heading, a search that failed, a list filtered to nothing, the client lost or
// back, a toast. Two live regions (rendered once by `LiveRegions`) take the messages, one
// polite and one assertive.
//
// Each message is a new node in its region: WebKitGTK reports an inserted node to the
// accessibility bus, not a changed text of a node already there. A region keeps its newest
// message only, so the same text said twice is heard twice and nothing piles up for a reader
// that walks the page.
import { useEffect, useRef } from "react";

export type Politeness = "polite" | "assertive";

const regions: Partial<Record<Politeness, HTMLElement>> = {};

/** Called by `LiveRegions` with its elements (null when they go). */
export function setLiveRegion(politeness: Politeness, el: HTMLElement | null): void {
  if (el) regions[politeness] = el;
  else delete regions[politeness];
}

/** Says `text` through the region of `politeness`; nothing while no region is mounted. */
export function announce(text: string, politeness: Politeness = "polite"): void {
  const region = regions[politeness];
  const message = text.trim();
  if (!region || !message) return;
  const node = region.ownerDocument.createElement("p");
  node.textContent = message;
  region.replaceChildren(node);
}

/**
 * Says `text` each time it changes to a new non-empty text while the calling component is
 * mounted, the first render's text too. Undefined or empty says nothing and lets the same text
 * be said again next time.
 */
export function useAnnouncement(text: string | undefined, politeness: Politeness = "polite"): void {
  const said = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (text === said.current) return;
    said.current = text;
    if (text) announce(text, politeness);
  }, [text, politeness]);
}
